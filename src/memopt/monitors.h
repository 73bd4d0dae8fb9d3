// The control panel's four monitor controls. Each keeps its figures in the
// window's extra bytes and is set by a message of its own; all but EllipseBar
// draw off-screen and copy the picture in one transfer.
#pragma once

#include <windows.h>

#include <vector>

namespace memopt {

constexpr char kEllipseBarClass[] = "EllipseBar";
constexpr char kEquaBoxClass[] = "EquaBox";
constexpr char kGaugeBarClass[] = "GaugeBar";
constexpr char kGraphicBoxClass[] = "GraphicBox";

constexpr UINT kGaugeSetValue = WM_APP + 10;    // wParam value
constexpr UINT kGaugeSetColour = WM_APP + 12;   // wParam spare, lParam colour
constexpr UINT kGraphicSetValue = WM_APP + 15;  // wParam value, lParam maximum
constexpr UINT kEllipseSetValue = WM_APP + 16;  // wParam maximum, lParam value
constexpr UINT kEquaSetValue = WM_APP + 17;     // wParam value 0..100

// Registers the four classes (CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS). False
// when one of them could not be registered.
bool RegisterMonitorClasses(HINSTANCE instance);

// The pie's end point for `value` of `maximum` in a circle of diameter `d`:
// starts at the top centre and runs clockwise; value 0 draws no pie.
POINT EllipsePieEnd(int d, int value, int maximum);

// The GraphicBox history of one control: a new sample is appended for every
// value set (never for a paint), the oldest dropped beyond `capacity`.
class History {
public:
  explicit History(size_t capacity = 2048) : capacity_(capacity) {}
  void Add(int value);
  const std::vector<int>& values() const { return values_; }

private:
  size_t capacity_;
  std::vector<int> values_;
};
// The samples of a GraphicBox window (for tests).
const History* GraphicHistory(HWND box);

}  // namespace memopt
