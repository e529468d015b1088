#include "upgrade/convert_config.h"

#include <algorithm>

#include "kit/files.h"
#include "kit/game_files.h"
#include "kit/locks.h"

namespace upgrade {

using kit::ConfigRecord;

void ConvertConfigBytes(const uint8_t* from, uint8_t* to) {
  ConfigRecord rec;
  std::copy(from, from + OldConfigRecord::kSize, rec.bytes.begin());
  rec.SetGszPath("Set Me!");
  std::copy(rec.bytes.begin(), rec.bytes.end(), to);
}

ConfigRecord ConvertConfigRecord(const OldConfigRecord& old) {
  ConfigRecord rec;
  ConvertConfigBytes(old.bytes.data(), rec.bytes.data());
  return rec;
}

// A size that both layouts divide (an empty file among them) counts as
// version 1.0, so an empty 1.0 file is still converted.
bool IsNewLayoutConfig(Dos& dos, const Text& name) {
  platform::DosFileInfo info;
  if (dos.files().GetAttributes(name, &info) != platform::DosError::kOk || info.is_dir) return false;
  return info.size % ConfigRecord::kSize == 0 && info.size % OldConfigRecord::kSize != 0;
}

// The configuration's lock is held from the look at its layout to the
// replace, as setup holds it around its own save: a record that setup saves
// meanwhile is never taken for one of version 1.0.
void ConvertConfig(kit::RewriteBatch& batch, Dos& dos, uint8_t n, kit::Backup* backup) {
  const Text name = ConfigFileOf(dos, n);
  // The usual case, settled without a lock; a lock that a killed run left
  // beside the file it had converted goes.
  if (IsNewLayoutConfig(dos, name)) {
    kit::ClearDeadLock(dos, name);
    return;
  }
  batch.Add(kit::Rewrite{.target = name, .locks = {name}, .backup = backup}, [&](kit::NewFile& out) {
    if (IsNewLayoutConfig(dos, name)) return false;
    ConvertRecords<OldConfigRecord, ConfigRecord>(dos, name, out, ConvertConfigBytes);
    return true;
  });
}

}  // namespace upgrade
