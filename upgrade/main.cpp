// upgrade: carries the data of version 1.0 of the add-on over to version
// 1.5, for every game at once: LORD's list, the player files and the
// configurations.
#include "host/host_main.h"
#include "upgrade/dry_run.h"
#include "upgrade/upgrade_flow.h"

int main(int argc, char** argv) {
  return platform::RunOnHost(
      upgrade::kProgramInfo, argc, argv, [](platform::Dos& dos) { upgrade::RunUpgrade(dos); }, upgrade::ReportDryRun);
}
