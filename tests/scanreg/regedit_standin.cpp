// A registry editor that writes a cut export: the header and the key line
// only, whatever key it is asked for ("/E file key", "/A" ignored). Used to
// show that such a file is never taken as an undo file, and, placed as
// "regedit.exe" beside a program, that the program never starts it.
#include <windows.h>
#include <shellapi.h>

#include <string>

int main() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!args) return 1;
  for (int i = 1; i + 2 < count; ++i) {
    if (lstrcmpiW(args[i], L"/E") != 0) continue;
    std::wstring text = L"\xFEFFWindows Registry Editor Version 5.00\r\n\r\n[" + std::wstring(args[i + 2]) + L"]\r\n";
    HANDLE file = CreateFileW(args[i + 1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    break;
  }
  LocalFree(args);
  return 0;
}
