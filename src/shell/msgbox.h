#pragma once
// Message boxes owned by the main window (or by a dialog that names itself as
// owner). The text is a language key or a ready text (a key's pattern already
// filled in); the caption is a language key, or a ready caption where the
// box names a file or a program.
#include <windows.h>

#include <string>

// Shows the text of `textKey` with the caption of `captionKey`; returns the
// button. `owner` null: the main window.
int ShowMessage(const char* textKey, const char* captionKey, UINT flags, HWND owner = nullptr);
// A question (caption "55", Yes/No); true only on Yes.
bool AskYesNo(const char* textKey);
// A refusal or missing selection, with a warning icon.
void ShowWarning(const char* textKey, const char* captionKey = "53");

// The same with a ready text.
int ShowMessageText(const std::string& text, const char* captionKey, UINT flags, HWND owner = nullptr);
bool AskYesNoText(const std::string& text);
void ShowWarningText(const std::string& text, const char* captionKey = "53");
// A ready text with a ready caption.
int ShowMessageCaptioned(const std::string& text, const std::string& caption, UINT flags);
