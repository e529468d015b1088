// setup: the sysop's menu that configures a game of the add-on, enters it
// into LORD's list of add-ons and writes the launcher batch.
#include "kit/game_files.h"
#include "platform/host_main.h"
#include "setup/main_menu.h"

int main(int argc, char** argv) {
  static const platform::ProgramInfo kInfo{
      "setup", "1.5",
      "setup is the full-screen menu of the LORD add-on \"Hollow of the Korvane\" for a terminal of at least "
      "80 x 25. It configures a game (LORD's directory, the sysop's name, the Zmodem driver), chooses the game "
      "number, enters the add-on into LORD's list of add-ons (3rdparty.dat) and posts a news item into "
      "LORD's Lognow.txt, or takes the add-on out of the list again. On the way out it writes the launcher "
      "batch Go-HOTK.Bat that LORD's launch line calls.",
      kit::kLongestGameFile.size()};
  return platform::RunOnHost(kInfo, argc, argv, [](platform::Dos& dos) { setup::RunSetup(dos); });
}
