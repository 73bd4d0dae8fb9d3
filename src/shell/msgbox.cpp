/*
 * Shows message boxes owned by the main window unless an owner is given. The key-based functions
 * fetch the text, then pass it to ShowMessageText, which looks up the caption and calls
 * MessageBoxA. AskYesNo and AskYesNoText use caption "55" and return true only when Yes is
 * pressed.
 */
#include "shell/msgbox.h"

#include <string>

#include "shell/language.h"
#include "shell/pagehost.h"

int ShowMessage(const char* textKey, const char* captionKey, UINT flags, HWND owner) {
  // The text is copied out of the lookup buffer, which the caption's lookup reuses.
  return ShowMessageText(LangText(textKey), captionKey, flags, owner);
}

bool AskYesNo(const char* textKey) {
  return ShowMessage(textKey, "55", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void ShowWarning(const char* textKey, const char* captionKey) {
  ShowMessage(textKey, captionKey, MB_OK | MB_ICONWARNING);
}

// A null owner falls back to the main window, so dialogs can pass their own handle to stay on top
// of themselves.
int ShowMessageText(const std::string& text, const char* captionKey, UINT flags, HWND owner) {
  std::string caption = LangText(captionKey);
  return MessageBoxA(owner ? owner : Host().window, text.c_str(), caption.c_str(), flags);
}

bool AskYesNoText(const std::string& text) {
  return ShowMessageText(text, "55", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void ShowWarningText(const std::string& text, const char* captionKey) {
  ShowMessageText(text, captionKey, MB_OK | MB_ICONWARNING);
}

// The caption is used as given, without a language lookup, and the owner is always the main
// window.
int ShowMessageCaptioned(const std::string& text, const std::string& caption, UINT flags) {
  return MessageBoxA(Host().window, text.c_str(), caption.c_str(), flags);
}
