/*
 * Reads the system's screen-saver flag once, and afterwards turns the saver off or sets that flag
 * back; until a read succeeds, nothing is changed.
 */
#include "memopt/screensaver.h"

namespace memopt {

void ScreenSaverSwitch::Remember() {
  BOOL active = TRUE;
  if (!SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0)) return;
  wasActive_ = active;
  known_ = true;
}

void ScreenSaverSwitch::Apply(bool off) const {
  if (known_) SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, off ? FALSE : wasActive_, nullptr, 0);
}

}  // namespace memopt
