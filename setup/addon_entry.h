// The add-on's entry in LORD's list of add-ons, "3rdparty.dat": a launch
// line that calls the launcher batch with the game number, and a title
// line. Install puts it on top of the list, uninstall takes it out.
#pragma once

#include <string_view>

#include "setup/state.h"

namespace setup {

/// True when `line` is a launch line of the game whose entry key is `key`
/// (kit::EntryKey): it ends with the key, which starts the line or follows
/// a backslash.
bool IsOwnLaunchLine(std::string_view key, std::string_view line);
/// LORD's list file in LORD's directory.
Text ListFileName(const State& s);

/// Rewrites the list without this game's entry, or with it on top when
/// `with_entry`; true when the old list held this game's entry. Takes the
/// list's lock (when installing, as RequireFile takes it) and the lock of
/// the game's "Temp.WWW" over the whole rewrite.
bool RewriteList(State& s, bool with_entry);
void InstallAddOn(State& s);
void UninstallAddOn(State& s);

}  // namespace setup
