// setup: the sysop's menu that configures a game of the add-on, enters it
// into LORD's list of add-ons and writes the launcher batch.
#include "kit/addon.h"
#include "platform/host_main.h"
#include "setup/setup_state.h"

int main() {
  return platform::RunOnHost("setup", kit::kLongestGameFile.size(), [](platform::Dos& dos) { setup::RunSetup(dos); });
}
