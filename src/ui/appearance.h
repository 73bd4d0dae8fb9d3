#pragma once
// Window behaviours shared by the suite's programs: whole-window opacity with
// its dialog, and the rule that picks the UI fonts. Nothing here touches one
// program's globals: each caller passes its own window, settings file, section,
// keys, control ids and language lookup, so every program can link these.
#include <windows.h>

#include <string>

// A program's language lookup: the text of a decimal key ("" when missing).
using TextLookup = const char* (*)(const char* key);

// Sets the opacity of `window` in per cent through "SetLayeredWindowAttributes",
// looked up in USER32.DLL at run time. 100 (or more) leaves the window as it is;
// 0 (or less) removes the layered style; any other value makes the window
// layered with alpha percent * 255 / 100 and redraws it with frame and children.
// Returns 0 when the system has no layered windows, else 1.
int ApplyTransparency(HWND window, int percent);

// Where a program keeps its opacity and how its transparency dialog looks.
struct TransparencyDialogConfig {
  HINSTANCE instance = nullptr;       // module holding the dialog template
  const char* templateName = "IDD_TRANSPARENT";
  HWND target = nullptr;              // the window whose opacity changes
  const char* settingsFile = nullptr;
  const char* section = "OPTIONS";
  const char* key = "Transparent";
  int startDefault = 95;              // missing key, at program start
  int dialogDefault = 95;             // missing key, in the dialog and on Cancel
  const char* captionKey = nullptr;   // caption text, formatted with the opacity
  int trackBarId = 0;
  int progressBarId = 0;
  TextLookup lookup = nullptr;
};

// Reads the stored opacity of `config` (missing: `defaultValue`). A value of
// 1 to 29 (only written by hand: the dialog stops at 30) is raised to 30, so a
// typing slip cannot make the window invisible; 0 stays "no transparency".
int StoredOpacity(const TransparencyDialogConfig& config, int defaultValue);
// Applies the stored opacity with the start-up default to the config's target.
int ApplyStoredTransparency(const TransparencyDialogConfig& config);

// The modal transparency dialog owned by `owner`: a track bar and a progress
// bar from 30 to 100 follow the opacity, which is applied to the target while
// the thumb moves. OK stores the track bar's position; Cancel applies the
// stored value again. Returns IDOK or IDCANCEL (-1 when the dialog failed).
INT_PTR TransparencyDialog(HWND owner, const TransparencyDialogConfig& config);

// The normal (weight 400) and bold (weight 700) UI fonts of a program, deleted
// with the object.
class UiFonts {
public:
  UiFonts() = default;
  UiFonts(HFONT normal, HFONT bold) : normal_(normal), bold_(bold) {}
  ~UiFonts() { Reset(); }
  UiFonts(UiFonts&& other) noexcept : normal_(other.normal_), bold_(other.bold_) {
    other.normal_ = other.bold_ = nullptr;
  }
  UiFonts& operator=(UiFonts&& other) noexcept;
  UiFonts(const UiFonts&) = delete;
  UiFonts& operator=(const UiFonts&) = delete;

  HFONT normal() const { return normal_; }
  HFONT bold() const { return bold_; }
  void Reset();

private:
  HFONT normal_ = nullptr;
  HFONT bold_ = nullptr;
};

// The snapping rule while a window is dragged ("Magnet"), over a work area: a
// proposed rectangle within 20 pixels of the top (left) edge and moving up
// (left) of `previous` is moved to 0; one within 20 pixels of the work area's
// bottom (right) edge and moving down (right) is moved onto that edge. The
// size stays.
RECT SnapRect(const RECT& workArea, const RECT& previous, const RECT& proposed);

// Where a program keeps its font switch.
struct FontRuleConfig {
  const char* settingsFile = nullptr;
  const char* section = "OPTIONS";
  const char* key = "ClearFont";
  int defaultValue = 1;
};

// The font rule. With ClearType on: the face and height of `measured`'s font
// (the height of the 52 letters A-Z a-z drawn in it), ClearType quality. With
// it off: "MS Sans Serif" in default quality, of that same height (at least 6).
UiFonts MakeUiFonts(HWND measured, bool clearType);
// The same, with the switch read from the settings file.
UiFonts MakeUiFonts(HWND measured, const FontRuleConfig& config);
