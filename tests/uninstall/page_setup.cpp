// A small setup program for the Clean Uninstaller page tests. It installs into
// the folder named by KELVANE_PAGE_SETUP_DIR and the HKEY_CURRENT_USER key
// named by KELVANE_PAGE_SETUP_KEY, adds the section "PageSetupFixture" to
// win.ini, and writes "App\setup.done" last.
#include <windows.h>

#include <string>

namespace {

// Returns the variable's value, or an empty string when it is unset, empty or does not fit the
// buffer; a value that does not fit makes GetEnvironmentVariableA return a size at least as large
// as the buffer, which the range check rejects.
std::string Env(const char* name) {
  char value[1024] = {};
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

// Creates or truncates the file and writes the text; if the file cannot be opened, nothing is
// written and no error is reported.
void WriteFile(const std::string& path, const std::string& text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD wrote = 0;
  ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
  CloseHandle(file);
}

// Opens the key under HKEY_CURRENT_USER, creating it and any missing parents, then sets a string
// value; the size includes the terminating null, as REG_SZ data needs.
void SetString(const std::string& key, const char* name, const std::string& data) {
  HKEY handle = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                 static_cast<DWORD>(data.size() + 1));
  RegCloseKey(handle);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::string dir = Env("KELVANE_PAGE_SETUP_DIR"), key = Env("KELVANE_PAGE_SETUP_KEY");
  // Both variables are required; without either, the program exits with 1 before changing
  // anything.
  if (dir.empty() || key.empty()) return 1;
  const std::string app = dir + "\\App";
  CreateDirectoryA(app.c_str(), nullptr);
  CreateDirectoryA((app + "\\Docs").c_str(), nullptr);
  WriteFile(app + "\\app.exe", "program");
  WriteFile(app + "\\Docs\\readme.txt", "readme");
  // Shared is not created here, so this file is written only when that folder already exists.
  WriteFile(dir + "\\Shared\\added.dll", "library");
  SetString(key + "\\App\\Settings", "Path", app);
  SetString(key + "\\RunOnce", "App", app + "\\app.exe");
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  WritePrivateProfileStringA("PageSetupFixture", "Loaded", "1", (std::string(windows) + "\\win.ini").c_str());
  // Written after every other change, so a caller that waits for this file knows the files, keys
  // and win.ini entry are all in place.
  WriteFile(app + "\\setup.done", "done");
  return 0;
}
