#include "setup/game_dir.h"

#include "dos/key_decoder.h"
#include "kit/files.h"
#include "kit/frame.h"
#include "kit/game_files.h"

namespace setup {

void ComputeGameDir(State& s) { s.GameDir = kit::GameDirOf(s.dos, s.GameNumber); }

void EnsureGameDir(State& s) {
  Text name = s.GameDir.substr(0, s.GameDir.empty() ? 0 : s.GameDir.size() - 1);
  if (kit::DirExists(s.dos, name)) return;
  if (s.dos.files().MakeDir(name) != platform::DosError::kOk) {
    s.dos.con().WriteLn("Could Not Create Directory " + name);
  }
}

namespace {

namespace scan = platform::scan;

enum class KeyEffect { kNone, kUp, kDown, kUpTen, kDownTen, kAccept, kDrop };

// The program does not tell a scan code from the character with the same
// code, so "H" acts as Up and "Q" as PgDn; PgUp and PgDn come first, as
// their codes also stand among the keys that add or take away one.
KeyEffect EffectOf(uint8_t key) {
  switch (key) {
    case scan::kPgUp: return KeyEffect::kUpTen;    // "I"
    case scan::kPgDn: return KeyEffect::kDownTen;  // "Q"
    case '+':
    case scan::kUp:
    case scan::kLeft: return KeyEffect::kUp;  // "H", "K"
    case '-':
    case scan::kRight:
    case scan::kDown: return KeyEffect::kDown;  // "M", "P"
    case platform::kEnter: return KeyEffect::kAccept;
    case platform::kEsc: return KeyEffect::kDrop;
    default: return KeyEffect::kNone;
  }
}

}  // namespace

void ChooseGameNumber(platform::Console& con, uint8_t& game_number) {
  kit::DrawFrame(con);
  uint8_t n = game_number;
  con.WriteAt(5, 5, "Current Game: " + kit::NumberText(game_number));
  con.WriteAt(5, 7, "Use +/- Up/Down Left/Right PgUp/PgDown (basically, whatever you feel");
  con.WriteAt(5, 8, "most comfortable with) to increase/decrease game number)");
  con.WriteAt(5, 9, "Hit ENTER to accept the value, ESC to exit.");
  for (;;) {
    con.GotoXY(19, 5);
    KeyEffect effect;
    do {
      uint8_t key = con.ReadKey();
      if (key == 0) key = con.ReadKey();
      effect = EffectOf(key);
    } while (effect == KeyEffect::kNone);
    switch (effect) {
      case KeyEffect::kUpTen: n = static_cast<uint8_t>(n + 10); break;
      case KeyEffect::kDownTen: n = static_cast<uint8_t>(n - 10); break;
      case KeyEffect::kUp: n = static_cast<uint8_t>(n + 1); break;
      case KeyEffect::kDown: n = static_cast<uint8_t>(n - 1); break;
      default: break;
    }
    con.Write(kit::NumberText(n) + "   ");
    if (effect == KeyEffect::kAccept) {
      game_number = n;
      break;
    }
    if (effect == KeyEffect::kDrop) break;
  }
  kit::DrawFrame(con);
}

}  // namespace setup
