#include "setup/addon_entry.h"

#include "kit/entry.h"
#include "kit/files.h"
#include "kit/frame.h"
#include "kit/rewrite.h"
#include "kit/text_file.h"
#include "setup/news.h"

namespace setup {

// Only the launch line of this very game matches: game 1's key is also the
// start of the keys of games 10 to 19 and 100 to 199, and it may stand
// inside other add-ons' lines, so it must end the line and start it or
// follow a directory's backslash.
bool IsOwnLaunchLine(std::string_view key, std::string_view line) {
  if (line.size() < key.size() || line.substr(line.size() - key.size()) != key) return false;
  return line.size() == key.size() || line[line.size() - key.size() - 1] == '\\';
}

Text ListFileName(const State& s) { return kit::JoinPath(s.config.LordPath(), "3rdparty.dat"); }

// Every line of other add-ons, other games of this add-on among them, is
// carried over whole and in its order; this game's title line goes only
// where it directly follows this game's launch line. The list's lock comes
// first, then that of the game's "Temp.WWW"; they are given back the other
// way round.
bool RewriteList(State& s, bool with_entry) {
  Dos& dos = s.dos;
  const Text list = ListFileName(s);
  kit::Rewrite how{.target = list, .locks = {list, kit::AsText(s.GameDir + "Temp.WWW")}, .require_target = with_entry};
  bool found = false;
  kit::RewriteFile(dos, how, [&](kit::NewFile& out) {
    if (with_entry) {
      out.WriteLn(kit::LaunchLine(s.dos, s.GameNumber));
      out.WriteLn(kit::kTitleLine);
    }
    // A missing list (when uninstalling) reads as an empty one.
    if (!kit::FileExists(dos, list)) {
      kit::NoteNotFound(dos, "LORD's list", list);
      return true;
    }
    kit::TextFile in(dos, list, kit::LineRule::kKeepWhole);
    in.Reset();
    out.ContentFrom(in.handle());
    const Text key = kit::EntryKey(s.GameNumber);
    bool after_launch = false;
    while (!in.Eof()) {
      const std::string_view line = in.ReadLnView();
      if (IsOwnLaunchLine(key, line)) {
        found = true;
        after_launch = true;
        continue;
      }
      bool own_title = after_launch && line == kit::kTitleLine;
      after_launch = false;
      if (!own_title) out.WriteLn(line);
    }
    in.Close();
    return true;
  });
  return found;
}

void InstallAddOn(State& s) {
  platform::Console& con = s.dos.con();
  const Text list = ListFileName(s);
  // Without LORD's list there is nothing to install into: say so and go
  // back to the menu, with no news item and no word of success.
  if (!kit::FileExists(s.dos, list)) {
    kit::NoteNotFound(s.dos, "LORD's list", list);
    static constexpr std::string_view kNoList = "Cannot find 3rdparty.dat";
    static constexpr std::string_view kNoLord = "Have you run LORD at least once yet?";
    con.WriteAt(16, 10, kNoList);
    con.WriteAt(16, 11, kNoLord);
    con.ReadKey();
    con.WriteAt(16, 10, Text(kNoList.size(), ' '));
    con.WriteAt(16, 11, Text(kNoLord.size(), ' '));
    return;
  }
  bool found = RewriteList(s, true);
  con.GotoXY(13, 16);
  if (found) {
    con.WriteLn("Haven't you already installed this?");
  } else {
    PostNews(s);
    con.Write("The Hollow of the Korvane installed.");
    con.WriteAt(13, 18, "Press any key to continue.");
  }
  con.ReadKey();
  kit::DrawFrame(s.dos.con());
}

void UninstallAddOn(State& s) {
  platform::Console& con = s.dos.con();
  bool found = RewriteList(s, false);
  con.GotoXY(13, 16);
  if (found) {
    con.Write("The Hollow of the Korvane has been Un-Installed.");
  } else {
    con.WriteLn("Have you already Un-Installed this?");
  }
  con.WriteAt(13, 18, "Press any key to continue.");
  con.ReadKey();
  kit::DrawFrame(s.dos.con());
}

}  // namespace setup
