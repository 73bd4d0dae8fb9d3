#include "ui/shellitems.h"

#include <cpl.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "ui/apilookup.h"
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
  ~ComPtr() { if (p_) p_->Release(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  void** put() { return reinterpret_cast<void**>(&p_); }
private:
  T* p_ = nullptr;
};

// True when the path names nothing because it or one of its folders is missing.
bool FileIsGone(const char* path) {
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return false;
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

std::wstring Widen(const char* text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

}  // namespace

HWND CommonDialogOwner() {
  HWND active = GetActiveWindow();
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
  if (!browse || !pathOf || !release) return false;
  LPITEMIDLIST pidl = browse(&info);
  if (!pidl) return false;
  char chosen[MAX_PATH] = {};
  BOOL ok = pathOf(pidl, chosen);
  release(pidl);
  if (ok) path = chosen;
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
  if (link->Resolve(nullptr, SLR_NO_UI) == S_OK) {
    // Some shells report success without looking for the target: a resolved
    // file-system target that does not exist is not resolved.
    if (link->GetPath(stored, MAX_PATH, nullptr, 0) != S_OK || !stored[0] || !FileIsGone(stored))
      return 0;
  }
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
  fields = LinkFields{};
  ComScope com;
  ComPtr<IShellLinkA> link;
  ComPtr<IPersistFile> file;
  if (!LoadLink(linkPath, link, file, STGM_READ)) return false;
  char text[1024] = {};
  if (SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH))) fields.target = text;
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
  return true;
}

bool SetLinkCommand(const char* linkPath, const std::string& target, const std::string& arguments) {
  ComScope com;
  ComPtr<IShellLinkA> link;
  ComPtr<IPersistFile> file;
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
  if (!entry(nullptr, CPL_INIT, 0, 0)) return 0;
  LONG count = entry(nullptr, CPL_GETCOUNT, 0, 0);
  for (LONG i = 0; i < count; ++i) {
    CPLINFO info = {};
    entry(nullptr, CPL_INQUIRE, i, reinterpret_cast<LPARAM>(&info));
    char text[1024] = {};
    if (LoadStringA(applet.get(), static_cast<UINT>(info.idName), text, sizeof text) > 0)
      name = text;
  }
  entry(nullptr, CPL_EXIT, 0, 0);
  return 1;
}

