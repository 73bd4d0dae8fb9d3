// The hub's options page: the six toggles (boxes, Apply and the menu's
// switches), the tray companion's switch and the two window sizes.
#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>

#include <string>
#include <vector>

#include "hub/window_parts.h"

namespace hubapp {

// Applies a toggle's new state at once and mirrors it into the menu and the box.
void ApplyToggle(int index, bool on) {
  // The index is the toggle's position: the box IDC_OPT_ALWAYSONTOP + index and the command
  // kToggleCommands[index] belong to the same toggle. Indices 0, 2, 4 and 5 take effect here.
  switch (index) {
    case 0:
      // SWP_NOMOVE and SWP_NOSIZE make the zero position and size ignored, so only the z-order
      // changes. SWP_NOACTIVATE leaves the focus where it is.
      SetWindowPos(g_hub->window, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      break;
    case 2: g_hub->playSounds = on; break;
    case 4: if (g_hub->saver) g_hub->saver->Suppress(on); break;
    case 5: g_hub->closeWindow = on; break;
    default: break;  // MagnetWindow and SavePositions act when used
  }
  // The menu item is skipped while g_hub->menu is null.
  if (g_hub->menu)
    CheckMenuItem(g_hub->menu, kToggleCommands[index], MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
  // The box is set even when the change came from the menu, so the box, the menu and the applied
  // state stay in step.
  Button_SetCheck(Item(IDC_OPT_ALWAYSONTOP + index), on ? BST_CHECKED : BST_UNCHECKED);
}

namespace {

void ToggleFromMenu(int index) {
  // The value hub::ToggleFlag returns for the toggle's key in the settings file decides the new
  // state, so a menu command goes through the stored flag and not through the box.
  ApplyToggle(index, hub::ToggleFlag(Paths().settingsFile, hub::kToggleKeys[index]));
}

void ApplyButton() {
  // The progress bar takes the Apply button's place. The button's screen rectangle is mapped into
  // the hub's client coordinates, the button is hidden, and a bar of the same size is created in
  // that spot.
  HWND apply = Item(IDC_OPT_APPLY);
  RECT r{};
  GetWindowRect(apply, &r);
  MapWindowPoints(nullptr, g_hub->window, reinterpret_cast<POINT*>(&r), 2);
  ShowWindow(apply, SW_HIDE);
  HWND bar = Child(PROGRESS_CLASSA, "", WS_VISIBLE, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   IDC_OPT_PROGRESS);
  // A range of 0..7 with step 1 means six steps in the loop and one after it, which fill the bar
  // to 7 of 7.
  SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 7));
  SendMessageA(bar, PBM_SETSTEP, 1, 0);
  for (int i = 0; i < 6; ++i) {
    SendMessageA(bar, PBM_STEPIT, 0, 0);
    UpdateWindow(bar);
    // The pause makes each step visible. The whole apply blocks the UI thread for about 6 × 30 +
    // 100 = 280 ms.
    Sleep(30);
    bool on = Button_GetCheck(Item(IDC_OPT_ALWAYSONTOP + i)) == BST_CHECKED;
    // Each box is written to the settings file before it is applied, so the file matches what is
    // shown if a later step stops.
    hub::WriteFlag(Paths().settingsFile, hub::kToggleKeys[i], on);
    ApplyToggle(i, on);
  }
  SendMessageA(bar, PBM_STEPIT, 0, 0);
  UpdateWindow(bar);
  Sleep(100);
  ShowWindow(apply, SW_SHOW);
  // The bar is a temporary control and is created anew at each Apply.
  DestroyWindow(bar);
}

// The tray switch as both programs set it: on when the tray runs or starts
// with Windows by the hub's or the memory optimizer's Run value.
void ShowTrayState(bool on) {
  // Only the button that changes the state is enabled: while on, only Off can be pressed, and the
  // reverse.
  EnableWindow(Item(IDC_TRAY_ON), !on);
  EnableWindow(Item(IDC_TRAY_OFF), on);
  SetDlgItemTextA(g_hub->window, IDC_OPT_TRAYLABEL, (Lang(174) + ": " + Lang(on ? 182 : 183)).c_str());
}

void Tray(bool on) {
  if (on) {
    hub::TrayOn(TraySetupNow());
  } else {
    hub::TrayOff(TraySetupNow());
  }
  // StartOmbrell reads this flag at every start to turn the tray on or off again.
  hub::WriteFlag(Paths().settingsFile, "SystemTray", on);
  ShowTrayState(on);
}

}  // namespace

hub::TraySetup TraySetupNow() {
  // The setup is built afresh at each call, so it reflects the current paths and seams. runKey is
  // replaced only when the seam is non-empty; otherwise TraySetup keeps its own value.
  hub::TraySetup setup;
  setup.installDir = Paths().installDir;
  setup.settingsFile = Paths().settingsFile;
  setup.runRoot = Seams().runRoot;
  if (!Seams().runKey.empty()) setup.runKey = Seams().runKey;
  return setup;
}

void UpdateTrayButtons() {
  // The switch reads on if either the tray process is running or its autostart is set.
  ShowTrayState(hub::TrayRunning() || hub::TrayAutostartOn(TraySetupNow()));
}

void CreateOptionsPage() {
  struct Control {
    const char* cls;
    std::string text;
    DWORD style;
    int x, y, w, h, id;
  };
  constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
  // These rows are created after the banner, the text and the six toggles, and in this order they
  // are pushed into optionControls.
  const Control controls[] = {
      {"BUTTON", Lang("173"), kButton, kPaneX + 8, 290, 110, 26, IDC_OPT_APPLY},
      {"STATIC", Lang("174"), SS_LEFT, kPaneX + 300, 112, 240, 20, IDC_OPT_TRAYLABEL},
      {"BUTTON", Lang("151"), kButton, kPaneX + 300, 136, 110, 26, IDC_TRAY_ON},
      {"BUTTON", Lang("152"), kButton, kPaneX + 420, 136, 110, 26, IDC_TRAY_OFF},
      {"STATIC", Lang("175"), SS_LEFT, kPaneX + 300, 180, 240, 20, IDC_OPT_WINDOWLABEL},
      {"BUTTON", Lang("176"), kButton, kPaneX + 300, 204, 110, 26, IDC_WINDOW_COMPACT},
      {"BUTTON", Lang("177"), kButton, kPaneX + 420, 204, 110, 26, IDC_WINDOW_FULL},
      {"BUTTON", Lang("178"), kButton, kPaneX + 300, 248, 230, 26, IDC_OPT_TRANSPARENCY},
  };
  // ShowPage and PlaceWindow show and hide this list as one unit.
  std::vector<HWND>& page = g_hub->optionControls;
  page.push_back(Picture(IDB_OPTIONS_BANNER, kPaneX, 8, 0));
  page.push_back(Child("STATIC", Lang("98"), SS_LEFT | SS_NOPREFIX, kPaneX, 72, kPaneWidth, 34, IDC_OPT_TEXT));
  // Toggle i sits at y = 112 + 28 i, so the sixth (i = 5) is at 252 and ends at 274, above the
  // Apply button at 290.
  for (int i = 0; i < 6; ++i)
    page.push_back(Child("BUTTON", Lang(kToggleTextKeys[i]), BS_AUTOCHECKBOX | WS_TABSTOP, kPaneX + 8, 112 + i * 28,
                         260, 22, IDC_OPT_ALWAYSONTOP + i));
  for (const Control& c : controls) page.push_back(Child(c.cls, c.text, c.style, c.x, c.y, c.w, c.h, c.id));
}

bool OptionsCommand(int id) {
  // Menu toggle commands are tested first. Ids this page does not know return false, so OnCommand
  // passes them on.
  for (int i = 0; i < 6; ++i)
    if (id == kToggleCommands[i]) {
      ToggleFromMenu(i);
      return true;
    }
  switch (id) {
    case IDC_OPT_APPLY: ApplyButton(); return true;
    case IDC_TRAY_ON: Tray(true); return true;
    case IDC_TRAY_OFF: Tray(false); return true;
    case IDC_WINDOW_COMPACT: PlaceWindow(true); return true;
    case IDC_WINDOW_FULL: PlaceWindow(false); return true;
    case IDC_OPT_TRANSPARENCY: Transparency(); return true;
  }
  return false;
}

}  // namespace hubapp
