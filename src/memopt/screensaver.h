#pragma once
// The "Nosaver" switch of the control panel and the tray: the user's own
// screen-saver setting is remembered, the switch turns the saver off or puts
// that setting back, and the program puts it back when it ends.
#include <windows.h>

namespace memopt {

class ScreenSaverSwitch {
public:
  // Reads the system's setting now; until then (or when it cannot be read)
  // Apply and Restore change nothing.
  void Remember();
  // Off, or the remembered setting.
  void Apply(bool off) const;
  // The remembered setting.
  void Restore() const { Apply(false); }

private:
  BOOL wasActive_ = TRUE;
  bool known_ = false;
};

}  // namespace memopt
