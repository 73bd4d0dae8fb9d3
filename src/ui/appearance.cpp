/*
 * Gives the suite's programs whole-window opacity through layered windows, a modal dialog that
 * previews and stores it, a pair of UI fonts and the drag-snapping rule, each driven by a config
 * the caller passes. The dialog finds its config through DWLP_USER from WM_INITDIALOG on, so the
 * config must outlive the modal DialogBoxParamA call. Track bar moves apply the opacity live, OK
 * writes it and Cancel reapplies the stored value. Every opacity read here goes through
 * StoredOpacity, and the fonts are measured from a window's font and owned by UiFonts.
 */
#include "ui/appearance.h"

#include <commctrl.h>

#include "ui/apilookup.h"
#include "ui/format.h"
#include "ui/settings_file.h"
#include "ui/win32_handles.h"

namespace {

// The dialog's range in per cent; stored values above 0 but below the minimum are raised to it.
constexpr int kMinOpacity = 30;
constexpr int kMaxOpacity = 100;

using SetLayeredAttributesFn = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);

template <class Fn>
Fn User32Function(const char* name) {
  return win::LookupApi<Fn>("USER32.DLL", name);
}

// Language text for `key`, or "" when there is no lookup, no key or no entry, so callers can
// format it without a null check.
const char* Text(const TransparencyDialogConfig& config, const char* key) {
  if (!config.lookup || !key) return "";
  const char* text = config.lookup(key);
  return text ? text : "";
}

HFONT NewFont(int height, int weight, DWORD quality, const char* face) {
  return CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH | FF_DONTCARE, face);
}

// ---- transparency dialog --------------------------------------------------------

const TransparencyDialogConfig* ConfigOf(HWND dialog) {
  return reinterpret_cast<const TransparencyDialogConfig*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

void ShowOpacity(HWND dialog, const TransparencyDialogConfig& config, int value) {
  SetWindowTextA(dialog, FormatText(Text(config, config.captionKey), {value}).c_str());
  SendDlgItemMessageA(dialog, config.progressBarId, PBM_SETPOS, static_cast<WPARAM>(value), 0);
}

void InitOpacityDialog(HWND dialog, const TransparencyDialogConfig& config) {
  // The dialog starts at the stored value (dialogDefault when missing), which is also what Cancel
  // goes back to.
  int value = StoredOpacity(config, config.dialogDefault);
  HWND track = GetDlgItem(dialog, config.trackBarId);
  SendMessageA(track, TBM_SETRANGE, TRUE, MAKELPARAM(kMinOpacity, kMaxOpacity));
  // One position per page move, a tick every 10 per cent.
  SendMessageA(track, TBM_SETPAGESIZE, 0, 1);
  SendMessageA(track, TBM_SETTICFREQ, 10, 0);
  SendMessageA(track, TBM_SETPOS, TRUE, value);
  HWND progress = GetDlgItem(dialog, config.progressBarId);
  SendMessageA(progress, PBM_SETRANGE, 0, MAKELPARAM(kMinOpacity, kMaxOpacity));
  SendMessageA(progress, PBM_SETSTEP, 1, 0);
  ShowOpacity(dialog, config, value);
}

int TrackPosition(HWND dialog, const TransparencyDialogConfig& config) {
  return static_cast<int>(SendDlgItemMessageA(dialog, config.trackBarId, TBM_GETPOS, 0, 0));
}

INT_PTR CALLBACK OpacityDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    // lParam is the config pointer from DialogBoxParamA; keeping it in DWLP_USER lets every later
    // message reach it.
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    InitOpacityDialog(dialog, *ConfigOf(dialog));
    return TRUE;
  }
  const TransparencyDialogConfig* config = ConfigOf(dialog);
  // Messages sent before WM_INITDIALOG find no config and get the default dialog handling.
  if (!config) return FALSE;
  switch (msg) {
    case WM_HSCROLL:
    case WM_VSCROLL: {
      // The opacity follows the thumb while it is dragged and when a move ends
      // (keyboard and page moves end with TB_ENDTRACK too).
      int code = LOWORD(wParam);
      // Intermediate codes such as line and page steps are skipped; their TB_ENDTRACK applies the
      // final position once.
      if (code != TB_THUMBTRACK && code != TB_ENDTRACK) return FALSE;
      int value = TrackPosition(dialog, *config);
      ApplyTransparency(config->target, value);
      ShowOpacity(dialog, *config, value);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        // The opacity was already applied while dragging; OK only stores the track position as
        // decimal text, such as "75".
        case IDOK:
          // Through the settings section: a failed write is told like any other.
          SettingsSection(config->settingsFile, config->section)
              .WriteText(config->key, std::to_string(TrackPosition(dialog, *config)).c_str());
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          // Cancel undoes the live preview by applying the stored value again, with the dialog
          // default when nothing is stored.
          ApplyTransparency(config->target, StoredOpacity(*config, config->dialogDefault));
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

int ApplyTransparency(HWND window, int percent) {
  if (percent >= kMaxOpacity) return 1;
  auto setLayeredAttributes = User32Function<SetLayeredAttributesFn>("SetLayeredWindowAttributes");
  if (!setLayeredAttributes) return 0;
  LONG_PTR exStyle = GetWindowLongPtrA(window, GWL_EXSTYLE);
  // 0 or below turns the layered style off, so the window is drawn without alpha.
  if (percent <= 0) {
    SetWindowLongPtrA(window, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
  } else {
    SetWindowLongPtrA(window, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    // Example: 95 per cent gives 95 * 255 / 100 = 242 (integer division); 30 gives 76.
    setLayeredAttributes(window, 0, static_cast<BYTE>(percent * 255 / 100), LWA_ALPHA);
  }
  RedrawWindow(window, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
  return 1;
}

int StoredOpacity(const TransparencyDialogConfig& config, int defaultValue) {
  int value = static_cast<int>(GetPrivateProfileIntA(config.section, config.key, defaultValue, config.settingsFile));
  // Example: a stored 12 comes back as 30; everything else, 0 included, is returned as read.
  return value > 0 && value < kMinOpacity ? kMinOpacity : value;
}

int ApplyStoredTransparency(const TransparencyDialogConfig& config) {
  return ApplyTransparency(config.target, StoredOpacity(config, config.startDefault));
}

INT_PTR TransparencyDialog(HWND owner, const TransparencyDialogConfig& config) {
  return DialogBoxParamA(config.instance, config.templateName, owner, OpacityDialogProc,
                         reinterpret_cast<LPARAM>(&config));
}

// ---- UI fonts ----------------------------------------------------------------------

UiFonts& UiFonts::operator=(UiFonts&& other) noexcept {
  // Self-move guard: without it Reset would delete the very fonts about to be taken over.
  if (this != &other) {
    // This object's own fonts are deleted first; the source is emptied so its destructor deletes
    // nothing.
    Reset();
    normal_ = other.normal_;
    bold_ = other.bold_;
    other.normal_ = other.bold_ = nullptr;
  }
  return *this;
}

void UiFonts::Reset() {
  if (normal_) DeleteObject(normal_);
  if (bold_) DeleteObject(bold_);
  normal_ = bold_ = nullptr;
}

UiFonts MakeUiFonts(HWND measured, bool clearType) {

  // The measured window's font, else the stock GUI font when there is no window or it reports
  // none.
  HFONT font = measured ? reinterpret_cast<HFONT>(SendMessageA(measured, WM_GETFONT, 0, 0)) : nullptr;
  if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE size{};
  char face[LF_FACESIZE] = {};
  {
    // The block ends before the fonts are made: the Selection is destroyed first, putting the old
    // font back, then the DC is released.
    win::WindowDc dc(measured);
    win::Selection selected(dc.get(), dc ? font : nullptr);
    if (dc) {
      // Only size.cy is used, as the height of both new fonts; without a DC it stays 0 and the
      // face stays empty.
      GetTextExtentPoint32A(dc.get(), kLetters, static_cast<int>(sizeof kLetters - 1), &size);
      GetTextFaceA(dc.get(), LF_FACESIZE, face);
    }
  }
  // Without ClearType: the small fixed face in default quality, but never
  // smaller than the ClearType font would be (a height of 6 is unreadable
  // where that face is drawn from a scalable substitute).
  if (!clearType) {
    // Example: a measured height of 4 becomes 6; 13 stays 13.
    int height = size.cy > 6 ? size.cy : 6;
    return UiFonts(NewFont(height, FW_NORMAL, DEFAULT_QUALITY, "MS Sans Serif"),
                   NewFont(height, FW_BOLD, DEFAULT_QUALITY, "MS Sans Serif"));
  }
  return UiFonts(NewFont(size.cy, FW_NORMAL, CLEARTYPE_QUALITY, face),
                 NewFont(size.cy, FW_BOLD, CLEARTYPE_QUALITY, face));
}

UiFonts MakeUiFonts(HWND measured, const FontRuleConfig& config) {
  // Any non-zero value turns ClearType on; a missing key gives config.defaultValue.
  bool clearType = GetPrivateProfileIntA(config.section, config.key, config.defaultValue, config.settingsFile) != 0;
  return MakeUiFonts(measured, clearType);
}

// Each axis snaps at most once, top before bottom and left before right, and only when the
// proposed edge moved towards that side compared with `previous`.
RECT SnapRect(const RECT& workArea, const RECT& previous, const RECT& proposed) {
  constexpr int kSnapDistance = 20;
  RECT r = proposed;
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  // Example: proposed top 12, height 100, previous top 30: 12 < 20 and 12 < 30, so the result is
  // top 0, bottom 100. Top and left snap to 0, not to the work area's own top or left.
  if (r.top < kSnapDistance && r.top < previous.top) {
    r.top = 0;
    r.bottom = height;
  } else if (r.bottom > workArea.bottom - kSnapDistance && r.bottom > previous.bottom) {
    r.bottom = workArea.bottom;
    r.top = workArea.bottom - height;
  }
  if (r.left < kSnapDistance && r.left < previous.left) {
    r.left = 0;
    r.right = width;
  } else if (r.right > workArea.right - kSnapDistance && r.right > previous.right) {
    r.right = workArea.right;
    r.left = workArea.right - width;
  }
  return r;
}
