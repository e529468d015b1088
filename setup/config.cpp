#include "setup/config.h"

#include <algorithm>

#include "kit/files.h"
#include "kit/game_files.h"
#include "kit/locks.h"
#include "kit/record_file.h"
#include "kit/rewrite.h"

namespace setup {

using kit::ConfigRecord;
using platform::DosError;

void SetConfigDefaults(State& s) {
  s.config.SetLordPath("C:\\Lord\\");
  s.config.SetSysopName("Your Name Here");
  std::fill_n(&s.config.bytes[ConfigRecord::kReserved], 10, uint8_t{0});
  s.config.SetGszPath("Set Me!");
}

namespace {

// The record in memory is the one the game's file holds now (read or just
// saved): its LORD directory is the one the batch names, until another
// game's file is read or saved.
void KeepForBatch(State& s) {
  const Text lord = s.config.LordPath();
  s.batch_lord = State::GameLord{s.GameNumber, lord};
  // "C:\LORD\" and "c:\lord" are one directory to DOS.
  auto same = [](Text a, Text b) {
    for (Text* t : {&a, &b}) {
      if (!t->empty() && t->back() == '\\') t->pop_back();
    }
    return kit::UpperText(a) == kit::UpperText(b);
  };
  for (const Text& seen : s.lords_seen) {
    if (same(seen, lord)) return;
  }
  s.lords_seen.push_back(lord);
}

}  // namespace

void LoadConfig(State& s) {
  const Text name = kit::ConfigFileName(s.GameDir);
  kit::AcquireLock(s.dos, name);
  kit::RecordFile file(s.dos, name, ConfigRecord::kSize);
  file.Reset();
  file.Read(s.config.bytes.data());
  file.Close();
  kit::ReleaseLock(s.dos, name);
  KeepForBatch(s);
}

namespace {

// Reads the stored record into memory under the file's lock; false when
// there is none that can be read whole (no file, or one shorter than a
// record, which is the one failure tested here: a fault of the disk ends
// the program like any other read).
bool ReadStoredRecord(State& s) {
  const Text name = kit::ConfigFileName(s.GameDir);
  kit::AcquireLock(s.dos, name);
  const bool loaded = ReadConfigRecord(s.dos, s.GameDir, &s.config);
  kit::ReleaseLock(s.dos, name);
  if (loaded) KeepForBatch(s);
  return loaded;
}

}  // namespace

bool ReadConfigRecord(Dos& dos, const Text& game_dir, ConfigRecord* config) {
  const Text name = kit::ConfigFileName(game_dir);
  if (!kit::FileExists(dos, name)) return false;
  kit::RecordFile file(dos, name, ConfigRecord::kSize);
  file.Reset();
  DosError err = file.TryRead(config->bytes.data());
  if (err != platform::DosError::kDiskReadError) kit::FailOnError(dos, err, kit::Doing{"Reading", name});
  file.Close();
  return err == platform::DosError::kOk;
}

// A file that cannot be read whole is not emptied here: the defaults go
// into memory only, and the file changes when SaveConfig replaces it. So a
// program stopped before the save leaves the file as it found it.
void LoadConfigOrDefaults(State& s) {
  if (!ReadStoredRecord(s)) SetConfigDefaults(s);
}

bool LoadChosenConfig(State& s) {
  if (kit::FileExists(s.dos, kit::ConfigFileName(s.GameDir)) && ReadStoredRecord(s)) return true;
  // Nothing of the game chosen before is carried into this one.
  s.config = ConfigRecord{};
  SetConfigDefaults(s);
  return false;
}

void SaveConfig(State& s) {
  const Text name = kit::ConfigFileName(s.GameDir);
  kit::RewriteFile(s.dos, kit::Rewrite{.target = name, .locks = {name}}, [&](kit::NewFile& out) {
    out.Write(std::string_view(reinterpret_cast<const char*>(s.config.bytes.data()), s.config.bytes.size()));
    return true;
  });
  KeepForBatch(s);
}

}  // namespace setup
