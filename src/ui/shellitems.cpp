/*
 * Wraps shell and COM work: a folder browser, reading, resolving, editing and creating shell
 * links, naming control-panel applets, showing an item's properties and starting control.exe. The
 * shell32 and ole32 functions are looked up by name where they are used. Each helper that uses COM
 * opens its own ComScope, so callers need not set COM up. The link helpers create an IShellLinkA,
 * reach its IPersistFile, and load or save through it. ShowItemProperties tries the item's context
 * menu first and falls back to explorer.exe with the item selected.
 */
#include "ui/shellitems.h"

#include <cpl.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "ui/apilookup.h"
#include "ui/files.h"
#include "ui/startprocess.h"
#include "ui/win32_handles.h"

namespace {

using win::Library;

// shell32 and ole32 are loaded on first use, so that programs start without
// them. Fn is the function's own type, e.g. decltype(&CoInitialize).
template <class Fn>
Fn Shell32(const char* name) { return win::LookupApi<Fn>("shell32.dll", name); }
template <class Fn>
Fn Ole32(const char* name) { return win::LookupApi<Fn>("ole32.dll", name); }

// A new shell link object; `link` receives its IShellLinkA.
HRESULT CreateShellLink(void** link) {
  // E_NOTIMPL stands for a CoCreateInstance that could not be found, so callers have a single
  // failure path to handle.
  auto create = Ole32<decltype(&CoCreateInstance)>("CoCreateInstance");
  if (!create) return E_NOTIMPL;
  return create(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link);
}

// COM on the calling thread for the length of one helper call; a thread that
// already runs COM in another apartment model keeps it.
class ComScope {
public:
  ComScope() {
    auto initialize = Ole32<decltype(&CoInitialize)>("CoInitialize");
    // hr_ keeps the result so that the destructor pairs CoUninitialize only with a successful
    // initialisation. S_FALSE (COM already running) counts as success and is balanced too. A
    // failure such as a different apartment model leaves the thread as it was.
    hr_ = initialize ? initialize(nullptr) : E_NOTIMPL;
  }
  ~ComScope() {
    if (SUCCEEDED(hr_))
      if (auto uninitialize = Ole32<decltype(&CoUninitialize)>("CoUninitialize")) uninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
private:
  HRESULT hr_;
};

template <class T>
class ComPtr {
public:
  ComPtr() = default;
  // Releases the one reference held. Copying is deleted so the same pointer is never released
  // twice.
  ~ComPtr() { if (p_) p_->Release(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  // Hands the slot to a creating call (CoCreateInstance, QueryInterface, BindToObject), which
  // writes the new interface pointer into it.
  void** put() { return reinterpret_cast<void**>(&p_); }
private:
  T* p_ = nullptr;
};

// True when the path names nothing because it or one of its folders is missing.
bool FileIsGone(const char* path) {
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return false;
  DWORD error = GetLastError();
  // Other failures, such as access denied, return false, so a path that cannot be checked counts
  // as present.
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

std::wstring Widen(const char* text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], n);
  // n includes the terminator: "ab" gives n = 3 and a 2-character result.
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

}  // namespace

HWND CommonDialogOwner() {
  HWND active = GetActiveWindow();
  // With no active window, or no root owner found, the active window itself (possibly null) is
  // used.
  HWND root = active ? GetAncestor(active, GA_ROOTOWNER) : nullptr;
  return root ? root : active;
}

bool BrowseFolder(std::string& path, const char* title, HWND owner) {
  path.clear();
  ComScope com;
  char display[MAX_PATH] = {};
  BROWSEINFOA info = {};
  info.hwndOwner = owner ? owner : CommonDialogOwner();
  info.pszDisplayName = display;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  auto browse = Shell32<decltype(&SHBrowseForFolderA)>("SHBrowseForFolderA");
  auto pathOf = Shell32<decltype(&SHGetPathFromIDListA)>("SHGetPathFromIDListA");
  auto release = Ole32<decltype(&CoTaskMemFree)>("CoTaskMemFree");
  // All three calls must be found before the dialog opens, so a chosen item list can always be
  // freed.
  if (!browse || !pathOf || !release) return false;
  LPITEMIDLIST pidl = browse(&info);
  if (!pidl) return false;
  char chosen[MAX_PATH] = {};
  BOOL ok = pathOf(pidl, chosen);
  release(pidl);
  if (ok) path = chosen;
  // A choice that has no file-system path leaves `path` empty and returns false.
  return !path.empty();
}

HRESULT GetLinkTarget(const char* linkPath, std::string& target) {
  target.clear();
  if (!linkPath) return E_INVALIDARG;
  ComScope com;
  ComPtr<IShellLinkA> link;
  HRESULT hr = CreateShellLink(link.put());
  if (FAILED(hr)) return hr;
  ComPtr<IPersistFile> file;
  hr = link->QueryInterface(IID_IPersistFile, file.put());
  if (FAILED(hr)) return hr;
  std::wstring wide = Widen(linkPath);
  hr = file->Load(wide.c_str(), STGM_READ);
  if (FAILED(hr)) return hr;
  char stored[MAX_PATH] = {};
  // Only exactly S_OK counts as resolved; S_FALSE and failures fall through as unresolved.
  if (link->Resolve(nullptr, SLR_NO_UI) == S_OK) {
    // Some shells report success without looking for the target: a resolved
    // file-system target that does not exist is not resolved.
    if (link->GetPath(stored, MAX_PATH, nullptr, 0) != S_OK || !stored[0] || !FileIsGone(stored))
      return 0;
  }
  // Cleared so that a failed short-path read leaves `target` empty rather than holding text from
  // the check above.
  stored[0] = '\0';
  if (SUCCEEDED(link->GetPath(stored, MAX_PATH, nullptr, SLGP_SHORTPATH))) target = stored;
  return kLinkUnresolved;
}

namespace {

// A shell link loaded from `linkPath`; false when it cannot be read.
bool LoadLink(const char* linkPath, ComPtr<IShellLinkA>& link, ComPtr<IPersistFile>& file, DWORD mode) {
  if (!linkPath || FAILED(CreateShellLink(link.put()))) return false;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.put()))) return false;
  std::wstring wide = Widen(linkPath);
  return SUCCEEDED(file->Load(wide.c_str(), mode));
}

}  // namespace

bool ReadLinkFields(const char* linkPath, LinkFields& fields) {
  // Reset first, so a failed load, or a field the link cannot give, leaves the default values.
  fields = LinkFields{};
  ComScope com;
  ComPtr<IShellLinkA> link;
  ComPtr<IPersistFile> file;
  if (!LoadLink(linkPath, link, file, STGM_READ)) return false;
  char text[1024] = {};
  // The raw path keeps environment variables unexpanded. Each read is limited to MAX_PATH except
  // the arguments, which may fill all 1024 characters.
  if (SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH))) fields.target = text;
  // Each buffer is cleared before the next read, so a failed call adds no earlier text.
  text[0] = '\0';
  if (SUCCEEDED(link->GetArguments(text, sizeof text))) fields.arguments = text;
  text[0] = '\0';
  if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH))) fields.workingFolder = text;
  text[0] = '\0';
  if (SUCCEEDED(link->GetDescription(text, MAX_PATH))) fields.description = text;
  text[0] = '\0';
  int index = 0;
  if (SUCCEEDED(link->GetIconLocation(text, MAX_PATH, &index))) {
    fields.iconPath = text;
    fields.iconIndex = index;
  }
  int show = SW_SHOWNORMAL;
  if (SUCCEEDED(link->GetShowCmd(&show))) fields.showCommand = show;
  // True once the link has loaded, whichever fields could be read.
  return true;
}

bool SetLinkCommand(const char* linkPath, const std::string& target, const std::string& arguments) {
  ComScope com;
  ComPtr<IShellLinkA> link;
  ComPtr<IPersistFile> file;
  // Opened read-write because the same object is saved back in place.
  if (!LoadLink(linkPath, link, file, STGM_READWRITE)) return false;
  if (FAILED(link->SetPath(target.c_str()))) return false;
  if (FAILED(link->SetArguments(arguments.c_str()))) return false;
  std::wstring wide = Widen(linkPath);
  return SUCCEEDED(file->Save(wide.c_str(), TRUE));
}

bool CreateLink(const char* target, const char* description, const char* linkPath) {
  if (!target || !linkPath) return false;
  ComScope com;
  ComPtr<IShellLinkA> link;
  if (FAILED(CreateShellLink(link.put()))) return false;
  if (FAILED(link->SetPath(target))) return false;
  // The result of setting the description is not checked; only the target and the save decide the
  // outcome.
  link->SetDescription(description ? description : "");
  ComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.put()))) return false;
  std::wstring wide = Widen(linkPath);
  return SUCCEEDED(file->Save(wide.c_str(), TRUE));
}

int ControlPanelAppletName(const char* appletFile, std::string& name) {
  name.clear();
  if (!appletFile) return 0;
  Library applet(appletFile);
  auto entry = applet.proc<APPLET_PROC>("CPlApplet");
  if (!entry) return 0;
  // An applet that refuses CPL_INIT is asked nothing more and gets no CPL_EXIT.
  if (!entry(nullptr, CPL_INIT, 0, 0)) return 0;
  LONG count = entry(nullptr, CPL_GETCOUNT, 0, 0);
  for (LONG i = 0; i < count; ++i) {
    CPLINFO info = {};
    entry(nullptr, CPL_INQUIRE, i, reinterpret_cast<LPARAM>(&info));
    char text[1024] = {};
    // Each applet's name replaces the previous one, so `name` ends as the last name that loads. A
    // string that fails to load leaves the earlier name in place.
    if (LoadStringA(applet.get(), static_cast<UINT>(info.idName), text, sizeof text) > 0)
      name = text;
  }
  // CPL_EXIT is sent after every inquiry and before `applet` goes out of scope.
  entry(nullptr, CPL_EXIT, 0, 0);
  return 1;
}


namespace {

// The folder part of a path and its last name ("C:\\a\\b.exe": "C:\\a", "b.exe").
void SplitParent(const std::string& path, std::string& folder, std::string& name) {
  // Trailing separators are trimmed only while more than three characters remain, so "C:\\" keeps
  // its backslash. "C:\\a\\" gives folder "C:\\" and name "a"; "a.exe" gives an empty folder.
  std::string trimmed = path;
  while (trimmed.size() > 3 && (trimmed.back() == '\\' || trimmed.back() == '/')) trimmed.pop_back();
  size_t slash = trimmed.find_last_of("\\/");
  if (slash == std::string::npos) {
    folder.clear();
    name = trimmed;
    return;
  }
  folder = trimmed.substr(0, slash);
  // A bare drive is made a root so the shell can parse it: "C:" becomes "C:\\".
  if (folder.size() == 2 && folder[1] == ':') folder += '\\';
  name = trimmed.substr(slash + 1);
}

// Asks the item's own context menu for its "properties" verb: unlike a shell
// execute of that verb, the menu never falls back to opening the item.
HRESULT InvokePropertiesVerb(HWND owner, const std::string& path) {
  std::string folder, name;
  SplitParent(path, folder, name);
  if (folder.empty() || name.empty()) return E_INVALIDARG;
  auto desktopOf = Shell32<decltype(&SHGetDesktopFolder)>("SHGetDesktopFolder");
  auto freeList = Ole32<decltype(&CoTaskMemFree)>("CoTaskMemFree");
  if (!desktopOf || !freeList) return E_NOTIMPL;
  ComPtr<IShellFolder> desktop;
  HRESULT hr = desktopOf(reinterpret_cast<IShellFolder**>(desktop.put()));
  if (FAILED(hr)) return hr;
  std::wstring wideFolder = Widen(folder.c_str()), wideName = Widen(name.c_str());
  LPITEMIDLIST folderList = nullptr;
  // &wideFolder[0] supplies the writable text that ParseDisplayName takes. The folder is parsed
  // from the desktop into an item list, bound to an IShellFolder, and that folder then parses the
  // child's name.
  hr = desktop->ParseDisplayName(owner, nullptr, &wideFolder[0], nullptr, &folderList, nullptr);
  if (FAILED(hr)) return hr;
  ComPtr<IShellFolder> parent;
  hr = desktop->BindToObject(folderList, nullptr, IID_IShellFolder, parent.put());
  // Each item list is freed as soon as the object built from it exists.
  freeList(folderList);
  if (FAILED(hr)) return hr;
  LPITEMIDLIST child = nullptr;
  hr = parent->ParseDisplayName(owner, nullptr, &wideName[0], nullptr, &child, nullptr);
  if (FAILED(hr)) return hr;
  ComPtr<IContextMenu> menu;
  LPCITEMIDLIST children[1] = {child};
  hr = parent->GetUIObjectOf(owner, 1, children, IID_IContextMenu, nullptr, menu.put());
  freeList(child);
  if (FAILED(hr)) return hr;
  CMINVOKECOMMANDINFO invoke{};
  invoke.cbSize = sizeof invoke;
  invoke.hwnd = owner;
  invoke.lpVerb = "properties";
  invoke.nShow = SW_SHOWNORMAL;
  // InvokeCommand's result is the result of the whole attempt; a failure sends ShowItemProperties
  // to its folder fallback.
  return menu->InvokeCommand(&invoke);
}

// Starts `program` with its whole command line; false with the reason in `error`.
bool StartCommandLine(const std::string& program, const std::string& commandLine, DWORD* error) {
  ui::StartOptions options;
  options.program = program;
  // `program` is passed to CreateProcess as the module, so the quoted path at the front of
  // commandLine serves only as the program's first argument. The started process is not kept.
  if (ui::StartProcess(commandLine, options)) return true;
  // Read at once so the code reaches the caller unchanged.
  if (error) *error = GetLastError();
  return false;
}

}  // namespace

PropertiesShown ShowItemProperties(HWND owner, const std::string& path, DWORD* error) {
  if (error) *error = 0;
  // A path that is empty or whose attributes cannot be read is rejected before the shell is used,
  // with GetLastError's code.
  if (path.empty() || GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (error) *error = path.empty() ? ERROR_FILE_NOT_FOUND : GetLastError();
    return PropertiesShown::No;
  }
  {
    // COM is held only for the menu attempt and ends before explorer.exe is started.
    ComScope com;
    if (SUCCEEDED(InvokePropertiesVerb(owner, path))) return PropertiesShown::Sheet;
  }
  // The folder with the item selected, by the system's file browser.
  std::string windows = WindowsFolder();
  std::string explorer = windows + "\\explorer.exe";
  DWORD failure = 0;
  // For the path C:\\x\\y.txt the line is "<Windows>\\explorer.exe" /select,"C:\\x\\y.txt". An
  // empty Windows folder skips the start.
  if (!windows.empty() && StartCommandLine(explorer, "\"" + explorer + "\" /select,\"" + path + "\"", &failure))
    return PropertiesShown::InFolder;
  // When no start was tried, or none recorded a code, ERROR_FILE_NOT_FOUND is reported.
  if (error) *error = failure ? failure : ERROR_FILE_NOT_FOUND;
  return PropertiesShown::No;
}

bool StartControlApplet(const std::string& applet, DWORD* error) {
  if (error) *error = 0;
  // control.exe is started by its full path in the system folder; an empty folder fails with
  // GetLastError's code.
  std::string system = SystemFolder();
  if (system.empty()) {
    if (error) *error = GetLastError();
    return false;
  }
  // An applet named by its full path must be there; control.exe would say nothing.
  if (applet.find('\\') != std::string::npos && GetFileAttributesA(applet.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (error) *error = GetLastError();
    return false;
  }
  std::string control = system + "\\control.exe";
  // The applet is quoted as a single argument. On failure, `error` receives StartCommandLine's
  // code.
  return StartCommandLine(control, "\"" + control + "\" \"" + applet + "\"", error);
}

