#include "upgrade/convert_entry.h"

#include "kit/addon.h"
#include "kit/files.h"
#include "kit/record_file.h"
#include "kit/text_file.h"
#include "upgrade/convert_config.h"

namespace upgrade {

Text OldLaunchLine(const Dos& dos, uint8_t n) {
  return kit::Cut(kit::ProgramDirUpper(dos) + "Korvane /N* /E " + kit::NumberText(n));
}


// LORD's lines are carried through whole, whatever their length and
// however they end; each is written back with CR LF. The list holds its
// old or its new content at every moment: a run that stops before the
// rename leaves the old list, which the next run converts again.
void ConvertEntry(Dos& dos, uint8_t n) {
  OldConfigRecord config;
  {
    kit::RecordFile file(dos, ConfigFileName(dos, n), OldConfigRecord::kSize);
    file.Reset();
    file.Read(config.bytes.data());
    file.Close();
  }
  const Text list = kit::JoinPath(config.LordPath(), "3rdparty.dat");
  const Text temp = kit::SiblingTemp(list);
  const Text old_line = OldLaunchLine(dos, n);
  const Text new_line = kit::LaunchLine(dos, n);

  kit::TextFile in(dos, list, kit::LineRule::kWhole);
  in.Reset();
  kit::TextFile out(dos, temp, kit::LineRule::kWhole, kit::kRewriteBlock);
  out.Rewrite();
  while (!in.Eof()) {
    std::string line = in.ReadLn();
    out.WriteLn(line == old_line ? new_line : line);
  }
  out.Commit();
  out.Close();
  in.Close();
  kit::ReplaceFile(dos, temp, list);
}

}  // namespace upgrade
