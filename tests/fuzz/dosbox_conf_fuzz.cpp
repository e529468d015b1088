// The drives of a DOSBox configuration: any file ends in a list of mounts
// on distinct drive letters, each an absolute host directory from a line of
// the file, and the mounts found, written out again as plain mount lines
// among mounts of the same letters that DOSBox frees or refuses, read back
// as the same drives, each from the line that mounts it.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "dos/dosbox_conf.h"
#include "fuzz_support.h"

namespace {

// A path a mount line can carry as it is: printable ASCII that no quote,
// home sign or variable of the shell stands in.
bool Plain(const std::string& path) {
  for (const char c : path) {
    if (c < 0x21 || c > 0x7E || c == '"' || c == '~' || c == '%' || c == '>' || c == '<' || c == '|') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in = fuzz::Bytes(data, size);
  // Which absolute paths are directories: those whose length the first
  // byte's bits pick, so that a mount may fail and a later one take its letter.
  const uint8_t dirs = fuzz::TakeByte(in);
  const auto is_dir = [dirs](const std::string& path) {
    FUZZ_CHECK(!path.empty() && path[0] == '/');
    return (dirs >> (path.size() % 8) & 1) != 0 || dirs == 0;
  };
  int lines = 1;
  for (const char c : in) lines += c == '\n';

  const platform::DosboxDrives drives = platform::ReadDosboxConf(in, "/home/bbs", is_dir);
  std::set<char> letters;
  char last = 0;
  for (const platform::DosboxMount& m : drives.mounts) {
    FUZZ_CHECK(m.letter >= 'A' && m.letter <= 'Z' && m.letter > last);
    last = m.letter;
    letters.insert(m.letter);
    FUZZ_CHECK(!m.host_dir.empty() && m.host_dir[0] == '/');
    FUZZ_CHECK(m.line >= 1 && m.line <= lines);
  }
  int last_note = 0;
  for (const platform::DosboxNote& n : drives.notes) {
    FUZZ_CHECK(n.line >= 1 && n.line <= lines && n.line >= last_note);
    last_note = n.line;
    FUZZ_CHECK(!n.why.empty());
  }

  // The same drives from plain mount lines, each letter mounted on another
  // directory first and freed (mount -u), then mounted on its own, then on
  // another again, which DOSBox refuses: the drive is the mount between,
  // from its very line.
  std::string again = "[autoexec]\n";
  bool plain = true;
  for (const platform::DosboxMount& m : drives.mounts) {
    plain = plain && Plain(m.host_dir) && m.letter != 'Z';
    const std::string letter(1, m.letter);
    again += "mount " + letter + " /before\nmount -u " + letter + "\n";
    again += "mount " + letter + " " + m.host_dir + (m.cdrom ? " -t cdrom" : "") + "\n";
    again += "mount " + letter + " /after\n";
  }
  if (plain) {
    const platform::DosboxDrives back =
        platform::ReadDosboxConf(again, "/home/bbs", [](const std::string&) { return true; });
    FUZZ_CHECK(back.mounts.size() == drives.mounts.size());
    for (size_t i = 0; i < back.mounts.size(); ++i) {
      FUZZ_CHECK(back.mounts[i].letter == drives.mounts[i].letter);
      FUZZ_CHECK(back.mounts[i].host_dir == drives.mounts[i].host_dir);
      FUZZ_CHECK(back.mounts[i].cdrom == drives.mounts[i].cdrom);
      FUZZ_CHECK(back.mounts[i].line == static_cast<int>(4 * i + 4));
    }
  }
  return 0;
}
