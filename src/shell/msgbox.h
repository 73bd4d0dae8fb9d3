#pragma once
// Message boxes owned by the main window whose text and caption are two
// language keys.
#include <windows.h>

// Shows the text of `textKey` with the caption of `captionKey`; returns the button.
int ShowMessage(const char* textKey, const char* captionKey, UINT flags);
// A question (caption "55", Yes/No); true only on Yes.
bool AskYesNo(const char* textKey);
// A refusal or missing selection, with a warning icon.
void ShowWarning(const char* textKey, const char* captionKey = "53");
