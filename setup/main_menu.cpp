#include "setup/main_menu.h"

#include "kit/dos_names.h"
#include "kit/files.h"
#include "kit/game_files.h"
#include "kit/frame.h"
#include "setup/addon_entry.h"
#include "setup/config.h"
#include "setup/game_dir.h"
#include "setup/launcher.h"
#include "setup/setup_options.h"

namespace setup {
namespace {

struct Hint {
  int x;
  const char* text;
  int blank;
};
// The hint beside each choice, indexed by selection 1 to 3.
constexpr Hint kHints[4] = {
    {0, "", 0},
    {35, "<-Do This First", 16},
    {52, "<-Recomended", 12},
    {55, "<-Are you sure?", 16},
};

void DrawMenu(State& s, uint8_t selection) {
  platform::Console& con = s.dos.con();
  con.GotoXY(10, 3);
  con.TextColor(10);
  con.WriteLn("-=-=-=-= Installing Hollow of the Korvane 1.5+ =-=-=-=-");
  con.GotoXY(15, 5);
  con.TextColor(15);
  con.Write("Use");
  con.TextColor(10);
  con.Write(" 'G' ");
  con.TextColor(15);
  con.Write("to change Game Number.  Current Game Number: " + kit::NumberText(s.GameNumber));
  con.GotoXY(15, 7);
  con.WriteLn("(1)  Setup Options");
  con.GotoXY(15, 8);
  con.WriteLn("(2)  Install Hollow of the Korvane");
  con.GotoXY(15, 9);
  con.WriteLn("(3)  UnInstall Hollow of the Korvane");

  con.TextColor(10);
  con.GotoXY(13, 6 + selection);
  con.Write(">");
  con.GotoXY(kHints[selection].x, 6 + selection);
  con.Write(kHints[selection].text);
}

void BlankMarkers(State& s) {
  platform::Console& con = s.dos.con();
  con.GotoXY(18, 10);
  con.Write(Text(24, ' '));
  for (uint8_t sel = 1; sel <= 3; ++sel) {
    con.GotoXY(13, 6 + sel);
    con.Write(" ");
    con.GotoXY(kHints[sel].x, 6 + sel);
    con.Write(Text(kHints[sel].blank, ' '));
  }
}

}  // namespace

void ShowAdvice(State& s) {
  static constexpr const char* kLines[] = {
      "Korvane.cfg not found.  This must be a first time installation.",
      "If so, a few words of advice:",
      "Put it in it's own subdirectory.  KORVANE itself uses a KORV###",
      "subdirectory, of course.  Don't mess with that subdirectory.  Korvane",
      "can be run from anywhere on the Hard Drive, but if you change the",
      "location of the files, you will have to re-run this program.   Don't",
      "have unprotected sex.  Look both ways before crossing the street.",
  };
  platform::Console& con = s.dos.con();
  kit::DrawFrame(s.dos);
  int row = 7;
  for (const char* line : kLines) {
    con.GotoXY(7, row++);
    con.Write(line);
  }
  con.GotoXY(16, 17);
  con.Write("Hit any key for the main menu.");
  con.ReadKey();
}

void MainMenu(State& s) {
  platform::Console& con = s.dos.con();
  EnsureGameDir(s);
  bool setup_done = kit::FileExists(s.dos, kit::ConfigFileName(s.GameDir));
  if (setup_done) {
    LoadConfig(s);
  } else {
    ShowAdvice(s);
  }
  bool done = false;
  kit::DrawFrame(s.dos);
  uint8_t selection = 1;

  while (!done) {
    if (selection == 4) selection = 1;
    if (selection == 0) selection = 3;
    DrawMenu(s, selection);

    uint8_t key = con.ReadKey();
    if (key == 'G' || key == 'g') {
      const uint8_t before = s.GameNumber;
      ChooseGameNumber(s);
      ComputeGameDir(s);
      EnsureGameDir(s);
      // Another game brings its own configuration: every action from now
      // on works on the game the menu names.
      if (s.GameNumber != before) setup_done = LoadChosenConfig(s);
    }
    // The scan code takes the place of the 0, so the tests below see it:
    // PgDn (81, the code of "Q") opens the quit question.
    if (key == 0) {
      key = con.ReadKey();
      if (key == 75 || key == 72) --selection;
      if (key == 77 || key == 80) ++selection;
    }
    BlankMarkers(s);
    if (key >= '1' && key <= '3') selection = static_cast<uint8_t>(key - '0');
    if (key == 13) {
      if (selection == 1) SetupOptions(s, setup_done);
      if (setup_done) {
        if (selection == 2) InstallAddOn(s);
        if (selection == 3) UninstallAddOn(s);
      } else {
        con.GotoXY(18, 10);
        if (selection == 2) con.Write("You must run SETUP first");
        if (selection == 3) con.Write(Text(24, ' '));
      }
    }
    if (key == 27 || key == 'Q' || key == 'q') {
      con.GotoXY(18, 10);
      con.TextColor(10);
      con.Write("Quit?  (Y/n)");
      key = con.ReadKey();
      if (key == 13 || key == 'Y' || key == 'y') done = true;
      con.GotoXY(18, 10);
      con.Write(Text(12, ' '));
    }
  }
}

void RunSetup(Dos& dos) {
  platform::Console& con = dos.con();
  State s(dos);
  kit::HideCursor(dos);
  s.GameNumber = 1;
  ComputeGameDir(s);
  EnsureGameDir(s);
  con.TextColor(15);
  con.TextBackground(0);
  con.ClrScr();
  SetConfigDefaults(s);
  MainMenu(s);
  WriteLauncher(s);
  kit::ShowCursor(dos);
  con.TextColor(7);
  con.TextBackground(0);
  con.ClrScr();
  con.GotoXY(1, 5);
  con.WriteLn("***SETUP COMPLETE***");
  con.WriteLn(" Now go play LORD!");
  con.WriteLn();
  con.WriteLn();
  // The batch names these directories for LORD; below the closing lines, a
  // word on any that DOS cannot name.
  kit::NoteNonDosNames(dos, {kit::ProgramDir(dos), s.config.LordPath()});
  dos.Exit(0);
}

}  // namespace setup
