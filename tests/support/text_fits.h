#pragma once
// Whether the texts of a window's labels, check boxes, radio buttons and push
// buttons fit their controls in the controls' own fonts: a text that is cut
// or wrapped out of sight is named in the result.
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

namespace testenv {

// One text that does not fit: its control's id, the text, the room it had and
// what it needs (pixels).
struct CutText {
  int id;
  std::string text;
  int roomWidth, roomHeight, needWidth, needHeight;
};

// `1234 "text" needs 80x16 in 60x16`, for a failure message.
inline std::ostream& operator<<(std::ostream& out, const CutText& c) {
  return out << c.id << " \"" << c.text << "\" needs " << c.needWidth << "x" << c.needHeight << " in " << c.roomWidth
             << "x" << c.roomHeight;
}

inline std::vector<CutText> CutTexts(HWND parent) {
  std::vector<CutText> cut;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char cls[32] = {};
    GetClassNameA(child, cls, sizeof cls);
    const bool isStatic = lstrcmpiA(cls, "Static") == 0;
    const bool isButton = lstrcmpiA(cls, "Button") == 0;
    if (!isStatic && !isButton) continue;
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    const LONG type = style & (isButton ? BS_TYPEMASK : SS_TYPEMASK);
    if (isStatic && type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP) continue;
    if (isButton && (type == BS_OWNERDRAW || type == BS_GROUPBOX)) continue;
    char text[1024] = {};
    GetWindowTextA(child, text, sizeof text);
    if (!text[0]) continue;
    RECT client{};
    GetClientRect(child, &client);
    HDC dc = GetDC(child);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(child, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    int room = client.right;
    const bool box = isButton && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                                  type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE);
    if (box) room -= GetSystemMetrics(SM_CXMENUCHECK) + 4;  // the box and the gap after it
    else if (isButton) room -= 2 * GetSystemMetrics(SM_CXEDGE) + 4;  // the push button's frame
    const bool oneLine = client.bottom < 2 * metrics.tmHeight;
    RECT need{0, 0, room, 0};
    UINT flags = DT_CALCRECT | (isStatic && (style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
    if (oneLine) flags |= DT_SINGLELINE;
    else flags |= DT_WORDBREAK;
    DrawTextA(dc, text, -1, &need, flags);
    SelectObject(dc, old);
    ReleaseDC(child, dc);
    if (need.right > room || need.bottom > client.bottom)
      cut.push_back({GetDlgCtrlID(child), text, room, static_cast<int>(client.bottom), static_cast<int>(need.right),
                     static_cast<int>(need.bottom)});
  }
  return cut;
}

}  // namespace testenv
