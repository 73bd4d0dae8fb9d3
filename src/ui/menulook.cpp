/*
 * Turns the items of popup menus into owner-drawn items with a vertical name banner down the left
 * side, and answers the measure and draw requests for them. ApplyMenuLook or ApplyMenuLooks reads
 * and measures each item once, stores one MenuItemRecord per item in a block kept in g_blocks, and
 * points each item's data at its record. MeasureMenuItem and DrawMenuItem later accept an item's
 * data only when RecordFromData finds it inside a live block carrying the signature. A block is
 * found again through its popup's item 0, whose data is the start of the records. FreeMenuRecords,
 * which DestroyMenuBar calls for each popup of a bar, must therefore run while the popup still
 * exists; it releases the records and the banner bitmap.
 */
#include "ui/menulook.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ui/drawing.h"
#include "ui/win32_handles.h"

namespace {

// ---- small GDI owners ----------------------------------------------------------

using win::GdiObject;
using win::MemoryDc;
using win::ScreenDc;
using win::Selection;

// ---- record blocks -------------------------------------------------------------

ULONG_PTR ItemData(HMENU menu, int position) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA;
  // Positions are counted by place (TRUE); an unreadable item gives 0, which no lookup below
  // accepts as a record.
  return GetMenuItemInfoA(menu, position, TRUE, &info) ? info.dwItemData : 0;
}

// One popup's records and its banner. Every live block is listed here, so that
// an item's data is only read as a record when it points into one of them: a
// foreign owner-drawn item may carry any value as its data.
struct RecordBlock {
  // The popup's items point their data into this array, so it must stay where it is as long as
  // they do; moving the unique_ptr keeps its address.
  std::unique_ptr<MenuItemRecord[]> records;
  int count = 0;
  HBITMAP banner = nullptr;
  int textLength = 0;  // the written name's length along the banner
  int room = 0;        // the banner's length less its margins
  std::string name;    // the name written on the banner
};

// Owns every block made by ApplyLookWith until FreeMenuRecords erases it.
std::vector<std::unique_ptr<RecordBlock>> g_blocks;

RecordBlock* BlockOf(HMENU popup) {
  // Item 0's data equals the block's first record, the block's key; a popup whose item 0 was
  // replaced, moved or never converted matches no block.
  ULONG_PTR first = popup ? ItemData(popup, 0) : 0;
  for (const auto& block : g_blocks)
    if (first && reinterpret_cast<ULONG_PTR>(block->records.get()) == first) return block.get();
  return nullptr;
}

const MenuItemRecord* RecordFromData(ULONG_PTR data) {
  if (!data) return nullptr;
  for (const auto& block : g_blocks) {
    auto first = reinterpret_cast<ULONG_PTR>(block->records.get());
    auto end = reinterpret_cast<ULONG_PTR>(block->records.get() + block->count);
    // The data must fall inside the array and on a record boundary: were records 48 bytes and the
    // array at 1000, 1048 passes while 1050 fails.
    if (data < first || data >= end || (data - first) % sizeof(MenuItemRecord) != 0) continue;
    const auto* record = reinterpret_cast<const MenuItemRecord*>(data);
    // Blocks never overlap, so the first block holding the address decides; a wrong signature
    // there gives null without trying further blocks.
    return std::memcmp(record->signature, kMenuSignature, sizeof kMenuSignature) == 0 ? record : nullptr;
  }
  return nullptr;
}

// Room for a check mark; DrawMenuItem keeps it both before the text and after the shortcut, so
// item widths count it twice.
int CheckColumnWidth() { return GetSystemMetrics(SM_CXMENUCHECK) + 4; }

// The bold form of the menu font, for a popup's default item.
win::GdiObject<HFONT> BoldGuiFont() {
  LOGFONTA font{};
  // Starts from the stock GUI font's description so the bold font keeps its face and size.
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  font.lfWeight = FW_BOLD;
  return win::GdiObject<HFONT>(CreateFontIndirectA(&font));
}

// Room the written name leaves at the banner's bottom and top (pixels).
constexpr int kBannerMargin = 4;

// Length of `name` along its baseline in the banner font of `fontHeight` pixels.
int BannerTextLength(HDC dc, const char* name, int fontHeight) {
  // Same height and weight as the banner font but upright, so the extent's cx is the length the
  // rotated name will take up the banner; a negative height asks for character height rather than
  // cell height.
  GdiObject<HFONT> upright(CreateFontA(-fontHeight, 0, 0, 0, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                                       DEFAULT_PITCH | FF_DONTCARE, "Microsoft Sans Serif"));
  // Zero lets MakeBanner's shrinking loop stop at once.
  if (!upright.get()) return 0;
  Selection selected(dc, upright.get());
  SIZE size{};
  GetTextExtentPoint32A(dc, name, static_cast<int>(std::strlen(name)), &size);
  return static_cast<int>(size.cx);
}

// The banner: a vertical gradient with `name` written bottom to top in a
// 16-point font, or smaller when a short popup would cut the name (never
// below 8 points). Null when both the gradient and the text failed.
HBITMAP MakeBanner(HDC screen, const char* name, int& width, int height, int& textLength) {
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  // Sixteen points in pixels: at 96 dpi MulDiv(16, 96, 72) = 21, making the banner 25 pixels wide;
  // the 8-point floor is 11 pixels.
  int fontHeight = MulDiv(16, dpi, 72);
  width = fontHeight + 4;
  const int smallest = MulDiv(8, dpi, 72);
  MemoryDc dc(screen);
  if (!dc.get()) return nullptr;
  // The name must fit the popup's height less both margins; shrinking goes one pixel at a time and
  // stops at the floor even when the name is still too long, which MenuCaptionFits reports.
  const int room = height - 2 * kBannerMargin;
  textLength = BannerTextLength(dc.get(), name, fontHeight);
  while (textLength > room && fontHeight > smallest) {
    --fontHeight;
    textLength = BannerTextLength(dc.get(), name, fontHeight);
  }
  // The width stays as set from 16 points, so a shrunk font does not narrow the banner.
  GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(screen, width, height));
  GdiObject<HFONT> font(CreateBannerFont(-fontHeight));
  if (!bitmap.get()) return nullptr;
  bool drawn;
  {
    // The scope unselects the bitmap before release hands it to the caller, who then owns it.
    Selection into(dc.get(), bitmap.get());
    bool filled = FillGradient(dc.get(), width, height) != 0;
    bool written = font.get() && DrawBannerText(dc.get(), font.get(), height, name);
    drawn = filled || written;
  }
  return drawn ? bitmap.release() : nullptr;
}

// Converts the items of one popup, measuring and drawing against `screen`.
bool ApplyLookWith(HDC screen, HMENU popup, const char* name) {
  // Null or empty popups convert nothing and leave no block.
  int count = popup ? GetMenuItemCount(popup) : 0;
  if (count <= 0) return false;

  const int check = CheckColumnWidth();
  // Every text item gets this height and every separator half of it.
  const int height = GetSystemMetrics(SM_CYMENU) + 2;

  // With nothrow, a popup that can't get its records stays unchanged and the call returns false.
  std::unique_ptr<MenuItemRecord[]> records(new (std::nothrow) MenuItemRecord[count]);
  if (!records) return false;

  // Read every item and measure its text with the default GUI font.
  MemoryDc measure(screen);
  Selection font(measure.get(), GetStockObject(DEFAULT_GUI_FONT));
  auto widthOf = [&](const char* text, int length) {
    SIZE size{};
    GetTextExtentPoint32A(measure.get(), text, length, &size);
    return static_cast<int>(size.cx);
  };
  int widestWhole = 0, widestLeft = 0, widestRight = 0, total = 0;
  for (int i = 0; i < count; ++i) {
    MenuItemRecord& record = records[i];
    record = MenuItemRecord{};
    std::memcpy(record.signature, kMenuSignature, sizeof kMenuSignature);
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_STATE;
    info.dwTypeData = record.text;
    info.cch = sizeof record.text;
    // An item that can't be read is kept as a separator: half height and no text.
    if (!GetMenuItemInfoA(popup, i, TRUE, &info)) info.fType = MFT_SEPARATOR;
    // A text longer than the buffer may be cut; the last byte ends it either way.
    record.text[sizeof record.text - 1] = '\0';
    record.type = info.fType;
    bool separator = (info.fType & MFT_SEPARATOR) != 0;
    if (separator) record.text[0] = '\0';
    record.height = separator ? height / 2 : height;
    // The offset is the item's top row within the banner bitmap, the sum of the heights above:
    // with 20-pixel items, a separator after the first puts the third item at 30.
    record.offset = total;
    total += record.height;
    if (separator) continue;
    int length = static_cast<int>(std::strlen(record.text));
    // The default item is drawn in bold: measure it so.
    win::GdiObject<HFONT> bold((info.fState & MFS_DEFAULT) ? BoldGuiFont() : win::GdiObject<HFONT>());
    // Selected per item and undone at each iteration's end, so only the default item is measured
    // bold.
    Selection boldSelected(measure.get(), bold.get() ? static_cast<HGDIOBJ>(bold.get()) : GetStockObject(DEFAULT_GUI_FONT));
    // A tab splits the label from its shortcut; they are measured apart because they are drawn at
    // opposite sides.
    if (const char* tab = std::strchr(record.text, '\t')) {
      int left = static_cast<int>(tab - record.text);
      widestLeft = std::max(widestLeft, widthOf(record.text, left));
      widestRight = std::max(widestRight, widthOf(tab + 1, length - left - 1));
      widestWhole = std::max(widestWhole, widthOf(record.text, length));
    } else {
      widestLeft = std::max(widestLeft, widthOf(record.text, length));
    }
  }
  // Labels and shortcuts line up in two columns, so their widest widths add; an untabbed whole
  // text is also covered. "Open\tCtrl+O" (30 + 40, whole 75) with "Properties" (60) gives max(75,
  // 60 + 40) = 100.
  const int textWidth = std::max(widestWhole, widestLeft + widestRight);

  int bannerWidth = 0, bannerText = 0;
  // The banner spans the whole popup, total pixels tall; each item later shows its own band of it.
  HBITMAP banner = MakeBanner(screen, name ? name : "", bannerWidth, total, bannerText);
  // Without a bitmap no room is kept for one.
  if (!banner) bannerWidth = 0;

  for (int i = 0; i < count; ++i) {
    MenuItemRecord& record = records[i];
    record.banner = banner;
    record.bannerWidth = bannerWidth;
    // Separators ask for no width, leaving the text items to set the popup's width; a 25-pixel
    // banner, a 17-pixel check column and 100 of text give 25 + 34 + 100 + 1 = 160.
    record.width = (record.type & MFT_SEPARATOR) ? 0 : bannerWidth + 2 * check + textWidth + 1;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_DATA;
    // Owner-draw is added to the item's other type bits; the data holds the record's address,
    // unchanged once the array moves into the block below.
    info.fType = record.type | MFT_OWNERDRAW;
    info.dwItemData = reinterpret_cast<ULONG_PTR>(&record);
    SetMenuItemInfoA(popup, i, TRUE, &info);
  }

  auto block = std::make_unique<RecordBlock>();
  block->records = std::move(records);
  block->count = count;
  block->banner = banner;
  block->textLength = bannerText;
  // The same room MakeBanner measured the name against.
  block->room = total - 2 * kBannerMargin;
  block->name = name ? name : "";
  g_blocks.push_back(std::move(block));
  return true;
}

}  // namespace

// ---- menu look -------------------------------------------------------------------

bool ApplyMenuLook(HMENU popup, const char* name) {
  if (!popup || GetMenuItemCount(popup) <= 0) return false;
  ScreenDc screen;
  return ApplyLookWith(screen.get(), popup, name);
}

int ApplyMenuLooks(const HMENU* popups, const char* const* names, int count) {
  // One screen DC for all of them: each fetch of it costs the system a check
  // of the display configuration.
  ScreenDc screen;
  int converted = 0;
  for (int i = 0; i < count; ++i)
    if (popups[i] && GetMenuItemCount(popups[i]) > 0 && ApplyLookWith(screen.get(), popups[i], names[i])) ++converted;
  return converted;
}

void FreeMenuRecords(HMENU popup) {
  if (!popup) return;
  ULONG_PTR first = ItemData(popup, 0);
  auto it = std::find_if(g_blocks.begin(), g_blocks.end(), [first](const std::unique_ptr<RecordBlock>& block) {
    return reinterpret_cast<ULONG_PTR>(block->records.get()) == first;
  });
  if (it == g_blocks.end()) return;
  // The items keep pointing at the block: take the look off them first.
  for (int i = 0; i < (*it)->count && i < GetMenuItemCount(popup); ++i) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    info.dwItemData = 0;
    // With data 0, MeasureMenuItem and DrawMenuItem return false for these still owner-drawn
    // items; the bound on the current count covers items removed since.
    SetMenuItemInfoA(popup, i, TRUE, &info);
  }
  // The banner is shared by every item of the block and owned by it.
  if ((*it)->banner) DeleteObject((*it)->banner);
  // Erasing frees the records, which no item points at any more.
  g_blocks.erase(it);
}

// Null for items that are foreign, freed or never converted.
const MenuItemRecord* MenuRecordOf(HMENU menu, int position) { return RecordFromData(ItemData(menu, position)); }

const char* MenuCaptionName(HMENU popup) {
  const RecordBlock* block = BlockOf(popup);
  return block ? block->name.c_str() : "";
}

bool MenuCaptionFits(HMENU popup, int* textLength, int* room) {
  const RecordBlock* block = BlockOf(popup);
  if (!block) return false;
  if (textLength) *textLength = block->textLength;
  if (room) *room = block->room;
  // Either pointer may be null; true when the name fit at the size finally used.
  return block->textLength <= block->room;
}

bool MeasureMenuItem(MEASUREITEMSTRUCT* item) {
  // False leaves the message to other handlers: controls, and items not converted here.
  if (!item || item->CtlType != ODT_MENU) return false;
  const MenuItemRecord* record = RecordFromData(item->itemData);
  if (!record) return false;
  item->itemWidth = static_cast<UINT>(record->width);
  item->itemHeight = static_cast<UINT>(record->height);
  return true;
}

bool DrawMenuItem(const DRAWITEMSTRUCT* item) {
  if (!item || item->CtlType != ODT_MENU) return false;
  const MenuItemRecord* record = RecordFromData(item->itemData);
  if (!record) return false;

  HDC dc = item->hDC;
  RECT r = item->rcItem;
  const int check = CheckColumnWidth();
  const int banner = record->bannerWidth;
  const int height = r.bottom - r.top;

  // The item's slice of the banner.
  if (record->banner && banner > 0) {
    MemoryDc source(dc);
    Selection picture(source.get(), record->banner);
    // Copies the banner rows starting at the item's offset, so stacked items show one continuous
    // picture, never taller than the record.
    BitBlt(dc, r.left, r.top, banner, std::min(height, record->height), source.get(), 0, record->offset, SRCCOPY);
  }
  RECT rest = r;
  rest.left += banner;

  if (record->type & MFT_SEPARATOR) {
    FillRect(dc, &rest, GetSysColorBrush(COLOR_MENU));
    RECT line = rest;
    // A 2-pixel etched line centred in the band: with height 10 it runs from top + 4 to top + 6.
    line.top = r.top + height / 2 - 1;
    line.bottom = line.top + 2;
    DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
    return true;
  }

  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const bool greyed = (item->itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
  const int background = selected ? COLOR_HIGHLIGHT : COLOR_MENU;
  FillRect(dc, &rest, GetSysColorBrush(background));

  // The popup's default item (a double click's command) stands out in bold.
  const bool isDefault = (item->itemState & ODS_DEFAULT) != 0 ||
                         (GetMenuState(reinterpret_cast<HMENU>(item->hwndItem), item->itemID, MF_BYCOMMAND) & MF_DEFAULT) != 0;
  win::GdiObject<HFONT> bold(isDefault ? BoldGuiFont() : win::GdiObject<HFONT>());
  Selection font(dc, bold.get() ? static_cast<HGDIOBJ>(bold.get()) : GetStockObject(DEFAULT_GUI_FONT));
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = GetTextColor(dc);

  std::string text = record->text, shortcut;
  if (size_t tab = text.find('\t'); tab != std::string::npos) {
    shortcut = text.substr(tab + 1);
    text.erase(tab);
  }
  RECT textRect = rest;
  // The text starts after the banner, a check column and 3 pixels, and ends one check column
  // before the right edge, where the shortcut is right-aligned.
  textRect.left = r.left + banner + check + 3;
  textRect.right = r.right - check;
  auto drawTexts = [&](int offset) {
    RECT left = textRect, right = textRect;
    OffsetRect(&left, offset, offset);
    OffsetRect(&right, offset, offset);
    DrawTextA(dc, text.c_str(), -1, &left, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    if (!shortcut.empty()) DrawTextA(dc, shortcut.c_str(), -1, &right, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  };
  // Disabled and highlighted: the text takes the menu colour over the highlight.
  if (selected && greyed) {
    SetTextColor(dc, GetSysColor(COLOR_MENU));
    drawTexts(0);
  } else if (selected) {
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    drawTexts(0);
  } else if (greyed) {
    // Disabled otherwise: an engraved look, a light copy one pixel down and right with the shadow
    // copy on top.
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    drawTexts(1);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    drawTexts(0);
  } else {
    SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    drawTexts(0);
  }

  if (item->itemState & ODS_CHECKED) {
    // The system's monochrome check mark: its black bits take the text colour
    // and its white bits the item's background.
    if (HBITMAP mark = LoadBitmapA(nullptr, MAKEINTRESOURCEA(32760 /* OBM_CHECK */))) {
      BITMAP info{};
      GetObjectA(mark, sizeof info, &info);
      MemoryDc source(dc);
      Selection picture(source.get(), mark);
      // Centred in the check column, which starts two pixels after the banner.
      int x = r.left + banner + 2 + (check - info.bmWidth) / 2;
      int y = r.top + (height - info.bmHeight) / 2;
      SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
      COLORREF oldBk = SetBkColor(dc, GetSysColor(background));
      BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source.get(), 0, 0, SRCCOPY);
      SetBkColor(dc, oldBk);
      // Loaded on every draw, so freed on every draw.
      DeleteObject(mark);
    }
  }
  // The font is unselected by the Selection at scope end; colour and mode are put back here.
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  return true;
}

HMENU AppendPopup(HMENU bar, const std::string& text, const std::vector<MenuEntry>& items, UINT extraFlags) {
  // Entries with id 0 become separators; the popup is plain until ApplyMenuLook converts it.
  HMENU popup = CreatePopupMenu();
  for (const MenuEntry& item : items) {
    if (item.id == 0) AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
    else AppendMenuA(popup, MF_STRING, item.id, item.text.c_str());
  }
  // extraFlags are added to the popup's entry on the bar; DestroyMenu on the bar destroys the
  // popup too.
  AppendMenuA(bar, MF_POPUP | MF_STRING | extraFlags, reinterpret_cast<UINT_PTR>(popup), text.c_str());
  return popup;
}

void DestroyMenuBar(HMENU bar) {
  if (!bar) return;
  // Records are freed first, while each popup's item 0 still leads to its block; DestroyMenu then
  // takes the bar and its popups. Only popups placed directly on the bar are freed here.
  for (int i = GetMenuItemCount(bar) - 1; i >= 0; --i)
    if (HMENU popup = GetSubMenu(bar, i)) FreeMenuRecords(popup);
  DestroyMenu(bar);
}
