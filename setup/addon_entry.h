// The add-on's entry in LORD's list of add-ons, "3rdparty.dat": a launch
// line that calls the launcher batch with the game number, and a title
// line. Install puts it on top of the list, uninstall takes it out.
#pragma once

#include <string_view>

#include "setup/setup_state.h"

namespace setup {

inline constexpr std::string_view kTitleLine = "`8The H`7ollo`%w of t`7he Ko`8rvane";

/// "Call C:\BBS\KV\Go-HOTK.BAT /N* /E 3" for the current game.
Text LaunchLine(const Setup& s);
/// The tail of a launch line of the current game: "Go-HOTK.BAT /N* /E 3".
Text EntryKey(const Setup& s);
/// True when `line` is a launch line of the current game: it ends with the
/// entry key, which starts the line or follows a backslash.
bool IsOwnLaunchLine(const Setup& s, std::string_view line);
/// LORD's list file in LORD's directory.
Text ListFileName(const Setup& s);

/// Rewrites the list without this game's entry, or with it on top when
/// `with_entry`; true when the old list held this game's entry. The caller
/// holds the list's lock.
bool RewriteList(Setup& s, bool with_entry);
void InstallAddOn(Setup& s);
void UninstallAddOn(Setup& s);

}  // namespace setup
