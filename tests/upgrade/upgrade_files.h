// Small builders for the tests of upgrade: version 1.0 records and the
// records they become, the lines of LORD's list, a conversion on its own
// and a run of the program.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "bbs.h"
#include "kit/backup.h"
#include "kit/rewrite.h"
#include "machine.h"
#include "upgrade/convert_config.h"
#include "upgrade/convert_players.h"
#include "upgrade/upgrade_flow.h"

namespace upgrade_testing {

using testing_support::kTitle;
using testing_support::Machine;
using testing_support::ProgramEnded;

/// Where the game directories and LORD lie in the machine's tree.
inline std::string GameRel(int n) { return "DOORS/KORV/Korv" + std::to_string(n) + "/"; }
inline const std::string kList = "LORD/3rdparty.dat";
/// What a run makes where none stood has the name DOS stores, in capitals:
/// game n's 1.5 player file where no 1.5 file stood, and the list's lock.
inline std::string MadePlayers(int n) { return GameRel(n) + "PLAYER.KRV"; }
inline const std::string kListLock = "LORD/3RDPARTY.DAX";

/// The 1.0 line and the 1.5 line of game n, for the program in C:\DOORS\KORV\.
inline std::string OldLine(int n) { return "C:\\DOORS\\KORV\\Korvane /N* /E " + std::to_string(n); }
inline std::string NewLine(int n) { return "Call C:\\DOORS\\KORV\\Go-HOTK.BAT /N* /E " + std::to_string(n); }

/// A text field of `capacity` characters: the length byte, the characters
/// (at most `capacity` of them) and `fill` behind them.
inline std::string Field(uint8_t length, const std::string& chars, size_t capacity, char fill) {
  std::string f(1, static_cast<char>(length));
  f += chars.substr(0, capacity);
  f.resize(capacity + 1, fill);
  return f;
}
inline std::string Field(const std::string& text, size_t capacity, char fill = '\0') {
  return Field(static_cast<uint8_t>(text.size()), text, capacity, fill);
}

/// A 1.0 configuration record. The bytes behind the texts are not zero and
/// every reserved byte differs from its neighbours.
inline std::string OldConfig(const std::string& lord_path, const std::string& sysop = "THE SYSOP", int seed = 1) {
  std::string r = Field(lord_path, 255, '\xAA') + Field(sysop, 255, '\xBB');
  for (int i = 0; i < 265; ++i) r += static_cast<char>(seed + i * 7);
  return r;
}
/// The 1.5 record made of it: the 777 bytes as they were, then "Set Me!".
inline std::string NewConfig(const std::string& old_record) { return old_record + Field("Set Me!", 255); }

/// The fields of one player, as the tests vary them.
struct Player {
  std::string name = "Gorbash";
  int name_length = -1;  // the stored length byte; -1: the name's length
  uint8_t small = 200;   // the 8-bit value that 1.5 widens
  std::string text = "a long tale";
  int seed = 1;  // makes the other values differ between players
};

inline std::string Bytes(int first, int count) {
  std::string b;
  for (int i = 0; i < count; ++i) b += static_cast<char>(first + i);
  return b;
}

/// The 325-byte record of version 1.0, with junk behind both texts.
inline std::string OldPlayer(const Player& p) {
  uint8_t length = static_cast<uint8_t>(p.name_length < 0 ? p.name.size() : p.name_length);
  std::string r = Field(length, p.name, 50, '\xCC');  // 0..50
  r += Bytes(p.seed + 1, 6);                          // 51..56
  r += Bytes(p.seed + 10, 4);                         // 57..60
  r += static_cast<char>(p.small);                    // 61
  r += Bytes(p.seed + 20, 4);                         // 62..65
  r += Bytes(p.seed + 30, 2);                         // 66..67
  r += static_cast<char>(p.seed + 40);                // 68
  r += Field(p.text, 255, '\xDD');                    // 69..324
  return r;
}

/// The 327-byte record of version 1.5 that it becomes.
inline std::string NewPlayer(const Player& p) {
  size_t length = std::min<size_t>(p.name_length < 0 ? p.name.size() : p.name_length, 50);
  std::string r = Field(p.name.substr(0, length), 50);  // 0..50, cut to 50
  r += Bytes(p.seed + 1, 6);                            // 51..56
  r += Bytes(p.seed + 10, 4);                           // 57..60
  r += static_cast<char>(p.small);                      // 61..62, little-endian
  r += '\0';
  r += Bytes(p.seed + 20, 4);           // 63..66
  r += Bytes(p.seed + 30, 2);           // 67..68
  r += static_cast<char>(p.seed + 40);  // 69
  r += Field(p.text, 255);              // 70..325
  r += '\0';                            // 326, new in 1.5
  return r;
}

/// Game n's configuration, or its player file, converted in a batch of
/// its own, committed at once (a run converts every game's in one batch).
inline void ConvertConfigAlone(platform::Dos& dos, uint8_t n) {
  kit::RewriteBatch batch(dos);
  upgrade::ConvertConfig(batch, dos, n);
  batch.Commit();
}
inline void ConvertPlayersAlone(platform::Dos& dos, uint8_t n) {
  kit::RewriteBatch batch(dos);
  upgrade::ConvertPlayers(batch, dos, n);
  batch.Commit();
}

/// Where run `run` of upgrade keeps the old file at `rel` (a path of the
/// tree, under drive C:), and that file as the tree holds it there.
inline std::string KeptRel(const std::string& rel, int run = 1) {
  return "DOORS/KORV/HOTK10.BAK/" + std::to_string(run) + "/C/" + rel;
}
inline std::pair<std::string, std::string> Kept(const std::string& rel, const std::string& bytes, int run = 1) {
  return {KeptRel(rel, run), bytes};
}
/// The file that puts back what run `run` kept, as the machine's run writes it.
inline std::pair<std::string, std::string> RestoreScriptOf(Machine& m, int run = 1) {
  return {"DOORS/KORV/HOTK10.BAK/" + std::to_string(run) + "/RESTORE.SH", kit::RestoreScript(m.dos->files().drives())};
}
/// The last two lines of a run that kept files: where they are, and the
/// line that puts them back.
/// `program_dir` is the program's directory in the tree.
inline std::vector<std::string> BackupLines(Machine& m, int run = 1, const std::string& program_dir = "DOORS/KORV") {
  const std::string n = std::to_string(run);
  std::string dos = "C:\\" + program_dir;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return {"The old files are in " + dos + "\\HOTK10.BAK\\" + n + ". To put them back:",
          "sh " + m.tree.root() + "/" + program_dir + "/HOTK10.BAK/" + n + "/RESTORE.SH"};
}

/// Runs the whole program with `keys` typed at the question.
inline std::optional<ProgramEnded> RunUpgrade(Machine& m, const std::string& keys = "y",
                                              const kit::BatchBounds& bounds = {}) {
  m.term.Type(keys);
  return m.Run([&bounds](platform::Dos& d) { upgrade::RunUpgrade(d, bounds); });
}

/// A screen row without its trailing blanks.
inline std::string Trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

}  // namespace upgrade_testing
