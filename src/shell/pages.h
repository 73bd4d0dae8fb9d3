#pragma once
// The page contract of the main window: six pages whose controls are all direct
// children of the main window. Each page is built once at start, shown and
// hidden on switching, laid out again on every resize, and receives the
// commands and notifications of the controls it owns.
#include <windows.h>
#include <commctrl.h>

inline constexpr int kPageCount = 6;

enum PageIndex : int {
  kMainInfoPage = 0,
  kCleanUninstallerPage = 1,
  kScanFilesPage = 2,
  kScanRegistryPage = 3,
  kStartUpPage = 4,
  kTweakUiPage = 5,
};

// Fixed facts of a page.
struct PageInfo {
  int buttonId;            // page button (0 for Main Info)
  const char* buttonText;  // page button label
  int iconId;              // 48x48 page icon resource
  const char* title;       // English title shown in Main Info's hint box
  const char* captionKey;  // window caption while the page is current (null: product caption)
  const char* statusKey;   // status part 0 when the page is entered
  const char* tipKey;      // "ADVICES" key of the page's tip (null: none)
  const char* hintKey;     // hint text written when the cursor is over the page button
};

// What a page supplies. Every member may be null except build.
struct PageOps {
  void (*build)();                                   // create the controls, hidden (Main Info: shown)
  void (*showHide)(bool show);                       // null: show or hide every registered control
  bool (*command)(int id, int code, HWND control);   // true when the id was the page's
  bool (*notify)(NMHDR* header, LRESULT* result);    // true when handled
  void (*enter)();                                   // page-specific work when the page is entered
};

const PageInfo& PageInfoOf(int page);
PageOps& PageOpsOf(int page);

// Registers a control (by id) as belonging to `page`: the default show/hide
// operation shows or hides it, and commands and notifications are routed by it.
void AddPageControl(int page, int id);
// The page that owns control `id`, or -1.
int PageOfControl(int id);
// Shows or hides the page through its show/hide operation.
void ShowPage(int page, bool show);

// Layout rule of a control: base rectangle for a window 160 pixels narrower and
// 94 pixels lower than the default size, and the share of dx/dy added to each.
enum class Share : unsigned char { None, Half, Full, Third };
struct LayoutRule {
  int x, y, width, height;
  Share x_dx = Share::None, y_dy = Share::None, width_dx = Share::None, height_dy = Share::None;
};
// Adds or replaces the rule of control `id` and places the control by it.
void AddLayout(int id, const LayoutRule& rule);
void RemoveLayout(int id);
// Places every control that has a rule, for the current dx and dy.
void LayoutControls();
int ApplyShare(int delta, Share share);
