// The texts of setup's main menu and where they stand, kept apart so that
// the benchmark's curses yardstick draws the very same menu.
#pragma once

#include <string_view>

namespace setup::menu {

inline constexpr std::string_view kHeading = "-=-=-=-= Installing Hollow of the Korvane 1.5+ =-=-=-=-";
inline constexpr std::string_view kUse = "Use";
inline constexpr std::string_view kKeyG = " 'G' ";
inline constexpr std::string_view kGameNumber = "to change Game Number.  Current Game Number: ";
/// The three choices, at column 15 of rows 7 to 9.
inline constexpr std::string_view kChoices[3] = {
    "(1)  Setup Options",
    "(2)  Install Hollow of the Korvane",
    "(3)  UnInstall Hollow of the Korvane",
};
inline constexpr std::string_view kQuit = "Quit?  (Y/n)";

/// The hint beside each choice, indexed by selection 1 to 3: where it
/// stands and how many blanks take it away.
struct Hint {
  int x;
  std::string_view text;
  int blank;
};
inline constexpr Hint kHints[4] = {
    {0, "", 0},
    {35, "<-Do This First", 16},
    {52, "<-Recomended", 12},
    {55, "<-Are you sure?", 16},
};

}  // namespace setup::menu
