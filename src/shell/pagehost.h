#pragma once
// The page host of kelvane's main window: what a page needs from the window
// and what it supplies. Every control of every page is a direct child of the
// main window with a program-wide unique id. Each page is built once,
// shown and hidden on switching, laid out again on every resize, and receives
// the commands and notifications of the controls it owns. Pages reach the main
// window only through this header; the shell names no page: the program's page
// table (its composition root) hands the pages to StartKelvane. The page shown
// at start is built with the window; the others when they are first needed
// (EnsurePageBuilt): each control is a round trip to the window server.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/buttonex.h"

inline constexpr int kPageCount = 6;

// Position of a page in the page table (also the page number of the command
// line, the page buttons and Alt+0 to Alt+5).
enum PageIndex : int {
  kMainInfoPage = 0,
  kCleanUninstallerPage = 1,
  kScanFilesPage = 2,
  kScanRegistryPage = 3,
  kStartUpPage = 4,
  kTweakUiPage = 5,
};

// The right-click menu of one list of a page: its items, an optional refresh
// item (language key "1255") and the name down its banner.
struct ListMenuItem {
  const char* key;  // language key; null: separator
  int command;
};
struct ListMenu {
  int listId;
  std::vector<ListMenuItem> items;
  int refreshCommand;  // command of the "1255" item; 0: none
  const char* banner;
};

// Fixed facts of a page.
struct PageInfo {
  int buttonId;            // page button (0 for the first page, which has none)
  const char* buttonText;  // page button label
  int iconId;              // 48x48 page icon resource
  const char* title;       // English title shown in the first page's hint box
  const char* captionKey;  // window caption while the page is current (null: product caption)
  const char* statusKey;   // status part 0 when the page is entered
  const char* tipKey;      // "ADVICES" key of the page's tip (null: none)
  const char* hintKey;     // hint text written when the cursor is over the page button
  std::vector<ListMenu> listMenus;
};

// What a page supplies. Every member may be null except build.
struct PageOps {
  void (*build)();                                   // create the controls, hidden (first page: shown)
  void (*showHide)(bool show);                       // null: the host shows the controls by tab and rule
  bool (*command)(int id, int code, HWND control);   // true when the id was the page's
  bool (*notify)(NMHDR* header, LRESULT* result);    // true when handled
  void (*enter)();                                   // page-specific work when the page is entered
  void (*tick)(bool current);                        // the one-second timer, for every page
  void (*pageButtonHover)(int page);                 // the cursor is over page `page`'s button
  void (*mouseMove)();                               // the cursor moves over the window (current page only)
  std::string (*selectedRegistryEntry)();            // root-prefixed key of the selected row ("" none)
  // Fills what the page shows from the system and the settings (lists from the
  // registry, files, processes, services; settings read into controls). Kept off
  // the start path: the host calls it once, through EnsurePageFilled.
  void (*fill)();
  // The user chose tab `tab` of the page's tab strip (AddTabStrip); the host
  // has shown its controls already.
  void (*tabChanged)(int tab);
  // The page is about to be hidden (another page is chosen, or the window
  // closes while it is shown).
  void (*leave)();
};

struct Page {
  PageInfo info;
  PageOps ops;
};
// Exactly kPageCount pages, in page order.
using PageTable = std::vector<Page>;

// What the main window lends its pages. The page host keeps this record: the
// main window fills it as it starts, switches pages and is resized, the
// options set the fonts (shell/pagehost_frame.h); everything else reads it.
struct HostInfo {
  HINSTANCE instance = nullptr;
  HWND window = nullptr;
  HWND statusBar = nullptr;
  HFONT font = nullptr;      // normal UI font
  HFONT boldFont = nullptr;  // bold UI font
  int currentPage = 0;
  int dx = 160;              // layout deltas (see LayoutRule)
  int dy = 94;
};
const HostInfo& Host();
// The page shown now (any thread).
int CurrentPageIndex();

const PageInfo& PageInfoOf(int page);
const PageOps& PageOpsOf(int page);

// Registers a control (by id) as belonging to `page`: the default show/hide
// operation shows or hides it, and commands and notifications are routed by it.
void AddPageControl(int page, int id);
// The page that owns control `id`, or -1.
int PageOfControl(int id);
// Shows or hides the page through its show/hide operation. Showing a page
// fills it first (EnsurePageFilled).
void ShowPage(int page, bool show);

// Creates the page's controls (its build operation) unless they exist, then
// places them by their layout rules. The page shown at start is built during
// start-up; every other page when it is first needed: EnsurePageFilled calls
// this first. Does nothing while the pages are being built or before the main
// window exists.
void EnsurePageBuilt(int page);
// True once the page's controls were created in this start.
bool PageBuilt(int page);

// Builds the page (EnsurePageBuilt), then runs its fill operation and attaches
// its deferred button tips, once per start. The host calls it before a page is first shown and before it
// routes a command of one of the page's controls or list menus to it;
// whatever reads another page's controls calls it for that page first. Does
// nothing while the pages are being built. (Notifications do not fill: a
// hidden page's lists send them too, e.g. while they are destroyed.)
void EnsurePageFilled(int page);

// Attaches `text` as the tip of the page's button when the page is first
// filled: a tip costs a top-level window, and a hidden page's buttons cannot
// be pointed at.
void SetPageButtonTip(int page, HWND button, const char* text);

// Creates a control of `page` as a child of the main window with the UI font,
// at (0, 0, 0, 0) until its layout rule places it, and registers it.
HWND CreatePageControl(int page, DWORD exStyle, const char* className, const char* text, DWORD style, int id);

// ---- buttons ---------------------------------------------------------------------
// A page's push button: created with the UI font at (0, 0, 0, 0) until its
// layout rule places it, and registered to `tab` of the page's tab strip, or
// to the whole page with kWholePage. Its label is the language text
// `textKey` (null: no label), its tip the language text `tipKey` (null: none).
inline constexpr int kWholePage = -1;
inline constexpr DWORD kPageButtonStyle = BXS_ROUNDED | BXS_TABSTOP;
HWND CreatePageButton(int page, int tab, int id, const char* textKey, const char* tipKey = nullptr,
                      DWORD style = kPageButtonStyle);
// The same with a label that is no language text ("...").
HWND CreateLabelledPageButton(int page, int tab, int id, const std::string& label, const char* tipKey = nullptr,
                              DWORD style = kPageButtonStyle);
// Shows the program's icon resource `icon`, `size` pixels square, on a page
// button (created with BXS_ICON).
void SetPageButtonIcon(HWND button, int icon, int size);

// ---- tabs ------------------------------------------------------------------------
// A page with tabs asks for one tab strip: a tab control of the page with one
// tab per label. Each control of a tab is registered to that tab; any control
// of the page may carry a visibility rule (Scan or Stop, the list of a nested
// choice, a progress bar while its run is on). While the page is shown the
// host shows the strip and the chosen tab's controls whose rules allow, and
// hides every other control of a tab; a control with a rule and no tab shows
// whenever its rule allows. The controls stay direct children of the main
// window: the page still gets their commands and notifications, and its
// tabChanged operation when the user picks a tab.
// Creates the strip (hidden, like every control of a page not shown); `image`
// is every tab's image in the strip's image list (-1: none).
HWND AddTabStrip(int page, int id, const std::vector<std::string>& labels, int image = -1);
// Registers control `id` (a control of `page` already) to tab `tab`.
void AddTabControl(int page, int tab, int id);
// Control `id` shows only while `visible` says so (on top of its tab's rule).
// A page worker sets the rules of its Start, Stop and progress bar itself.
void SetVisibilityRule(int id, std::function<bool()> visible);
// The chosen tab of the page's strip (0 when it has none).
int CurrentTab(int page);
// Chooses `tab` as the user does: the controls follow and tabChanged is called.
void SelectTab(int page, int tab);
// Shows and hides the page's controls again by tab and rule (after a rule's
// answer changed). Does nothing for a page with its own show/hide operation.
void ApplyTabs(int page);

// The background of a page's label, check box, radio button or group box that
// lies over the body of a tab control of its page: a brush of the body's own
// colour (also set as the DC's background colour), so no patch of the
// window's colour shows around it. Null for any other control. The main
// window answers WM_CTLCOLORSTATIC and WM_CTLCOLORBTN with it.
HBRUSH PageControlBackground(HDC dc, HWND control);

// Sets status-bar part 0 (the help line) or 1 (the page's summary).
void SetStatus(int part, const char* text);

// The two progress slots of the status bar: the left one lies over part 0, the
// right one over part 1. A page's progress bar is created hidden in its slot,
// follows the status bar on resize and is hidden on every page switch.
enum class ProgressSlot { Left, Right };
HWND CreateProgressBar(int page, int id, ProgressSlot slot);
RECT ProgressSlotRect(ProgressSlot slot);

// Layout rule of a control: base rectangle for a window 160 pixels narrower and
// 94 pixels lower than the default size, and the share of dx/dy added to each.
enum class Share : unsigned char { None, Half, Full, Third };
struct LayoutRule {
  int x, y, width, height;
  Share x_dx = Share::None, y_dy = Share::None, width_dx = Share::None, height_dy = Share::None;
};
// Adds or replaces the rule of control `id` and places the control by it (while
// the pages are built, the window is laid out once afterwards).
void AddLayout(int id, const LayoutRule& rule);
void RemoveLayout(int id);
// Places every control that has a rule for the current dx and dy: the current
// page's and the window's own now, another page's when that page is shown.
void LayoutControls();
int ApplyShare(int delta, Share share);

// Closing while something runs. The window is not destroyed while one of its
// handlers is still at work lower on the stack (a removal that keeps the
// window answering, an export, a running uninstaller) or while a page worker
// runs: the close is recorded, every worker is asked to stop, and the window
// closes as soon as they have ended. Loops on the window's thread poll
// CloseRequested() between items and stop after the current one.
bool CloseRequested();
