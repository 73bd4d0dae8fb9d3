// The staged compiled help files opened as the programs open them: through
// the HTML help control with a context number. Every number of each
// program's context table (help/<name>/contexts.txt) opens the help window;
// a number outside the table does not, which proves the map is read. Then
// each staged program, started from the installation folder, opens its help
// window itself (F1 or its Help menu).
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/testenv.h"

namespace {

using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
constexpr UINT kHelpContext = 0x000F;  // HH_HELP_CONTEXT
constexpr UINT kCloseAll = 0x0012;     // HH_CLOSE_ALL

HtmlHelpFn HtmlHelp() {
  static HMODULE library = LoadLibraryA("hhctrl.ocx");
  return library ? reinterpret_cast<HtmlHelpFn>(reinterpret_cast<void*>(GetProcAddress(library, "HtmlHelpA")))
                 : nullptr;
}

struct Program {
  const char* table;     // folder of help/ holding contexts.txt
  const char* language;  // staged language file naming the help file
  const char* helpDir;   // staged help folder
};

const Program kPrograms[] = {
    {"kelvane", "kelv\\Lang\\default.lng", "kelv\\help\\"},
    {"ombrell", "lang\\default.lng", "help\\"},
    {"tidemark", "tdmk\\Lang\\default.lng", "tdmk\\help\\"},
};

std::string HelpFile(const Program& p) {
  char name[260] = "";
  GetPrivateProfileStringA("LANGUAGE", "4", "", name, sizeof name, testenv::StagePath(p.language).c_str());
  return testenv::StagePath(std::string(p.helpDir) + name);
}

std::vector<int> Contexts(const Program& p) {
  std::ifstream in(testenv::SourcePath(std::string("help/") + p.table + "/contexts.txt"));
  std::vector<int> numbers;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int n = 0;
    if (line.empty() || line[0] == '#' || !(fields >> n)) continue;
    numbers.push_back(n);
  }
  return numbers;
}

std::string ClassOf(HWND window) {
  char name[64] = "";
  if (window) GetClassNameA(window, name, sizeof name);
  return name;
}

// A help window ("HH Parent") of process `pid`, waited for.
HWND WaitForHelpWindow(DWORD pid, DWORD ms = 15000) {
  HWND found = nullptr;
  testenv::WaitFor(
      [&] {
        for (HWND w = FindWindowExA(nullptr, nullptr, "HH Parent", nullptr); w && !found;
             w = FindWindowExA(nullptr, w, "HH Parent", nullptr)) {
          DWORD owner = 0;
          GetWindowThreadProcessId(w, &owner);
          if (owner == pid) found = w;
        }
        return found != nullptr;
      },
      ms);
  return found;
}

struct Started {
  PROCESS_INFORMATION pi{};
  ~Started() {
    if (!pi.hProcess) return;
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
};

bool Start(const std::string& exe, Started& started) {
  std::string line = "\"" + exe + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  std::string folder = exe.substr(0, exe.find_last_of('\\'));
  return CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si,
                        &started.pi) != FALSE;
}

}  // namespace

TEST(HelpFiles, EveryContextOfEachTableOpensTheHelpWindow) {
  HtmlHelpFn help = HtmlHelp();
  ASSERT_NE(help, nullptr);
  for (const Program& p : kPrograms) {
    const std::string file = HelpFile(p);
    ASSERT_NE(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES) << file;
    const std::vector<int> numbers = Contexts(p);
    ASSERT_FALSE(numbers.empty()) << p.table;
    for (int n : numbers) {
      HWND window = help(nullptr, file.c_str(), kHelpContext, static_cast<DWORD_PTR>(n));
      EXPECT_EQ(ClassOf(window), "HH Parent") << p.table << " context " << n;
    }
    // A number the map lacks opens nothing.
    EXPECT_EQ(help(nullptr, file.c_str(), kHelpContext, 9999), nullptr) << p.table;
    help(nullptr, nullptr, kCloseAll, 0);
  }
}

// Each program opens its own help window from the installation folder.
TEST(HelpFiles, EachProgramOpensItsHelp) {
  struct Case {
    const char* exe;
    const char* windowClass;
    UINT message;
    WPARAM wParam;
  };
  const Case cases[] = {
      {"kelv\\kelvane.exe", "KelvaneWndClass", WM_KEYDOWN, VK_F1},  // F1
      {"ombrell.exe", "OMBRELLClass", WM_KEYDOWN, VK_F1},           // F1
      {"tdmk\\tidemarkcp.exe", "Lumbra", WM_COMMAND, 4011},         // Help > Contents
      {"tdmk\\traylet.exe", "TidemarkProWndClass", WM_COMMAND, 10062},  // tray: How to use
      {"tdmk\\traylet.exe", "TidemarkProWndClass", WM_COMMAND, 10033},  // tray: Help contents
  };
  for (const Case& c : cases) {
    Started started;
    ASSERT_TRUE(Start(testenv::StagePath(c.exe), started)) << c.exe;
    HWND window = nullptr;
    testenv::WaitFor([&] { return (window = FindWindowA(c.windowClass, nullptr)) != nullptr; }, 20000);
    ASSERT_NE(window, nullptr) << c.exe;
    // The main window may still be finishing its start: post until help opens.
    HWND help = nullptr;
    for (int attempt = 0; attempt < 10 && !help; ++attempt) {
      PostMessageA(window, c.message, c.wParam, 0);
      help = WaitForHelpWindow(started.pi.dwProcessId, 2000);
    }
    EXPECT_NE(help, nullptr) << c.exe << " opened no help window";
  }
}
