// setup: the sysop's menu that configures a game of the add-on, enters it
// into LORD's list of add-ons and writes the launcher batch.
#include "host/host_main.h"
#include "setup/main_menu.h"
#include "setup/status.h"

int main(int argc, char** argv) {
  return platform::RunOnHost(
      setup::kProgramInfo, argc, argv, [](platform::Dos& dos) { setup::RunSetup(dos); }, setup::ReportStatus);
}
