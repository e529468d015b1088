#include "setup/main_menu.h"

#include "dos/key_decoder.h"
#include "kit/dos_names.h"
#include "kit/files.h"
#include "kit/frame.h"
#include "kit/game_files.h"
#include "setup/addon_entry.h"
#include "setup/config.h"
#include "setup/game_dir.h"
#include "setup/launcher.h"
#include "setup/menu_texts.h"
#include "setup/setup_options.h"

namespace setup {

const platform::ProgramInfo kProgramInfo{
    "setup",
    KIT_VERSION,
    "setup is the full-screen menu of the LORD add-on \"Hollow of the Korvane\" for a terminal of at least "
    "80 x 25. It configures a game (LORD's directory, the sysop's name, the Zmodem driver), chooses the game "
    "number, enters the add-on into LORD's list of add-ons (3rdparty.dat) and posts a news item into "
    "LORD's Lognow.txt, or takes the add-on out of the list again. On the way out it writes the launcher "
    "batch Go-HOTK.Bat that LORD's launch line calls.",
    kit::kLongestGameFile.size(),
    "--status",
    "tells, without a terminal and without changing a file or taking a lock, the drives, the program's "
    "directory and, for every game directory, its configuration, LORD's directory, whether the launch line "
    "is in LORD's list, and which game Go-HOTK.Bat was written for.",
    "Each game n keeps its files in Korv<n> there; setup also writes Go-HOTK.Bat there. LORD's 3rdparty.dat and "
    "Lognow.txt are in the LORD directory that each game's configuration names.",
    "done (also when a file it needs has gone)"};
namespace {

namespace scan = platform::scan;
using platform::kEnter;
using platform::kEsc;

using menu::kHints;

void DrawMenu(platform::Console& con, uint8_t game_number, uint8_t selection) {
  con.TextColor(10);
  con.GotoXY(10, 3);
  con.WriteLn(menu::kHeading);
  con.TextColor(15);
  con.WriteAt(15, 5, menu::kUse);
  con.TextColor(10);
  con.Write(menu::kKeyG);
  con.TextColor(15);
  con.Write(Text(menu::kGameNumber) + kit::NumberText(game_number));
  for (int i = 0; i < 3; ++i) {
    con.GotoXY(15, 7 + i);
    con.WriteLn(menu::kChoices[i]);
  }

  con.TextColor(10);
  con.WriteAt(13, 6 + selection, ">");
  con.WriteAt(kHints[selection].x, 6 + selection, kHints[selection].text);
}

// With drive C: the host's / only because nothing named it, the paths
// setup writes are seldom those LORD sees. The first screen says so on its
// bottom row, which no screen of setup draws, before anything is written,
// while Ctrl-C still ends setup without a batch; the row stays.
void ShowDefaultDrive(Dos& dos) {
  static constexpr std::string_view kDefaultDrive =
      "C: is the host's /: DOSBOX_CONF and DOS_DRIVE_C are not set. Ctrl-C ends setup.";
  static_assert(kDefaultDrive.size() < platform::TextScreen::kCols);  // the 80th column would scroll
  if (!dos.files().drives().IsDefault(2)) return;
  platform::Console& con = dos.con();
  con.TextColor(0);
  con.TextBackground(7);
  con.WriteAt(1, 25, Text(kDefaultDrive) + Text(platform::TextScreen::kCols - 1 - kDefaultDrive.size(), ' '));
  con.TextColor(15);
  con.TextBackground(0);
  con.GotoXY(1, 1);
}

void BlankMarkers(platform::Console& con) {
  con.WriteAt(18, 10, Text(24, ' '));
  for (uint8_t sel = 1; sel <= 3; ++sel) {
    con.WriteAt(13, 6 + sel, " ");
    con.WriteAt(kHints[sel].x, 6 + sel, Text(kHints[sel].blank, ' '));
  }
}

}  // namespace

void ShowAdvice(platform::Console& con) {
  static constexpr const char* kLines[] = {
      "Korvane.cfg not found.  This must be a first time installation.",
      "If so, a few words of advice:",
      "Put it in it's own subdirectory.  KORVANE itself uses a KORV###",
      "subdirectory, of course.  Don't mess with that subdirectory.  Korvane",
      "can be run from anywhere on the Hard Drive, but if you change the",
      "location of the files, you will have to re-run this program.   Don't",
      "have unprotected sex.  Look both ways before crossing the street.",
  };
  kit::DrawFrame(con);
  int row = 7;
  for (const char* line : kLines) con.WriteAt(7, row++, line);
  con.WriteAt(16, 17, "Hit any key for the main menu.");
  con.ReadKey();
}

void MainMenu(State& s) {
  platform::Console& con = s.dos.con();
  EnsureGameDir(s);
  bool setup_done = kit::FileExists(s.dos, kit::ConfigFileName(s.GameDir));
  if (setup_done) {
    LoadConfig(s);
  } else {
    ShowAdvice(con);
  }
  bool done = false;
  kit::DrawFrame(s.dos.con());
  uint8_t selection = 1;

  while (!done) {
    if (selection == 4) selection = 1;
    if (selection == 0) selection = 3;
    DrawMenu(con, s.GameNumber, selection);

    uint8_t key = con.ReadKey();
    if (key == 'G' || key == 'g') {
      const uint8_t before = s.GameNumber;
      ChooseGameNumber(con, s.GameNumber);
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
      if (key == scan::kLeft || key == scan::kUp) --selection;
      if (key == scan::kRight || key == scan::kDown) ++selection;
    }
    BlankMarkers(con);
    if (key >= '1' && key <= '3') selection = static_cast<uint8_t>(key - '0');
    if (key == kEnter) {
      if (selection == 1) SetupOptions(s, setup_done);
      if (setup_done) {
        if (selection == 2) InstallAddOn(s);
        if (selection == 3) UninstallAddOn(s);
      } else {
        if (selection == 2) con.WriteAt(18, 10, "You must run SETUP first");
        if (selection == 3) con.WriteAt(18, 10, Text(24, ' '));
      }
    }
    if (key == kEsc || key == 'Q' || key == 'q') {
      con.TextColor(10);
      con.WriteAt(18, 10, menu::kQuit);
      key = con.ReadKey();
      if (key == kEnter || key == 'Y' || key == 'y') done = true;
      con.WriteAt(18, 10, Text(menu::kQuit.size(), ' '));
    }
  }
}

void RunSetup(Dos& dos) {
  platform::Console& con = dos.con();
  State s(dos);
  kit::HideCursor(con);
  s.GameNumber = 1;
  ComputeGameDir(s);
  EnsureGameDir(s);
  con.TextColor(15);
  con.TextBackground(0);
  con.ClrScr();
  ShowDefaultDrive(dos);
  SetConfigDefaults(s);
  MainMenu(s);
  WriteLauncher(s);
  kit::ShowCursor(con);
  con.TextColor(7);
  con.TextBackground(0);
  con.ClrScr();
  con.GotoXY(1, 5);
  con.WriteLn("***SETUP COMPLETE***");
  con.WriteLn(" Now go play LORD!");
  con.WriteLn();
  con.WriteLn();
  // Below the closing lines: which game's LORD directory the batch names,
  // when the games seen name different ones, and a word on any directory
  // the batch names for LORD that DOS cannot name.
  if (const std::string note = BatchLordNote(s); !note.empty()) dos.WriteNote(note);
  kit::NoteNonDosNames(dos, {kit::ProgramDir(dos), BatchLordPath(s)});
  dos.Exit(0);
}

}  // namespace setup
