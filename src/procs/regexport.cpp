#include "procs/regexport.h"

#include <windows.h>

#include <vector>

#include "ui/win32_handles.h"

namespace procs {
namespace {

// The file as ANSI text; a UTF-16 file (with its byte-order mark) is converted.
bool ReadExportText(const std::string& file, std::string& text) {
  win::Handle handle(CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) return false;
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(handle.get(), &size) || size.QuadPart <= 0 || size.QuadPart > (256LL << 20)) return false;
  std::vector<char> bytes(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  if (!ReadFile(handle.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
      got != bytes.size())
    return false;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    const wchar_t* wide = reinterpret_cast<const wchar_t*>(bytes.data() + 2);
    int count = static_cast<int>((bytes.size() - 2) / sizeof(wchar_t));
    int n = WideCharToMultiByte(CP_ACP, 0, wide, count, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return false;
    text.assign(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, count, &text[0], n, nullptr, nullptr);
  } else {
    text.assign(bytes.begin(), bytes.end());
  }
  return true;
}

std::string Upper(std::string s) {
  if (!s.empty()) CharUpperBuffA(&s[0], static_cast<DWORD>(s.size()));
  return s;
}

}  // namespace

bool ExportFileHoldsKey(const std::string& file, const std::string& fullKey) {
  std::string text;
  if (!ReadExportText(file, text)) return false;
  if (text.compare(0, 36, "Windows Registry Editor Version 5.00") != 0 && text.compare(0, 8, "REGEDIT4") != 0)
    return false;
  return Upper(text).find("[" + Upper(fullKey) + "]") != std::string::npos;
}

bool ExportKeyVerified(const std::string& fullKey, const std::string& file) {
  if (fullKey.empty() || fullKey.back() == '\\' || file.empty()) return false;
  DeleteFileA(file.c_str());
  if (GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES) return false;

  std::string command = "regedit.exe /E \"" + file + "\" \"" + fullKey + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION info = {};
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return false;
  win::Handle process(info.hProcess);
  win::Handle thread(info.hThread);
  if (WaitForSingleObject(process.get(), 60000) != WAIT_OBJECT_0) return false;
  return ExportFileHoldsKey(file, fullKey);
}

}  // namespace procs
