// The hub's program column and its pages: the main page with the system
// facts, the five program pages whose buttons follow the mouse, and the
// launches of the suite's programs from the column and the page buttons.
#include <windows.h>

#include <string>

#include "hub/launch.h"
#include "hub/window_parts.h"
#include "ui/buttonex.h"

namespace hubapp {
namespace {

// An index i in this file means the same program everywhere: its kProgramTexts row, page number i
// + 1, picture IDI_PROGRAM_BASE + i and hub::ProgramAt(i).
constexpr int kProgramButtonIds[5] = {IDC_PROGRAM_KELVANE, IDC_PROGRAM_HARROWBY, IDC_PROGRAM_DALVENT,
                                      IDC_PROGRAM_TIDEMARK, IDC_PROGRAM_CINDRAL};
// Title and description, caption, and the key pairs of the five page buttons.
struct ProgramTexts {
  // These are language keys for Lang. The description is shown under the title and is also the
  // column button's tooltip; the caption is the window text.
  int title, description, caption;
  // For each page button, the first key goes to status part 1 and the second to the note when the
  // mouse enters that button.
  int pairs[kPageButtons][2];
};
constexpr ProgramTexts kProgramTexts[5] = {
    {90, 91, 165, {{91, 99}, {104, 100}, {105, 101}, {106, 102}, {107, 103}}},
    {92, 93, 166, {{93, 108}, {109, 110}, {111, 112}, {113, 114}, {115, 116}}},
    {94, 95, 167, {{95, 118}, {117, 119}, {120, 121}, {122, 123}, {124, 125}}},
    {96, 97, 168, {{97, 126}, {127, 128}, {129, 130}, {131, 132}, {133, 134}}},
    {154, 155, 169, {{155, 162}, {158, 163}, {159, 164}, {160, 114}, {161, 123}}},
};

// Each hover-subclassed button keeps its previous procedure in this property
// (a button with a tooltip is already subclassed by the common controls).
constexpr const char* kPreviousProc = "OmbrellHoverPrevious";

// The picture of a column or page button (the same for both its states).
void SetButtonIcon(HWND button, HICON icon) {
  SendMessageA(button, BXM_SETIMAGE, 1, reinterpret_cast<LPARAM>(icon));
  SendMessageA(button, BXM_SETIMAGE, 1, reinterpret_cast<LPARAM>(icon));
}

void ShowHighlight(int button) {
  // This records the highlighted page button, with −1 for none. OnHover compares against it so
  // that staying on one button does not replay the sound and the texts.
  g_hub->highlighted = button;
  HWND frame = Item(IDC_PAGE_FRAME);
  if (button < 0) {
    ShowWindow(frame, SW_HIDE);
    return;
  }
  RECT r{};
  GetWindowRect(g_hub->pageButtons[button], &r);
  MapWindowPoints(nullptr, g_hub->window, reinterpret_cast<POINT*>(&r), 2);
  // The frame stands 5 px out from the button on every side: an 80 × 87 button gets a 90 × 97
  // frame at left − 5, top − 5. HWND_BOTTOM keeps the frame under the buttons.
  SetWindowPos(frame, HWND_BOTTOM, r.left - 5, r.top - 5, 90, 97, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // The whole window is invalidated so the frame's old spot is repainted too.
  InvalidateRect(g_hub->window, nullptr, TRUE);
}

void SetPageButtonIcons(int program) {
  for (int j = 0; j < kPageButtons; ++j) {
    HWND button = g_hub->pageButtons[j];
    // The old images are cleared first, so a button whose picture fails to load shows none rather
    // than the previous program's.
    SendMessageA(button, BXM_CLEARIMAGES, 1, 0);
    // Picture ids run IDI_PAGE_BASE + program × 10 + j; for example, program 2 with button 3 uses
    // IDI_PAGE_BASE + 23.
    HICON icon = LoadIconSized(IDI_PAGE_BASE + program * 10 + j, 48);
    if (icon) SetButtonIcon(button, icon);
    InvalidateRect(button, nullptr, TRUE);
  }
}

// The mouse entered a program button, the Options button or a page button.
void OnHover(int id) {
  // Entering a column button switches the page without a click. The sound and ShowPage run only
  // when the page actually changes.
  for (int i = 0; i < 5; ++i)
    if (id == kProgramButtonIds[i]) {
      if (g_hub->page != i + 1) {
        Sound(IDW_PAGE_CLICK);
        ShowPage(i + 1);
      }
      return;
    }
  if (id == IDC_HUB_OPTIONS) {
    if (g_hub->page != kOptionsPage) {
      Sound(IDW_PAGE_CLICK);
      ShowPage(kOptionsPage);
    }
    return;
  }
  // Page buttons have consecutive ids from IDC_PAGE_BUTTON1, so the difference is the button
  // index. Ids outside 0..kPageButtons − 1 do nothing here.
  int button = id - IDC_PAGE_BUTTON1;
  if (button >= 0 && button < kPageButtons && IsProgramPage(g_hub->page) && g_hub->highlighted != button) {
    Sound(IDW_PAGE_CLICK);
    const auto& pair = kProgramTexts[g_hub->page - 1].pairs[button];
    SetStatus(1, Lang(pair[0]));
    SetDlgItemTextA(g_hub->window, IDC_PAGE_NOTE, Lang(pair[1]).c_str());
    ShowHighlight(button);
  }
}

LRESULT CALLBACK HoverButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_SETCURSOR arrives whenever the mouse moves over the button, so it serves as the hover
  // signal. g_hub is checked because it is null before StartOmbrell and after the hub window's
  // WM_NCDESTROY.
  if (message == WM_SETCURSOR && g_hub) OnHover(GetDlgCtrlID(button));
  WNDPROC previous = reinterpret_cast<WNDPROC>(GetPropA(button, kPreviousProc));
  // On the button's last message, the old procedure is put back and the property is removed before
  // the message is passed on.
  if (message == WM_NCDESTROY) {
    RemovePropA(button, kPreviousProc);
    SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  }
  // A button that was never subclassed has no property, so DefWindowProcA handles its messages.
  return previous ? CallWindowProcA(previous, button, message, wParam, lParam)
                  : DefWindowProcA(button, message, wParam, lParam);
}

void SubclassHover(HWND button) {
  if (!button) return;
  // The previous procedure is kept per button in a window property, since each button can have a
  // different one.
  LONG_PTR previous = GetWindowLongPtrA(button, GWLP_WNDPROC);
  SetPropA(button, kPreviousProc, reinterpret_cast<HANDLE>(previous));
  SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HoverButtonProc));
}

// With CloseWindow the hub ends after a launch, once the click that started
// it has been handled (the clicked button must not vanish under its own feet).
void AfterLaunch() {
  // The message is posted, not sent, so the close runs only after the current WM_COMMAND has
  // returned.
  if (g_hub->closeWindow) PostMessageA(g_hub->window, kCloseAfterLaunch, 0, 0);
}

void Launch(int program, const char* argument) {
  const hub::SuiteProgram* target = hub::ProgramAt(program);
  // An unknown index does nothing, not even the sound.
  if (!target) return;
  Sound(IDW_LAUNCH);
  hub::LaunchSeams seams;
  // When the open seam is set, it replaces the launcher's own way of starting the program.
  if (Seams().open) seams.open = Seams().open;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // The last error is cleared so that a failure which sets no code reads 0. TellStartFailure
  // reports 0 as file not found.
  SetLastError(ERROR_SUCCESS);
  hub::LaunchOutcome outcome = hub::LaunchProgram(*target, Paths().installDir, argument, seams);
  DWORD error = GetLastError();
  // The wait cursor is dropped before any message box appears.
  SetCursor(previous);
  if (!outcome.started) {
    // The message names the full path: the install directory followed by the program's relative
    // path.
    TellStartFailure(Paths().installDir + target->relativePath, error);
    return;
  }
  AfterLaunch();
}

}  // namespace

void ShowControls(const std::vector<HWND>& controls, bool show) {
  for (HWND control : controls) ShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

void ShowPage(int page) {
  // A page number out of range is ignored and the current page stays.
  if (page < kMainPage || page > kOptionsPage) return;
  g_hub->page = page;
  // Cleared so that the next mouse move over the window restores the main caption once (see
  // HubProc).
  g_hub->captionRestored = false;
  bool program = IsProgramPage(page);
  // In compact mode all page controls stay hidden. The texts below are still set, so
  // PlaceWindow(false) can show the page complete.
  if (!g_hub->compact) {
    ShowControls(g_hub->mainControls, page == kMainPage);
    ShowControls(g_hub->optionControls, page == kOptionsPage);
    ShowControls(g_hub->programControls, program);
  }
  // The highlight is cleared at every page change.
  ShowHighlight(-1);
  SetStatus(1, "");
  if (page == kMainPage) {
    SetWindowTextA(g_hub->window, Lang("171").c_str());
  } else if (program) {
    const ProgramTexts& texts = kProgramTexts[page - 1];
    SetWindowTextA(g_hub->window, Lang(texts.caption).c_str());
    SetDlgItemTextA(g_hub->window, IDC_PAGE_TITLE, Lang(texts.title).c_str());
    SetDlgItemTextA(g_hub->window, IDC_PAGE_TEXT, Lang(texts.description).c_str());
    SetDlgItemTextA(g_hub->window, IDC_PAGE_NOTE, Lang("181").c_str());
    // The program index is page − 1.
    SetPageButtonIcons(page - 1);
  } else {
    SetWindowTextA(g_hub->window, Lang("170").c_str());
  }
  InvalidateRect(g_hub->window, nullptr, TRUE);
}

void CreateProgramColumn() {
  SetButtonExOwner(g_hub->window);
  SetButtonExDefaultFont(g_hub->fonts.bold());
  for (int i = 0; i < 6; ++i) {
    // There are six buttons: five programs, then Options at i = 5. Options uses key 172, the hub's
    // own icon and tooltip key 98.
    int id = i < 5 ? kProgramButtonIds[i] : IDC_HUB_OPTIONS;
    std::string text = Lang(i < 5 ? kProgramTexts[i].title : 172);
    // y = 8 + 76 i with a height of 66 leaves 10 px gaps. The Options button at i = 5 covers
    // 388..454.
    HWND button = CreateButtonEx(text.c_str(), WS_VISIBLE | BXS_ICON | BXS_FLAT | WS_CLIPSIBLINGS, 10, 8 + i * 76,
                                 205, 66, id);
    HICON icon = LoadIconSized(i < 5 ? IDI_PROGRAM_BASE + i : IDI_OMBRELL, 48);
    if (button && icon) SetButtonIcon(button, icon);
    if (button) SetButtonTip(button, Lang(i < 5 ? kProgramTexts[i].description : 98).c_str());
    // SubclassHover returns at once for a null button.
    SubclassHover(button);
  }
}

void CreatePages() {
  // Main page: the banner and the system facts.
  g_hub->mainControls.push_back(Picture(IDB_MAIN_BANNER, kPaneX, 8, IDC_MAIN_BANNER));
  // If the list cannot be created, it is not added to mainControls and g_hub->list stays null,
  // which RefreshSystemList accepts.
  g_hub->list = CreateSystemList(g_hub->window, g_hub->instance, IDC_SYSTEM_LIST, kPaneX, 106, kPaneWidth, 350);
  if (g_hub->list) {
    SendMessageA(g_hub->list, WM_SETFONT, reinterpret_cast<WPARAM>(g_hub->fonts.normal()), FALSE);
    g_hub->mainControls.push_back(g_hub->list);
  }

  // Program pages: title, description, five page buttons and the note.
  HWND title = Child("STATIC", "", SS_LEFT | SS_NOPREFIX, kPaneX, 14, kPaneWidth, 26, IDC_PAGE_TITLE);
  SendMessageA(title, WM_SETFONT, reinterpret_cast<WPARAM>(g_hub->titleFont.get()), FALSE);
  g_hub->programControls.push_back(title);
  HWND text = Child("STATIC", "", SS_LEFT | SS_NOPREFIX, kPaneX, 46, kPaneWidth, 48, IDC_PAGE_TEXT);
  g_hub->programControls.push_back(text);
  // The highlight frame lies under the page buttons and never paints over them.
  HWND frame = Picture(IDB_PAGE_FRAME, kPaneX, 110, IDC_PAGE_FRAME);
  // WS_CLIPSIBLINGS is added after creation because Picture builds the control through Child with
  // its own styles.
  SetWindowLongPtrA(frame, GWL_STYLE, GetWindowLongPtrA(frame, GWL_STYLE) | WS_CLIPSIBLINGS);
  SetButtonExDefaultFont(g_hub->fonts.bold());
  for (int j = 0; j < kPageButtons; ++j) {
    // The buttons are created without WS_VISIBLE and are labelled 1..5. ShowPage shows them with
    // the other program controls.
    HWND button = CreateButtonEx(std::to_string(j + 1).c_str(), BXS_ICON | BXS_IMAGETOP | BXS_FLAT | WS_CLIPSIBLINGS,
                                 kPaneX + 5 + j * 115, 115, 80, 87, IDC_PAGE_BUTTON1 + j);
    SendMessageA(button, BXM_SETBKCOLOR, 0, kPane);
    g_hub->pageButtons[j] = button;
    g_hub->programControls.push_back(button);
    SubclassHover(button);
  }
  HWND note = Child("STATIC", "", SS_LEFT | SS_NOPREFIX, kPaneX, 226, kPaneWidth, 120, IDC_PAGE_NOTE,
                    WS_EX_STATICEDGE);
  g_hub->programControls.push_back(note);

}

bool LaunchCommand(int id) {
  for (int i = 0; i < 5; ++i)
    if (id == kProgramButtonIds[i]) {
      Launch(i, nullptr);
      return true;
    }
  // Page-button ids are claimed even off a program page. They return true without a launch, so no
  // later handler acts on them.
  if (id >= IDC_PAGE_BUTTON1 && id < IDC_PAGE_BUTTON1 + kPageButtons) {
    if (IsProgramPage(g_hub->page)) {
      const hub::SuiteProgram* program = hub::ProgramAt(g_hub->page - 1);
      // Page button j passes the program's j-th page entry as the argument; column buttons pass
      // none.
      Launch(g_hub->page - 1, program->pages[id - IDC_PAGE_BUTTON1]);
    }
    return true;
  }
  return false;
}

}  // namespace hubapp
