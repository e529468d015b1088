#include "setup/config.h"

#include <algorithm>

#include "kit/files.h"
#include "kit/record_file.h"
#include "kit/rewrite.h"

namespace setup {

using kit::ConfigRecord;
using platform::DosError;

Text ConfigFileName(const Setup& s) { return kit::Cut(s.GameDir + "Korvane.Cfg"); }

void SetConfigDefaults(Setup& s) {
  s.config.SetLordPath("C:\\Lord\\");
  s.config.SetSysopName("Your Name Here");
  std::fill_n(&s.config.bytes[ConfigRecord::kReserved], 10, uint8_t{0});
  s.config.SetGszPath("Set Me!");
}

void LoadConfig(Setup& s) {
  const Text name = ConfigFileName(s);
  kit::AcquireLock(s.dos, name);
  kit::RecordFile file(s.dos, name, ConfigRecord::kSize);
  file.Reset();
  file.Read(s.config.bytes.data());
  file.Close();
  kit::ReleaseLock(s.dos, name);
}

// A file that cannot be read whole is not emptied here: the defaults go
// into memory only, and the file changes when SaveConfig replaces it. So a
// program stopped before the save leaves the file as it found it.
void LoadOrCreateConfig(Setup& s) {
  const Text name = ConfigFileName(s);
  kit::AcquireLock(s.dos, name);
  bool loaded = false;
  if (kit::FileExists(s.dos, name)) {
    kit::RecordFile file(s.dos, name, ConfigRecord::kSize);
    file.Reset();
    // A file too short for a record is the one failure that is tested
    // here; a fault of the disk ends the program like any other read.
    DosError err = file.TryRead(s.config.bytes.data());
    if (err != platform::kDiskReadError) kit::Check(s.dos, err);
    loaded = err == platform::kOk;
    file.Close();
  }
  if (!loaded) SetConfigDefaults(s);
  kit::ReleaseLock(s.dos, name);
}

bool LoadChosenConfig(Setup& s) {
  const Text name = ConfigFileName(s);
  bool loaded = false;
  if (kit::FileExists(s.dos, name)) {
    kit::AcquireLock(s.dos, name);
    kit::RecordFile file(s.dos, name, ConfigRecord::kSize);
    file.Reset();
    DosError err = file.TryRead(s.config.bytes.data());
    if (err != platform::kDiskReadError) kit::Check(s.dos, err);
    loaded = err == platform::kOk;
    file.Close();
    kit::ReleaseLock(s.dos, name);
  }
  // Nothing of the game chosen before is carried into this one.
  if (!loaded) {
    s.config = ConfigRecord{};
    SetConfigDefaults(s);
  }
  return loaded;
}

void SaveConfig(Setup& s) {
  const Text name = ConfigFileName(s);
  kit::RewriteFile(s.dos, kit::Rewrite{.target = name, .locks = {name}}, [&](kit::NewFile& out) {
    out.Write(std::string_view(reinterpret_cast<const char*>(s.config.bytes.data()), s.config.bytes.size()));
    return true;
  });
}

}  // namespace setup
