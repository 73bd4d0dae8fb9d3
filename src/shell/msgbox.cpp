#include "shell/msgbox.h"

#include <string>

#include "shell/language.h"
#include "shell/pagehost.h"

int ShowMessage(const char* textKey, const char* captionKey, UINT flags) {
  // Both texts are copied out of the lookup buffer, which the second lookup reuses.
  std::string text = LangText(textKey);
  std::string caption = LangText(captionKey);
  return MessageBoxA(Host().window, text.c_str(), caption.c_str(), flags);
}

bool AskYesNo(const char* textKey) {
  return ShowMessage(textKey, "55", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void ShowWarning(const char* textKey, const char* captionKey) {
  ShowMessage(textKey, captionKey, MB_OK | MB_ICONWARNING);
}
