#pragma once
// The system's own words for an error code, for messages that say why
// something failed.
#include <windows.h>

#include <string>

// The system's text for `error` without its line end; "error N" when the
// system has none.
std::string SystemErrorText(DWORD error);
