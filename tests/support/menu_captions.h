#pragma once
// The side captions the banner menu look draws beside a menu bar's popups:
// each a whole plain name ("File", not "File...") that fits its popup.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "ui/menulook.h"

namespace testenv {

// Checks the side caption of every popup of `bar`; returns how many popups it has.
inline int ExpectWholeSideCaptions(HMENU bar) {
  int popups = 0;
  for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i) {
    HMENU popup = GetSubMenu(bar, i);
    if (!popup) continue;
    ++popups;
    int length = 0, room = 0;
    EXPECT_TRUE(MenuCaptionFits(popup, &length, &room)) << i << ": " << length << " of " << room;
    const std::string name = MenuCaptionName(popup);
    EXPECT_FALSE(name.empty()) << i;
    EXPECT_EQ(name.find("..."), std::string::npos) << name;
  }
  return popups;
}

}  // namespace testenv
