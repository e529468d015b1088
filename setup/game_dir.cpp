#include "setup/game_dir.h"

#include "kit/game_files.h"
#include "kit/files.h"
#include "kit/frame.h"

namespace setup {

void ComputeGameDir(State& s) {
  s.GameDir = kit::GameDirOf(s.dos, s.GameNumber);
}

void EnsureGameDir(State& s) {
  Text name = s.GameDir.substr(0, s.GameDir.empty() ? 0 : s.GameDir.size() - 1);
  if (kit::DirExists(s.dos, name)) return;
  if (s.dos.files().MakeDir(name) != platform::DosError::kOk) {
    s.dos.con().WriteLn("Could Not Create Directory " + name);
  }
}

namespace {

enum class KeyEffect { kNone, kUp, kDown, kUpTen, kDownTen, kAccept, kDrop };

// The program does not tell a scan code from the character with the same
// code, so "H" acts as Up and "Q" as PgDn.
KeyEffect EffectOf(uint8_t key) {
  switch (key) {
    case 73: return KeyEffect::kUpTen;    // PgUp, "I"
    case 81: return KeyEffect::kDownTen;  // PgDn, "Q"
    case 43: case 72: case 75: return KeyEffect::kUp;    // "+", Up, Left
    case 45: case 77: case 80: return KeyEffect::kDown;  // "-", Right, Down
    case 13: return KeyEffect::kAccept;
    case 27: return KeyEffect::kDrop;
    default: return KeyEffect::kNone;
  }
}

}  // namespace

void ChooseGameNumber(State& s) {
  platform::Console& con = s.dos.con();
  kit::DrawFrame(s.dos);
  uint8_t n = s.GameNumber;
  con.GotoXY(5, 5);
  con.Write("Current Game: " + kit::NumberText(s.GameNumber));
  con.GotoXY(5, 7);
  con.Write("Use +/- Up/Down Left/Right PgUp/PgDown (basically, whatever you feel");
  con.GotoXY(5, 8);
  con.Write("most comfortable with) to increase/decrease game number)");
  con.GotoXY(5, 9);
  con.Write("Hit ENTER to accept the value, ESC to exit.");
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
      s.GameNumber = n;
      break;
    }
    if (effect == KeyEffect::kDrop) break;
  }
  kit::DrawFrame(s.dos);
}

}  // namespace setup
