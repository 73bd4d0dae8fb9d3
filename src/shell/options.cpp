/*
 * Runs the Options menu. Each command flips a setting, keeps its menu check mark in step and
 * applies it to the window or the system. The tip dialog shows a page's tip and can switch off
 * that page's entry in "ADVICES". Protection uses two dialogs: NewPasswordDialogProc stores a
 * password and turns "Protect" on, and PromptDialogProc checks an entry against it. The password
 * is stored with each character XOR 1 and quoted where the profile functions would otherwise
 * change it. The remaining helpers apply the on-top, screen-saver, snapping, font and transparency
 * settings to the main window.
 */
#include "shell/options.h"

#include <string>

#include "shell/commands.h"
#include "shell/language.h"
#include "shell/menus.h"
#include "shell/msgbox.h"
#include "shell/options_res.h"
#include "shell/pagehost.h"
#include "shell/pagehost_frame.h"
#include "shell/settings.h"

namespace {

constexpr int kPasswordSize = 261;  // 260 characters and the terminator

// Page tips, by page index (Main Info has none).
constexpr const char* kTipCaptionKeys[kPageCount] = {nullptr, "1268", "1269", "1270", "1271", "1272"};
constexpr const char* kTipTextKeys[kPageCount] = {nullptr, "1273", "1274", "1275", "1276", "1277"};
// Help contexts by page, opened by the tip's Help button; index 0 is never read because
// ValidTipPage rejects the Main Info page.
constexpr int kTipHelpContexts[kPageCount] = {0, 7, 10, 12, 16, 17};
// The "ADVICES" entry of page p is kAdviceEntries[p - 1], so pages 1 to 5 map to "1" to "5".
constexpr const char* kAdviceEntries[] = {"1", "2", "3", "4", "5"};

UiFonts g_uiFonts;     // kelvane's UI fonts, alive until the next start or exit
RECT g_lastSnap{};     // the rectangle of the previous snapping call

// Every page-indexed array lookup in the tip dialog is guarded by this check.
bool ValidTipPage(int page) { return page > kMainInfoPage && page < kPageCount; }

// Check mark of an option item in the main window's menu bar.
void CheckOptionItem(int command, bool checked) {
  if (HMENU menu = GetMenu(Host().window))
    CheckMenuItem(menu, command, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

// Writes "Protect" and keeps the menu's check mark in step with it.
void SetProtection(bool on) {
  CheckOptionItem(IDM_PROTECT, on);
  WriteOption("Protect", on ? 1 : 0);
}

// At most kPasswordSize - 1 characters are read; the password boxes are limited to the same
// length, so nothing typed is cut off.
std::string DialogText(HWND dialog, int id) {
  char text[kPasswordSize] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// ---- password storage: every character XOR 1 -----------------------------------

std::string FlipBits(std::string text) {
  // XOR 1 flips only the lowest bit, so applying it twice restores the text: 'a' (0x61) becomes
  // '`' (0x60) and back.
  for (char& c : text) c = static_cast<char>(c ^ 1);
  return text;
}

// Read back through the same FlipBits, so the stored value comes out as the typed password.
std::string StoredPassword() {
  char stored[kPasswordSize] = {};
  GetPrivateProfileStringA("OPTIONS", "Password", "", stored, sizeof stored, SettingsFile());
  return FlipBits(stored);
}

void StorePassword(const std::string& password) {
  std::string value = FlipBits(password);
  // The profile functions drop spaces around a value and one pair of quotes
  // enclosing it: a password that turns into such a value ('!' becomes a space,
  // '#' a quote) is written inside quotes so that it reads back unchanged.
  bool edgeSpace = !value.empty() && (value.front() == ' ' || value.back() == ' ');
  // Example: "#x#" flips to "\"y\"", which starts and ends with the same quote and so gets a
  // second pair of quotes.
  bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
  if (edgeSpace || quoted) value = "\"" + value + "\"";
  WriteOptionText("Password", value.c_str());
}

// ---- page tip ---------------------------------------------------------------------

INT_PTR CALLBACK TipDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      int page = static_cast<int>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, page);
      SetDlgItemTextA(dialog, IDC_TIP_SHOWAGAIN, LangText("1278"));
      CheckDlgButton(dialog, IDC_TIP_SHOWAGAIN, BST_CHECKED);
      SetDlgItemTextA(dialog, IDC_TIP_HELP, LangText("1279"));
      if (ValidTipPage(page)) {
        SetWindowTextA(dialog, LangText(kTipCaptionKeys[page]));
        // The icon is loaded with LR_SHARED, so the dialog does not destroy it.
        HANDLE icon = LoadImageA(Host().instance, MAKEINTRESOURCEA(PageInfoOf(page).iconId), IMAGE_ICON, 48, 48, LR_SHARED);
        SendDlgItemMessageA(dialog, IDC_TIP_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
        SetDlgItemTextA(dialog, IDC_TIP_TEXT, LangText(kTipTextKeys[page]));
      }
      SetFocus(GetDlgItem(dialog, IDOK));
      return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      int page = static_cast<int>(GetWindowLongPtrA(dialog, DWLP_USER));
      // Help opens the page's help context and then falls into the OK path, so the "show again"
      // box is honoured there too.
      if (id == IDC_TIP_HELP && ValidTipPage(page)) OpenHelpContext(kTipHelpContexts[page]);
      if (id == IDOK || id == IDC_TIP_HELP) {
        // Only an unchecked box writes "0" for the page; Cancel closes without writing anything.
        if (ValidTipPage(page) && IsDlgButtonChecked(dialog, IDC_TIP_SHOWAGAIN) != BST_CHECKED)
          WriteSetting("ADVICES", kAdviceEntries[page - 1], "0");
        EndDialog(dialog, id);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

// ---- password dialogs ---------------------------------------------------------------

INT_PTR CALLBACK PromptDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowTextA(dialog, LangText("1363"));
      SetDlgItemTextA(dialog, IDC_PROMPT_LABEL, LangText("1357"));
      SetDlgItemTextA(dialog, IDC_PROMPT_KEEP, LangText("1358"));
      CheckDlgButton(dialog, IDC_PROMPT_KEEP, BST_CHECKED);
      // Caps the entry at the length DialogText can read back.
      SendDlgItemMessageA(dialog, IDC_PROMPT_ENTRY, EM_LIMITTEXT, kPasswordSize - 1, 0);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          std::string entry = DialogText(dialog, IDC_PROMPT_ENTRY);
          // The comparison ignores case, so "Secret" matches a stored "secret"; kServiceCode is
          // accepted as well.
          if (lstrcmpiA(entry.c_str(), StoredPassword().c_str()) == 0 || lstrcmpiA(entry.c_str(), kServiceCode) == 0) {
            // A correct entry with "keep" unchecked also turns protection off. A wrong entry keeps
            // the dialog open with a new caption and an empty box.
            if (IsDlgButtonChecked(dialog, IDC_PROMPT_KEEP) != BST_CHECKED) {
              SetProtection(false);
            }
            EndDialog(dialog, IDOK);
          } else {
            SetWindowTextA(dialog, LangText("1359"));
            SetDlgItemTextA(dialog, IDC_PROMPT_ENTRY, "");
            SetFocus(GetDlgItem(dialog, IDC_PROMPT_ENTRY));
          }
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

INT_PTR CALLBACK NewPasswordDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowTextA(dialog, LangText("1364"));
      SetDlgItemTextA(dialog, IDC_NEWPASS_LABEL1, LangText("1360"));
      SetDlgItemTextA(dialog, IDC_NEWPASS_LABEL2, LangText("1361"));
      SetDlgItemTextA(dialog, IDCANCEL, LangText("161"));
      SendDlgItemMessageA(dialog, IDC_NEWPASS_ENTRY1, EM_LIMITTEXT, kPasswordSize - 1, 0);
      SendDlgItemMessageA(dialog, IDC_NEWPASS_ENTRY2, EM_LIMITTEXT, kPasswordSize - 1, 0);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          std::string first = DialogText(dialog, IDC_NEWPASS_ENTRY1);
          std::string second = DialogText(dialog, IDC_NEWPASS_ENTRY2);
          // The two entries are compared with case, unlike the prompt: "abc" and "ABC" are refused
          // here. An empty entry is refused too, so protection is never switched on without a
          // password.
          if (first.empty() || first != second) {
            SetDlgItemTextA(dialog, IDC_NEWPASS_ENTRY1, "");
            SetDlgItemTextA(dialog, IDC_NEWPASS_ENTRY2, "");
            SetWindowTextA(dialog, LangText("1362"));
            SetFocus(GetDlgItem(dialog, IDC_NEWPASS_ENTRY1));
            return TRUE;
          }
          // The password is stored before protection is switched on.
          StorePassword(first);
          SetProtection(true);
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

// ---- commands -------------------------------------------------------------------------

void WriteAllAdvices(bool on) {
  // Makes every page tip follow the global "Advices" switch.
  for (const char* key : kAdviceEntries) WriteSetting("ADVICES", key, on ? "1" : "0");
}

void ToggleClearFont() {
  // A missing key means on (the font rule's default), while the toggle counts a
  // missing key as off: write the default first so the first click turns it off.
  if (ReadOption("ClearFont", -1) == -1) WriteOption("ClearFont", 1);
  ToggleOption("ClearFont", IDM_CLEARFONT);
  ShowMessage("1519", "1494", MB_OK | MB_ICONWARNING);
}

// Turning protection off asks for nothing here. Turning it on goes through SetPassword, which
// writes "Protect" only when OK succeeds, so Cancel leaves it off.
void ToggleProtection() {
  if (ReadOption("Protect", 0) != 0) {
    SetProtection(false);
  } else {
    SetPassword();
  }
}

}  // namespace

// Transparency is read from "Transparent" in OPTIONS, with 95 as the default both at start and in
// the dialog; the caption comes from LangText("1518").
TransparencyDialogConfig KelvaneTransparencyConfig() {
  TransparencyDialogConfig config;
  config.instance = Host().instance;
  config.templateName = "IDD_TRANSPARENT";
  config.target = Host().window;
  config.settingsFile = SettingsFile();
  config.section = "OPTIONS";
  config.key = "Transparent";
  config.startDefault = 95;
  config.dialogDefault = 95;
  config.captionKey = "1518";
  config.trackBarId = IDC_OPACITY_TRACK;
  config.progressBarId = IDC_OPACITY_PROGRESS;
  config.lookup = LangText;
  return config;
}

INT_PTR TransparencyDialog() {
  TransparencyDialogConfig config = KelvaneTransparencyConfig();
  return TransparencyDialog(Host().window, config);
}

// The edit host takes its font handles from g_uiFonts, which lives at namespace scope so the fonts
// stay alive while they are in use.
void CreateUiFonts() {
  FontRuleConfig rule;
  rule.settingsFile = SettingsFile();
  g_uiFonts = MakeUiFonts(Host().statusBar, rule);
  EditHost().font = g_uiFonts.normal();
  EditHost().boldFont = g_uiFonts.bold();
}

void ApplyOnTop() {
  // SWP_NOMOVE, SWP_NOSIZE and SWP_NOACTIVATE change only the Z-order band, leaving position, size
  // and focus as they were.
  SetWindowPos(Host().window, ReadOption("Ontop", 0) != 0 ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void ApplyScreenSaver() {
  // A nonzero "Nosaver" switches the system screen saver off; SPIF_SENDCHANGE broadcasts the
  // change to other programs.
  BOOL active = ReadOption("Nosaver", 0) != 0 ? FALSE : TRUE;
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, static_cast<UINT>(active), nullptr, SPIF_SENDCHANGE);
}

// Returns 0 and leaves the rectangle untouched when there is none or the work area cannot be read.
// Otherwise it snaps the rectangle, remembers it for the next call and returns 1.
LRESULT SnapToEdges(RECT* proposed) {
  RECT workArea{};
  if (!proposed || !SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0)) return 0;
  *proposed = SnapRect(workArea, g_lastSnap, *proposed);
  g_lastSnap = *proposed;
  return 1;
}

void ShowTip(int page) {
  DialogBoxParamA(Host().instance, "DLGADVICE", Host().window, TipDialogProc, page);
}

// True only when the prompt ended with IDOK, which PromptDialogProc sends only after a correct
// entry.
bool PasswordPrompt() {
  return DialogBoxParamA(Host().instance, "PASSWORD", Host().window, PromptDialogProc, 0) == IDOK;
}

bool SetPassword() {
  return DialogBoxParamA(Host().instance, "PASSWORD_1", Host().window, NewPasswordDialogProc, 0) == IDOK;
}

// Returns false for ids it does not handle, so the caller can try other handlers. Each toggle is
// written before the apply step reads the option back, which is why ApplyOnTop, ApplyScreenSaver
// and WriteAllAdvices come after ToggleOption.
bool HandleOptionCommand(int id) {
  switch (id) {
    case IDM_ONTOP:
      ToggleOption("Ontop", id);
      ApplyOnTop();
      return true;
    case IDM_MAGNET:
      ToggleOption("Magnet", id);
      return true;
    case IDM_NOSAVER:
      ToggleOption("Nosaver", id);
      ApplyScreenSaver();
      return true;
    case IDM_ADVICES:
      ToggleOption("Advices", id);
      WriteAllAdvices(ReadOption("Advices", 0) != 0);
      return true;
    case IDM_POSITION:
      ToggleOption("Position", id);
      return true;
    case IDM_SIZE:
      ToggleOption("Size", id);
      return true;
    case IDM_CLEARFONT:
      ToggleClearFont();
      return true;
    case IDM_PROTECT:
      ToggleProtection();
      return true;
    case IDM_TRANSPARENCY:
      TransparencyDialog();
      return true;
  }
  return false;
}
