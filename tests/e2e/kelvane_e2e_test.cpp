// End-to-end: the staged kelvane.exe started as its own process from a copy of
// its installation folder; checks its windows and what it writes.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/remote_listview.h"
#include "support/testenv.h"

namespace {

// kelvane.exe of `folder`, started there with `args`; ended at the latest when
// the test is over.
class KelvaneProcess : public testenv::ChildProcess {
public:
  KelvaneProcess(const std::string& folder, const std::string& args)
      : ChildProcess(folder + "\\kelvane.exe", args, folder) {}
  // Exit code once ended within `ms`, or -1.
  long WaitExit(DWORD ms) { return ended(ms) ? static_cast<long>(WaitForExit(0)) : -1; }
  // The process's visible main window, waited for up to `ms`.
  HWND MainWindow(DWORD ms = 15000) { return Window("KelvaneWndClass", ms); }
};

int CountMainWindows() {
  int count = 0;
  for (HWND w = FindWindowA("KelvaneWndClass", nullptr); w; w = FindWindowExA(nullptr, w, "KelvaneWndClass", nullptr))
    ++count;
  return count;
}

class KelvaneE2E : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(testenv::CopyTree(testenv::StagePath("kelv"), folder_)) << testenv::StagePath("kelv");
  }
  std::string Ini(const char* key) {
    char value[64];
    GetPrivateProfileStringA("OPTIONS", key, "<missing>", value, sizeof value, (folder_ + "\\kelvane.ini").c_str());
    return value;
  }
  std::string Language(const char* key) {
    char value[1024];
    GetPrivateProfileStringA("INTERFACE", key, "", value, sizeof value, (folder_ + "\\Lang\\default.lng").c_str());
    return value;
  }
  static std::string Caption(HWND w) {
    char text[256] = {};
    GetWindowTextA(w, text, sizeof text);
    return text;
  }
  testenv::TempDir dir_;
  std::string folder_ = dir_ / "kelv";
};

TEST_F(KelvaneE2E, SecondInstanceExitsWithoutAWindow) {
  KelvaneProcess first(folder_, "");
  ASSERT_TRUE(first.started());
  HWND window = first.MainWindow();
  ASSERT_TRUE(window);

  KelvaneProcess second(folder_, "2");
  ASSERT_TRUE(second.started());
  EXPECT_EQ(0, second.WaitExit(15000));
  EXPECT_EQ(1, CountMainWindows());
  EXPECT_EQ("Kelvane", Caption(window));  // the running one was not switched to page 2

  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(0, first.WaitExit(15000));
}

TEST_F(KelvaneE2E, CommandLineThreeOpensStartUpManagerWithItsButtonPressed) {
  KelvaneProcess program(folder_, "3");
  ASSERT_TRUE(program.started());
  HWND window = program.MainWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(Language("135"), Caption(window));
  for (int id = 500; id <= 504; ++id)
    EXPECT_EQ(id == 503 ? BST_CHECKED : BST_UNCHECKED, SendMessageA(GetDlgItem(window, id), BM_GETCHECK, 0, 0)) << id;
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(0, program.WaitExit(15000));
}

// The saved 642 by 424 is smaller than the default size, which is also the
// minimum tracking size; the system keeps a top-level window at least that big.
TEST_F(KelvaneE2E, MaximizedPlacementIsSavedAndRestored) {
  SIZE defaultSize{};
  {
    KelvaneProcess program(folder_, "");
    HWND window = program.MainWindow();
    ASSERT_TRUE(window);
    RECT r{};
    GetWindowRect(window, &r);
    defaultSize = {r.right - r.left, r.bottom - r.top};
    ShowWindow(window, SW_MAXIMIZE);
    testenv::WaitFor([&] { return IsZoomed(window) != FALSE; });
    PostMessageA(window, WM_CLOSE, 0, 0);
    ASSERT_EQ(0, program.WaitExit(15000));
  }
  EXPECT_EQ("1", Ini("ShowMaximized"));
  EXPECT_EQ("642", Ini("Right"));
  EXPECT_EQ("424", Ini("Bottom"));
  EXPECT_EQ("", Ini("Left"));
  EXPECT_EQ("", Ini("Top"));

  WritePrivateProfileStringA("OPTIONS", "Size", "1", (folder_ + "\\kelvane.ini").c_str());
  KelvaneProcess program(folder_, "");
  HWND window = program.MainWindow();
  ASSERT_TRUE(window);
  EXPECT_TRUE(testenv::WaitFor([&] { return IsZoomed(window) != FALSE; }));
  // Another process's normal position can only be read by restoring the window.
  ShowWindow(window, SW_RESTORE);
  testenv::WaitFor([&] { return IsZoomed(window) == FALSE; });
  RECT r{};
  GetWindowRect(window, &r);
  EXPECT_EQ(std::max<LONG>(642, defaultSize.cx), r.right - r.left);
  EXPECT_EQ(std::max<LONG>(424, defaultSize.cy), r.bottom - r.top);
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(0, program.WaitExit(15000));
}

// ---- closing during a long removal ------------------------------------------------------

constexpr char kPlanted[] = "Software\\KelvaneCloseTest";
constexpr int kPlantedCount = 40;

std::string PlantedName(int n) {
  char name[16];
  wsprintfA(name, "cv%03d", n);
  return name;
}

// The planted values still in the registry.
std::set<std::string> PlantedLeft() {
  std::set<std::string> left;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kPlanted, 0, KEY_READ, &key) != ERROR_SUCCESS) return left;
  for (int n = 0; n < kPlantedCount; ++n)
    if (RegQueryValueExA(key, PlantedName(n).c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
      left.insert(PlantedName(n));
  RegCloseKey(key);
  return left;
}

// For each undo file under `folder` (any depth): how many of the planted
// values it holds. Each file is an export of the key made just before one
// value was deleted.
std::vector<int> PlantedPerUndoFile(const std::string& folder) {
  std::vector<int> counts;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return counts;
  do {
    std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    std::string path = folder + "\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      for (int n : PlantedPerUndoFile(path)) counts.push_back(n);
      continue;
    }
    std::string raw = testenv::ReadTextFile(path), text;
    for (char c : raw)
      if (c) text += c;  // the editor writes UTF-16
    int held = 0;
    for (int n = 0; n < kPlantedCount; ++n)
      if (text.find("\"" + PlantedName(n) + "\"") != std::string::npos) ++held;
    counts.push_back(held);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return counts;
}

TEST_F(KelvaneE2E, ClosingDuringARemovalStopsAfterTheCurrentItemAndTheProcessEnds) {
  RegDeleteKeyA(HKEY_CURRENT_USER, kPlanted);
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kPlanted, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                           nullptr));
  for (int n = 0; n < kPlantedCount; ++n) {
    std::string data = "C:\\kelvane-gone\\" + PlantedName(n) + ".exe";
    RegSetValueExA(key, PlantedName(n).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>(data.size() + 1));
  }
  RegCloseKey(key);
  // Only the value-data walk; no question before removing; undo files on.
  std::string methods = "[SRMETHODS]\r\n";
  for (int c = 0; c < 11; ++c) methods += std::to_string(c) + (c == 1 ? "=1\r\n" : "=0\r\n");
  testenv::WriteTextFile(folder_ + "\\kelvane.ini",
                         "[SROPTIONS]\r\nConfirm=0\r\nUndo=1\r\nExclude=0\r\n" + methods);
  CreateDirectoryA((folder_ + "\\undo").c_str(), nullptr);

  KelvaneProcess program(folder_, "2");
  HWND window = program.MainWindow();
  ASSERT_TRUE(window);
  HWND found = nullptr, scan = nullptr;
  ASSERT_TRUE(testenv::WaitFor([&] {
    found = GetDlgItem(window, 606);
    scan = GetDlgItem(window, 601);
    return found && scan;
  }, 15000));
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(601, BN_CLICKED), reinterpret_cast<LPARAM>(scan));
  testenv::RemoteListView list(found);
  ASSERT_TRUE(list.ok());
  // The scan has ended when Scan shows again and our rows are all there.
  testenv::WaitFor([&] { return !IsWindowVisible(scan); }, 10000);  // the scan starts
  ASSERT_TRUE(testenv::WaitFor([&] { return IsWindowVisible(scan) != FALSE; }, 240000)) << "the scan never ended";
  // Each value is found under HKEY_CURRENT_USER and again under its HKEY_USERS
  // twin: the current user's rows only.
  ASSERT_EQ(kPlantedCount, list.SelectWhere(0, "HKCU: Software\\KelvaneCloseTest"));

  PostMessageA(window, WM_COMMAND, MAKEWPARAM(603, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, 603)));
  ASSERT_TRUE(testenv::WaitFor([&] { return PlantedPerUndoFile(folder_ + "\\undo").size() >= 3; }, 60000))
      << "the removal did not start";
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(0, program.WaitExit(10000)) << "the process went on after its window was closed";

  // The undo set covers exactly what was deleted, and something was left:
  // one export per deleted value, each made just before its deletion (the
  // first held all the values, each later one a value fewer), and none after.
  std::vector<int> held = PlantedPerUndoFile(folder_ + "\\undo");
  std::sort(held.begin(), held.end(), std::greater<int>());
  const int left = static_cast<int>(PlantedLeft().size());
  EXPECT_GT(left, 0) << "the removal did not stop after the current item";
  EXPECT_EQ(kPlantedCount - left, static_cast<int>(held.size()));
  for (size_t i = 0; i < held.size(); ++i) EXPECT_EQ(kPlantedCount - static_cast<int>(i), held[i]) << i;
  RegDeleteKeyA(HKEY_CURRENT_USER, kPlanted);
}

}  // namespace

// The program is linked against only what start-up needs: the common-dialog,
// COM, shell and shell-utility libraries are bound on first use, so loading the
// program loads none of them.
TEST_F(KelvaneE2E, ImportsOnlyWhatStartUpNeeds) {
  const std::string exe = folder_ + "\\kelvane.exe";
  HMODULE image = LoadLibraryExA(exe.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_TRUE(image) << exe;
  const auto* base = reinterpret_cast<const BYTE*>(image);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  std::set<std::string> imported;
  for (const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
       dir.VirtualAddress && entry->Name; ++entry) {
    std::string name = reinterpret_cast<const char*>(base + entry->Name);
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return static_cast<char>(tolower(c)); });
    imported.insert(name);
  }
  FreeLibrary(image);
  EXPECT_TRUE(imported.count("user32.dll"));
  for (const char* late : {"comdlg32.dll", "ole32.dll", "shell32.dll", "shlwapi.dll", "msimg32.dll"})
    EXPECT_EQ(0u, imported.count(late)) << late;
}

// The import table alone does not tell: a static initializer or a page build
// that calls into a late-bound library loads it before the window shows.
TEST_F(KelvaneE2E, LateBoundLibrariesAreNotLoadedByTheStart) {
  KelvaneProcess program(folder_, "");
  ASSERT_TRUE(program.started());
  HWND window = program.MainWindow();
  ASSERT_TRUE(window);
  DWORD_PTR answered = 0;
  ASSERT_TRUE(SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 15000, &answered));
  std::set<std::string> loaded;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, program.pid());
  ASSERT_NE(INVALID_HANDLE_VALUE, snapshot);
  MODULEENTRY32 module{sizeof module};
  for (BOOL more = Module32First(snapshot, &module); more; more = Module32Next(snapshot, &module)) {
    std::string name = module.szModule;
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return static_cast<char>(tolower(c)); });
    loaded.insert(name);
  }
  CloseHandle(snapshot);
  EXPECT_TRUE(loaded.count("user32.dll"));
  for (const char* late : {"comdlg32.dll", "shell32.dll", "shlwapi.dll"}) EXPECT_EQ(0u, loaded.count(late)) << late;
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(0, program.WaitExit(15000));
}

