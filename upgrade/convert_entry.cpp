#include "upgrade/convert_entry.h"

#include "kit/entry.h"
#include "kit/game_files.h"
#include "kit/files.h"
#include "kit/record_file.h"
#include "kit/rewrite.h"
#include "kit/text_file.h"
#include "upgrade/convert_config.h"

namespace upgrade {

Text OldLaunchLine(const Dos& dos, uint8_t n) {
  return kit::AsText(kit::ProgramDirUpper(dos) + "Korvane /N* /E " + kit::NumberText(n));
}


// LORD's lines are carried through whole, whatever their length and
// however they end; each is written back with CR LF. The list is rewritten
// under its lock, the one setup takes for its own rewrites of the list, so
// that an install or an uninstall at the same moment loses nothing.
bool ConvertEntry(Dos& dos, uint8_t n) {
  OldConfigRecord config;
  {
    kit::RecordFile file(dos, ConfigFileOf(dos, n), OldConfigRecord::kSize);
    file.Reset();
    file.Read(config.bytes.data());
    file.Close();
  }
  const Text list = kit::JoinPath(config.LordPath(), "3rdparty.dat");
  const Text old_line = OldLaunchLine(dos, n);
  const Text new_line = kit::LaunchLine(dos, n);
  // A list that is not there ends the run before its lock is made, so
  // nothing is left behind in LORD's directory.
  platform::DosFileInfo info;
  kit::FailOnError(dos, dos.files().GetAttributes(list, &info));
  bool replaced = false;
  kit::RewriteFile(dos, kit::Rewrite{.target = list, .locks = {list}}, [&](kit::NewFile& out) {
    kit::TextFile in(dos, list, kit::LineRule::kKeepWhole);
    in.Reset();
    while (!in.Eof()) {
      const std::string_view line = in.ReadLnView();
      const bool old = line == old_line;
      replaced |= old;
      out.WriteLn(old ? new_line : line);
    }
    in.Close();
    return true;
  });
  return replaced;
}

}  // namespace upgrade
