// The drives of a DOSBox configuration file, read as DOSBox 0.74-3 reads
// it: the mount commands of its [autoexec] section, run in order, and the
// lines bearing on the drives that cannot be followed (a disk image, a
// relative path, a condition...) or that DOSBox refuses, each with why.
// Pure: the file's bytes come in, and the host is asked only whether a
// path is a directory.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// A drive that the configuration's [autoexec] mounts on a host directory.
struct DosboxMount {
  char letter = 'C';     // 'A' to 'Z'
  std::string host_dir;  // absolute, as the line names it with ~ made the home directory
  int line = 0;          // the line of its mount command in the file, from 1
  bool cdrom = false;    // mounted with -t cdrom: DOS programs may only read it
};

/// A line of the [autoexec] that bears on the drives and mounts nothing
/// the kit can follow, or frees a drive.
struct DosboxNote {
  int line = 0;
  std::string why;  // a sentence, without its full stop
};

/// What a configuration file mounts.
struct DosboxDrives {
  std::vector<DosboxMount> mounts;  // by drive letter, A: first
  std::vector<DosboxNote> notes;    // by line
};

/// The drives that DOSBox mounts from the configuration file `bytes` (any
/// bytes). `home` is the home directory that ~ stands for (nullopt when it
/// is not known); `is_dir` tells whether an absolute host path is a
/// directory, as DOSBox looks when it mounts.
DosboxDrives ReadDosboxConf(std::string_view bytes, const std::optional<std::string>& home,
                            const std::function<bool(const std::string&)>& is_dir);

}  // namespace platform
