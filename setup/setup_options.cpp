#include "setup/setup_options.h"

#include "kit/frame.h"
#include "setup/config.h"
#include "setup/game_dir.h"

namespace setup {
namespace {

using kit::ConfigRecord;

// A path ends in "GSZ.EXE" unless it names a file (holds a ".") or is the
// placeholder; the comparison is exact, on the upper-cased value.
Text CompleteGszPath(Text gsz) {
  if (gsz == "SET ME!" || gsz.find('.') != Text::npos) return gsz;
  if (gsz.empty() || gsz.back() != '\\') gsz += '\\';
  return kit::AsText(gsz + "GSZ.EXE");
}

// LORD's directory ends with a backslash, so that a file name joins it.
Text CompleteLordPath(Text lord) {
  if (lord.empty() || lord.back() != '\\') lord += '\\';
  return kit::AsText(lord);
}

// One field of the screen, edited in this order, each upper-cased. A field
// that is completed shows its completed value again, over the typed one.
struct FieldRow {
  uint8_t row;
  std::string_view label;
  Text (ConfigRecord::*get)() const;
  void (ConfigRecord::*set)(std::string_view);
  Text (*complete)(Text);  // nullptr: stored as typed
};

constexpr FieldRow kFields[] = {
    {5, "include Filename AND extension: ", &ConfigRecord::GszPath, &ConfigRecord::SetGszPath, CompleteGszPath},
    {6, "Enter the path to your LORD directory: ", &ConfigRecord::LordPath, &ConfigRecord::SetLordPath,
     CompleteLordPath},
    {7, "Enter the Sysop's name: ", &ConfigRecord::SysopName, &ConfigRecord::SetSysopName, nullptr},
};
constexpr uint8_t kLabelColumn = 5;

}  // namespace

void ShowField(platform::Console& con, uint8_t column, uint8_t row, std::string_view label, std::string_view value) {
  const int value_column = column + static_cast<int>(label.size()) + 1;
  con.TextColor(15);
  con.WriteAt(column, row, label);
  con.TextColor(10);
  con.GotoXY(value_column, row);
  if (!value.empty()) con.Write(value);
  con.GotoXY(value_column, row);
}

void EditField(platform::Console& con, Text& value, bool upper) {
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
  EnsureGameDir(s);
  kit::DrawFrame(con);
  LoadConfigOrDefaults(s);

  con.GotoXY(kLabelColumn, 4);
  con.WriteLn("Enter the path to GSZ.EXE Zmodem or compatible.  If not GSZ.EXE then");
  for (const FieldRow& field : kFields) {
    Text value = (s.config.*field.get)();
    ShowField(con, kLabelColumn, field.row, field.label, value);
    EditField(con, value, true);
    if (field.complete != nullptr) {
      value = field.complete(value);
      con.GotoXY(kLabelColumn + static_cast<int>(field.label.size()) + 1, field.row);
      con.WriteLn(value);
    }
    (s.config.*field.set)(value);
  }

  SaveConfig(s);
  setup_done = true;
  kit::DrawFrame(con);
}

}  // namespace setup
