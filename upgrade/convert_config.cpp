#include "upgrade/convert_config.h"

#include <algorithm>

#include "kit/addon.h"
#include "kit/files.h"
#include "kit/record_file.h"

namespace upgrade {

using kit::ConfigRecord;

static_assert(OldConfigRecord::kLordPath == ConfigRecord::kLordPath);
static_assert(OldConfigRecord::kSysopName == ConfigRecord::kSysopName);
static_assert(OldConfigRecord::kReserved == ConfigRecord::kReserved);
static_assert(OldConfigRecord::kReservedSize == ConfigRecord::kReservedSize);
static_assert(OldConfigRecord::kSize == ConfigRecord::kGszPath);

ConfigRecord ConvertConfigRecord(const OldConfigRecord& old) {
  ConfigRecord rec;
  std::copy(old.bytes.begin(), old.bytes.end(), rec.bytes.begin());
  rec.SetGszPath("Set Me!");
  return rec;
}

// A size that both layouts divide (an empty file among them) counts as
// version 1.0, so an empty 1.0 file is still converted.
bool IsNewLayoutConfig(Dos& dos, const Text& name) {
  platform::DosFileInfo info;
  if (dos.files().GetAttributes(name, &info) != platform::kOk || info.is_dir) return false;
  return info.size % ConfigRecord::kSize == 0 && info.size % OldConfigRecord::kSize != 0;
}

// The new file is built whole beside the old one, pushed to the disk and
// renamed over it: the name holds the 1.0 file or the complete 1.5 file at
// every moment, and a run that stops before the rename is done again by
// the next one.
void ConvertConfig(Dos& dos, uint8_t n) {
  const Text name = ConfigFileName(dos, n);
  if (IsNewLayoutConfig(dos, name)) return;
  const Text temp = kit::Cut(kit::GameDirOf(dos, n) + "NewCfg.Krv");

  ConvertRecordFile(dos, name, temp, name, ConvertConfigRecord);
}

}  // namespace upgrade
