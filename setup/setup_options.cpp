#include "setup/setup_options.h"

#include "kit/frame.h"
#include "setup/config.h"
#include "setup/game_dir.h"

namespace setup {

void ShowField(State& s, uint8_t column, uint8_t row, std::string_view label, std::string_view value) {
  platform::Console& con = s.dos.con();
  const int value_column = column + static_cast<int>(label.size()) + 1;
  con.TextColor(15);
  con.GotoXY(column, row);
  con.Write(label);
  con.TextColor(10);
  con.GotoXY(value_column, row);
  if (!value.empty()) con.Write(value);
  con.GotoXY(value_column, row);
}

void EditField(State& s, Text& value, bool upper) {
  platform::Console& con = s.dos.con();
  const int x = con.WhereX();
  const int y = con.WhereY();
  con.WaitForKey();
  con.Write(Text(value.size(), ' '));
  con.GotoXY(x, y);
  Text typed = con.ReadLine();
  if (!typed.empty()) value = kit::AsText(typed);
  con.GotoXY(x, y);
  if (upper) kit::UpperInPlace(value);
  con.Write(value);
}

void SetupOptions(State& s, bool& setup_done) {
  platform::Console& con = s.dos.con();
  kit::ConfigRecord& cfg = s.config;
  EnsureGameDir(s);
  kit::DrawFrame(s.dos);
  LoadConfigOrDefaults(s);

  con.GotoXY(5, 4);
  con.WriteLn("Enter the path to GSZ.EXE Zmodem or compatible.  If not GSZ.EXE then");
  Text gsz = cfg.GszPath();
  ShowField(s, 5, 5, "include Filename AND extension: ", gsz);
  EditField(s, gsz, true);
  if (gsz != "SET ME!" && gsz.find('.') == Text::npos) {
    if (gsz.empty() || gsz.back() != '\\') gsz += '\\';
    gsz = kit::AsText(gsz + "GSZ.EXE");
  }
  cfg.SetGszPath(gsz);
  con.GotoXY(38, 5);
  con.WriteLn(gsz);

  Text lord = cfg.LordPath();
  ShowField(s, 5, 6, "Enter the path to your LORD directory: ", lord);
  EditField(s, lord, true);
  if (lord.empty() || lord.back() != '\\') lord = kit::AsText(lord + "\\");
  cfg.SetLordPath(lord);
  con.GotoXY(45, 6);
  con.WriteLn(lord);

  Text sysop = cfg.SysopName();
  ShowField(s, 5, 7, "Enter the Sysop's name: ", sysop);
  EditField(s, sysop, true);
  cfg.SetSysopName(sysop);

  SaveConfig(s);
  setup_done = true;
  kit::DrawFrame(s.dos);
}

}  // namespace setup
