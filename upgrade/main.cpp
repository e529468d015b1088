// upgrade: carries the data of version 1.0 of the add-on over to version
// 1.5, for every game at once: LORD's list, the player files and the
// configurations.
#include "kit/game_files.h"
#include "platform/host_main.h"
#include "upgrade/upgrade_flow.h"

int main(int argc, char** argv) {
  static const platform::ProgramInfo kInfo{
      "upgrade", "1.5",
      "upgrade converts what version 1.0 of the LORD add-on \"Hollow of the Korvane\" left behind, for the "
      "games 0 to 255 at once: each game's line in LORD's list of add-ons (3rdparty.dat) becomes the launch "
      "line of version 1.5, each Korv<n>\\Players.Krv becomes Korv<n>\\Player.Krv, and each 1.0 "
      "Korv<n>\\Korvane.Cfg becomes a 1.5 configuration. It asks before it touches anything; files already "
      "converted are left as they are.",
      kit::kLongestGameFile.size()};
  return platform::RunOnHost(kInfo, argc, argv, [](platform::Dos& dos) { upgrade::RunUpgrade(dos); });
}
