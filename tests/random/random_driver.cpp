// Drives kelvane at random: seeded clicks on visible controls, keys, tab and
// page switches and menu commands, every dialog answered with Cancel, No or
// OK, windows of programs it starts closed again. Each action is logged with
// its time so that a failing run can be replayed (--replay log).
//
//   random_driver --kelvane <exe> --seed N --seconds S --log <file>
//   random_driver --kelvane <exe> --replay <log> --log <file>
//
// Exit code 0: kelvane ran the whole time and closed cleanly with code 0.
//
// It removes whatever kelvane offers to remove, so it refuses to run unless
// C: is the only drive (its own throwaway prefix without Z:).
#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- what the driver never does ------------------------------------------------------------
//
// Each of these ends the whole Wine session the run lives in, or ends kelvane
// on purpose; neither is a fault of kelvane:
// - Close and End of a process (buttons 1212, 1213 and their list menu): the
//   list holds Wine's own desktop process (explorer.exe) and its services;
//   ending the desktop process destroys every window on it, kelvane's main
//   window included, which then ends normally with code 0.
// - Stop, Delete and Disable of a service (1184, 1185, 1188): Wine's own
//   services (RpcSs, PlugPlay, MountMgr) carry the session.
// - Restart the computer (1145): runs "wineboot --end-session".
// - Exit (1102, Ctrl+Q) and Alt+F4: the user closing kelvane.
// And one the driver cannot answer: the system's Run dialog (1120) belongs to
// the desktop process, which the driver leaves alone.
const std::set<int> kExcludedIds = {1212, 1213, 1184, 1185, 1188, 1145, 1102, 1120};

// List-menu commands that no menu bar item carries (the bar's are read from it).
const int kListMenuCommands[] = {994,  995,  1190, 1192, 1156, 1193, 1191, 1194, 1157, 1155, 1159, 1158, 1160,
                                 1162, 1163, 1161, 1168, 1169, 1165, 1170, 1171, 1166, 1172, 1173, 1164, 1174,
                                 1167, 1175, 603,  1116, 611,  613,  1176, 615,  612,  614,  1177, 1180, 1181,
                                 620,  621,  622,  1178, 623,  624,  625,  1179, 702,  703,  704,  705,  1215,
                                 1182, 1214, 1183, 1186, 1187, 1189};

// Keys pressed alone (or with Shift).
const WORD kKeys[] = {VK_TAB,  VK_RETURN, VK_SPACE, VK_ESCAPE, VK_UP,  VK_DOWN, VK_LEFT, VK_RIGHT, VK_HOME,
                      VK_END,  VK_PRIOR,  VK_NEXT,  VK_DELETE, VK_F1,  'A',     'E',     'K',      'S',
                      'X',     '1',       '7'};
// Control combinations: kelvane's accelerators except Ctrl+Q (Exit), and a few others.
const WORD kControlKeys[] = {'N', 'O', 'S', 'G', 'I', 'C', 'M', 'D', 'R', 'P', 'T', 'A', 'Z'};

FILE* g_log = nullptr;
DWORD g_start = 0;

void Log(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  DWORD ms = GetTickCount() - g_start;
  std::fprintf(stdout, "%7lu %s\n", static_cast<unsigned long>(ms), line);
  std::fflush(stdout);
  if (g_log) {
    std::fprintf(g_log, "%lu %s\n", static_cast<unsigned long>(ms), line);
    std::fflush(g_log);
  }
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// ---- the program under test ---------------------------------------------------------------

struct Target {
  PROCESS_INFORMATION process{};
  HWND main = nullptr;
  std::set<DWORD> oldProcesses;  // running before kelvane started: never touched
};

std::set<DWORD> RunningProcesses() {
  std::set<DWORD> pids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return pids;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    pids.insert(entry.th32ProcessID);
  CloseHandle(snapshot);
  return pids;
}

struct FindMain {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM data) {
  auto* find = reinterpret_cast<FindMain*>(data);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == find->pid && ClassOf(window) == "KelvaneWndClass" && IsWindowVisible(window)) {
    find->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND MainWindowOf(DWORD pid) {
  FindMain find{pid, nullptr};
  EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

bool Ended(const Target& target) { return WaitForSingleObject(target.process.hProcess, 0) == WAIT_OBJECT_0; }

DWORD ExitCode(const Target& target) {
  DWORD code = 0;
  GetExitCodeProcess(target.process.hProcess, &code);
  return code;
}

// ---- answering dialogs and closing what kelvane started ------------------------------------------

struct Windows {
  std::vector<HWND> kelvane;  // kelvane's visible top-level windows other than the main one
  std::vector<HWND> others;   // visible top-level windows of processes started since
};

struct Collect {
  const Target* target;
  Windows* out;
  DWORD self;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM data) {
  auto* c = reinterpret_cast<Collect*>(data);
  if (!IsWindowVisible(window)) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == c->target->process.dwProcessId) {
    if (window != c->target->main) c->out->kelvane.push_back(window);
  } else if (pid != c->self && !c->target->oldProcesses.count(pid)) {
    c->out->others.push_back(window);
  }
  return TRUE;
}

Windows VisibleWindows(const Target& target) {
  Windows windows;
  Collect c{&target, &windows, GetCurrentProcessId()};
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&c));
  return windows;
}

// Answers one of kelvane's dialogs or popup menus; true when there was one.
bool AnswerOne(const Target& target) {
  Windows windows = VisibleWindows(target);
  for (HWND window : windows.kelvane) {
    std::string name = ClassOf(window);
    if (name == "#32768") {  // a popup menu: closed without a choice
      PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
      keybd_event(VK_ESCAPE, 0, 0, 0);
      keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
      Log("answer menu escape");
      return true;
    }
    if (name == "HH Parent") {  // the help viewer runs inside kelvane
      PostMessageA(window, WM_CLOSE, 0, 0);
      Log("close help");
      return true;
    }
    if (name != "#32770" || !IsWindowEnabled(window)) continue;
    int button = GetDlgItem(window, IDNO) ? IDNO : GetDlgItem(window, IDCANCEL) ? IDCANCEL : IDOK;
    char title[128] = {};
    GetWindowTextA(window, title, sizeof title);
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    Log("answer dialog \"%s\" %s", title, button == IDNO ? "No" : button == IDCANCEL ? "Cancel" : "OK");
    return true;
  }
  // Programs kelvane started (the text editor, the registry editor, the help
  // viewer, a folder window): closed again, ended when they stay.
  for (HWND window : windows.others) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    PostMessageA(window, WM_CLOSE, 0, 0);
    Log("close other \"%s\" pid %lu", ClassOf(window).c_str(), static_cast<unsigned long>(pid));
    Sleep(300);
    if (IsWindow(window) && IsWindowVisible(window)) {
      if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
        TerminateProcess(process, 1);
        CloseHandle(process);
        Log("end other pid %lu", static_cast<unsigned long>(pid));
      }
    }
    return true;
  }
  return false;
}

// ---- actions ---------------------------------------------------------------------------------------

struct Controls {
  HWND main;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectControl(HWND child, LPARAM data) {
  auto* c = reinterpret_cast<Controls*>(data);
  if (!IsWindowVisible(child) || !IsWindowEnabled(child)) return TRUE;
  if (GetParent(child) != c->main) return TRUE;  // the controls' own children are reached through them
  int id = GetDlgCtrlID(child);
  if (kExcludedIds.count(id)) return TRUE;
  RECT r{};
  GetWindowRect(child, &r);
  if (r.right - r.left < 4 || r.bottom - r.top < 4) return TRUE;
  c->found.push_back(child);
  return TRUE;
}

void Foreground(HWND main) {
  if (GetForegroundWindow() != main) SetForegroundWindow(main);
}

void MouseClick(int x, int y, bool right) {
  SetCursorPos(x, y);
  mouse_event(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  Sleep(20);
  mouse_event(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
}

// A click at (dx, dy) inside control `id` of the main window.
void Click(HWND main, int id, int dx, int dy, bool right) {
  HWND control = GetDlgItem(main, id);
  if (!control || !IsWindowVisible(control) || kExcludedIds.count(id)) return;
  RECT r{};
  GetWindowRect(control, &r);
  Foreground(main);
  MouseClick(r.left + dx, r.top + dy, right);
}

void Key(HWND main, WORD key, bool shift, bool control, bool alt) {
  if (control && key == 'Q') return;  // Exit
  Foreground(main);
  if (shift) keybd_event(VK_SHIFT, 0, 0, 0);
  if (control) keybd_event(VK_CONTROL, 0, 0, 0);
  if (alt) keybd_event(VK_MENU, 0, 0, 0);
  keybd_event(static_cast<BYTE>(key), 0, 0, 0);
  keybd_event(static_cast<BYTE>(key), 0, KEYEVENTF_KEYUP, 0);
  if (alt) keybd_event(VK_MENU, 0, KEYEVENTF_KEYUP, 0);
  if (control) keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
  if (shift) keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
}

void Tab(HWND main, int id, int index) {
  HWND tab = GetDlgItem(main, id);
  if (tab) PostMessageA(tab, TCM_SETCURFOCUS, static_cast<WPARAM>(index), 0);
}

void Command(HWND main, int id) {
  if (!kExcludedIds.count(id)) PostMessageA(main, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

void MenuCommands(HMENU menu, std::vector<int>& ids) {
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      MenuCommands(sub, ids);
      continue;
    }
    UINT id = GetMenuItemID(menu, i);
    if (id != 0 && id != static_cast<UINT>(-1) && !kExcludedIds.count(static_cast<int>(id)))
      ids.push_back(static_cast<int>(id));
  }
}

// One random action, logged in the form Replay reads back.
void RandomAction(const Target& target, std::mt19937& rng) {
  auto below = [&rng](int n) { return n <= 1 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n)); };
  HWND main = target.main;
  int pick = below(100);
  if (pick < 45) {
    Controls controls{main, {}};
    EnumChildWindows(main, CollectControl, reinterpret_cast<LPARAM>(&controls));
    if (controls.found.empty()) return;
    HWND control = controls.found[static_cast<size_t>(below(static_cast<int>(controls.found.size())))];
    RECT r{};
    GetWindowRect(control, &r);
    int id = GetDlgCtrlID(control);
    int dx = 2 + below(r.right - r.left - 4), dy = 2 + below(r.bottom - r.top - 4);
    bool right = below(10) == 0;
    Log("click %d %d %d %d %s", id, dx, dy, right ? 1 : 0, ClassOf(control).c_str());
    Click(main, id, dx, dy, right);
  } else if (pick < 70) {
    bool control = below(8) == 0;
    WORD key = control ? kControlKeys[below(static_cast<int>(std::size(kControlKeys)))]
                       : kKeys[below(static_cast<int>(std::size(kKeys)))];
    bool shift = !control && below(5) == 0;
    Log("key %u %d %d %d", key, shift ? 1 : 0, control ? 1 : 0, 0);
    Key(main, key, shift, control, false);
  } else if (pick < 80) {
    WORD digit = static_cast<WORD>('0' + below(6));
    Log("key %u %d %d %d", digit, 0, 0, 1);
    Key(main, digit, false, false, true);
  } else if (pick < 88) {
    std::vector<int> tabs;
    Controls controls{main, {}};
    EnumChildWindows(main, CollectControl, reinterpret_cast<LPARAM>(&controls));
    for (HWND c : controls.found)
      if (ClassOf(c) == WC_TABCONTROLA) tabs.push_back(GetDlgCtrlID(c));
    if (tabs.empty()) return;
    int id = tabs[static_cast<size_t>(below(static_cast<int>(tabs.size())))];
    DWORD_PTR count = 0;
    SendMessageTimeoutA(GetDlgItem(main, id), TCM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000, &count);
    int index = below(static_cast<int>(count));
    Log("tab %d %d", id, index);
    Tab(main, id, index);
  } else {
    std::vector<int> ids;
    MenuCommands(GetMenu(main), ids);
    for (int id : kListMenuCommands)
      if (!kExcludedIds.count(id)) ids.push_back(id);
    if (ids.empty()) return;
    int id = ids[static_cast<size_t>(below(static_cast<int>(ids.size())))];
    Log("command %d", id);
    Command(main, id);
  }
}

// Performs one logged action again; false for a line that is no action.
bool ReplayLine(const Target& target, const char* line) {
  unsigned long ms = 0;
  char kind[16] = {};
  int a = 0, b = 0, c = 0, d = 0;
  if (std::sscanf(line, "%lu %15s %d %d %d %d", &ms, kind, &a, &b, &c, &d) < 2) return false;
  std::string k = kind;
  if (k == "click") Click(target.main, a, b, c, d != 0);
  else if (k == "key") Key(target.main, static_cast<WORD>(a), b != 0, c != 0, d != 0);
  else if (k == "tab") Tab(target.main, a, b);
  else if (k == "command") Command(target.main, a);
  else return false;
  std::string action = std::strchr(line, ' ') + 1;
  while (!action.empty() && (action.back() == '\n' || action.back() == '\r')) action.pop_back();
  Log("%s", action.c_str());
  return true;
}

bool OnlyDriveC() {
  DWORD drives = GetLogicalDrives();
  return drives == (1u << ('C' - 'A'));
}

}  // namespace

int main(int argc, char** argv) {
  std::string exe, logFile, replay;
  unsigned seed = 1;
  int seconds = 30;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i];
    if (name == "--kelvane") exe = argv[i + 1];
    else if (name == "--seed") seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    else if (name == "--seconds") seconds = std::atoi(argv[i + 1]);
    else if (name == "--log") logFile = argv[i + 1];
    else if (name == "--replay") replay = argv[i + 1];
  }
  if (exe.empty()) {
    std::fprintf(stderr, "usage: random_driver --kelvane <exe> (--seed N --seconds S | --replay <log>) [--log <file>]\n");
    return 2;
  }
  if (!OnlyDriveC()) {
    std::fprintf(stderr, "refused: drives other than C: are present (run it in its own prefix without Z:)\n");
    return 2;
  }
  g_start = GetTickCount();
  if (!logFile.empty()) g_log = std::fopen(logFile.c_str(), "w");
  Log("seed %u seconds %d kelvane %s", seed, seconds, exe.c_str());

  Target target;
  target.oldProcesses = RunningProcesses();
  std::string folder = exe.substr(0, exe.find_last_of('\\'));
  std::string commandLine = "\"" + exe + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                      &target.process)) {
    Log("FAIL kelvane did not start (error %lu)", GetLastError());
    return 1;
  }
  for (int i = 0; i < 300 && !target.main; ++i) {
    target.main = MainWindowOf(target.process.dwProcessId);
    if (!target.main) Sleep(100);
  }
  if (!target.main) {
    Log("FAIL no main window");
    return 1;
  }
  Sleep(1000);

  std::mt19937 rng(seed);
  FILE* replayFile = replay.empty() ? nullptr : std::fopen(replay.c_str(), "r");
  if (!replay.empty() && !replayFile) {
    Log("FAIL cannot read %s", replay.c_str());
    return 2;
  }
  int failures = 0;
  DWORD lastReplayMs = 0;
  char line[1024];
  for (;;) {
    if (Ended(target)) {
      Log("FAIL kelvane ended with code %lu", ExitCode(target));
      failures = 1;
      break;
    }
    if (!IsWindow(target.main) || !IsWindowVisible(target.main)) {
      HWND again = MainWindowOf(target.process.dwProcessId);
      if (!again) {
        Sleep(500);
        if (!MainWindowOf(target.process.dwProcessId) && !Ended(target)) {
          Log("FAIL kelvane runs on without its main window");
          failures = 1;
          break;
        }
        continue;
      }
      target.main = again;
    }
    if (AnswerOne(target)) {
      Sleep(150);
      continue;
    }
    if (replayFile) {
      if (!std::fgets(line, sizeof line, replayFile)) break;
      unsigned long ms = 0;
      if (std::sscanf(line, "%lu", &ms) == 1 && ms > lastReplayMs) {
        DWORD gap = static_cast<DWORD>(ms - lastReplayMs);
        Sleep(gap > 2000 ? 2000 : gap);
        lastReplayMs = static_cast<DWORD>(ms);
      }
      ReplayLine(target, line);
      continue;
    }
    if (GetTickCount() - g_start > static_cast<DWORD>(seconds) * 1000) break;
    RandomAction(target, rng);
    Sleep(60 + static_cast<DWORD>(rng() % 300));
  }

  if (!failures) {
    // The run is over: kelvane must close cleanly, answering what it still asks.
    Log("close");
    PostMessageA(target.main, WM_CLOSE, 0, 0);
    DWORD start = GetTickCount();
    while (!Ended(target) && GetTickCount() - start < 60000) {
      AnswerOne(target);
      Sleep(200);
    }
    if (!Ended(target)) {
      Log("FAIL kelvane did not end after WM_CLOSE");
      TerminateProcess(target.process.hProcess, 1);
      failures = 1;
    } else if (ExitCode(target) != 0) {
      Log("FAIL kelvane ended with code %lu", ExitCode(target));
      failures = 1;
    }
  }
  // Whatever kelvane started is ended with it.
  Windows windows = VisibleWindows(target);
  for (HWND window : windows.others) PostMessageA(window, WM_CLOSE, 0, 0);
  Log(failures ? "result FAIL" : "result PASS");
  if (replayFile) std::fclose(replayFile);
  if (g_log) std::fclose(g_log);
  CloseHandle(target.process.hThread);
  CloseHandle(target.process.hProcess);
  return failures;
}
