#include "ui/syserror.h"

// Apart from the error texts: a program that only needs those (kelvane) then
// links no shell call it would import at start.
bool ShellOpenQuiet(HWND owner, const std::string& file, const std::string& arguments, const std::string& folder) {
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_FLAG_NO_UI;
  info.hwnd = owner;
  info.lpVerb = "open";
  info.lpFile = file.c_str();
  info.lpParameters = arguments.empty() ? nullptr : arguments.c_str();
  info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
  info.nShow = SW_SHOWNORMAL;
  SetLastError(ERROR_SUCCESS);
  if (ShellExecuteExA(&info)) return true;
  if (GetLastError() == ERROR_SUCCESS) {
    INT_PTR code = reinterpret_cast<INT_PTR>(info.hInstApp);
    SetLastError(code == SE_ERR_NOASSOC ? ERROR_NO_ASSOCIATION : code > 0 && code <= 32 ? static_cast<DWORD>(code)
                                                                                          : ERROR_FILE_NOT_FOUND);
  }
  return false;
}
