#include "procs/regexport.h"

#include <windows.h>

#include <vector>

#include "ui/regexact.h"
#include "ui/startprocess.h"
#include "ui/win32_handles.h"

namespace procs {

bool ExportFileHoldsKey(const std::string& file, const std::string& fullKey) {
  std::vector<wreg::FileKey> keys;
  if (!wreg::ParseExportFile(file, keys)) return false;
  std::wstring full = wreg::Widen(fullKey);
  size_t slash = full.find(L'\\');
  HKEY root = wreg::RootByName(full.substr(0, slash));
  if (!root || slash == std::wstring::npos) return false;
  std::wstring path = full.substr(slash + 1);
  // While the key exists, the file must hold all of it as it stands; once it
  // is gone (deleted after its export) the file must at least name it.
  if (wreg::OpenKey(root, path, KEY_READ)) return wreg::NotInFile(keys, root, path, nullptr).empty();
  for (const wreg::FileKey& key : keys)
    if (lstrcmpiW(key.name.c_str(), full.c_str()) == 0) return true;
  return false;
}

bool ExportKeyVerified(const std::string& fullKey, const std::string& file) {
  if (fullKey.empty() || fullKey.back() == '\\' || file.empty()) return false;
  DeleteFileA(file.c_str());
  if (GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES) return false;

  // The system's editor by its full path; wide, so that no name is changed.
  std::wstring command = L"\"" + wreg::RegistryEditorPath() + L"\" /E \"" + wreg::Widen(file) + L"\" \"" +
                         wreg::Widen(fullKey) + L"\"";
  ui::StartOptions options;
  options.show = SW_HIDE;
  ui::StartedProcess started = ui::StartProcess(command, options);
  if (!started || WaitForSingleObject(started.process.get(), 60000) != WAIT_OBJECT_0) return false;
  if (ExportFileHoldsKey(file, fullKey)) return true;
  DeleteFileA(file.c_str());
  return false;
}

}  // namespace procs
