// DOS paths on the host: the drive letters mapped to host directories, and
// the parsing of a DOS path (drive, backslashes, "." and "..") into the
// components of an absolute path. Case-insensitive lookup of the components
// is DosFiles' work.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The longest name, drive and directories included, that DOS takes for a
/// file or directory; a longer one fails with "path not found".
inline constexpr size_t kDosNameMax = 79;

/// The name of a file or directory as a program gives it to DOS: drive,
/// directories and name, in code page 437. Any text makes a name; one that
/// is longer than DOS takes does not fit, and every file operation refuses
/// it (kPathNotFound) rather than cut it into another name.
class DosName {
 public:
  DosName(std::string_view text) : text_(text) {}    // NOLINT: every text is a name
  DosName(const std::string& text) : text_(text) {}  // NOLINT
  DosName(const char* text) : text_(text) {}         // NOLINT

  const std::string& text() const { return text_; }
  /// True when DOS takes the name: at most kDosNameMax characters.
  bool fits() const { return text_.size() <= kDosNameMax; }

 private:
  std::string text_;
};

/// Where a drive's host directory came from, as the reports tell it.
struct DriveSource {
  std::string variable;  // the DOS_DRIVE_x that names it; else
  std::string file;      // the DOSBox configuration whose [autoexec] mounts it,
  int line = 0;          // at this line
  bool cdrom = false;    // mounted as a CD-ROM: DOS programs under DOSBox only read it
};

/// Which host directory stands for each drive letter, and where each came
/// from.
class DriveMap {
 public:
  /// Reads DOS_DRIVE_A to DOS_DRIVE_Z through `getenv`. Without DOS_DRIVE_C,
  /// drive C: is the host root; other letters exist only when set.
  static DriveMap FromEnvironment(const std::function<const char*(const char*)>& getenv);

  /// Maps `letter` (A to Z) to `host_dir`, made absolute and without
  /// symbolic links when it exists.
  void Set(char letter, const std::string& host_dir, DriveSource source = {});
  /// Makes drive C: the host's root, because nothing named it.
  void SetDefaultC();

  /// The host directory of drive `drive` (0 for A:), empty when unmapped.
  const std::string& Root(int drive) const { return roots_[drive]; }
  /// Where drive `drive` came from.
  const DriveSource& Source(int drive) const { return sources_[drive]; }
  /// True when drive `drive` is the host's root only because nothing
  /// named drive C: (no DOS_DRIVE_C, no DOSBox configuration read).
  bool IsDefault(int drive) const { return drive == 2 && c_is_default_; }

  /// What the reports tell besides the drives: the configuration read,
  /// its lines that mount nothing the kit can follow, a variable that wins
  /// over a mount. Sentences.
  const std::vector<std::string>& notes() const { return notes_; }
  void AddNote(std::string note) { notes_.push_back(std::move(note)); }
  /// The DOSBox configuration whose mounts the map holds, empty when none
  /// was read.
  const std::string& config() const { return config_; }
  void SetConfig(std::string file) { config_ = std::move(file); }

  /// True when some drive's host directory holds the absolute host
  /// directory `host_dir`.
  bool Holds(const std::string& host_dir) const { return DriveOf(host_dir) >= 0; }

  /// The DOS form ("C:\DOORS\KORV\") of an absolute host directory, under
  /// the drive whose host directory holds it most closely; nullopt when no
  /// drive holds it or a name in it has no code page 437 form or holds a
  /// backslash.
  std::optional<std::string> DosDirOf(const std::string& host_dir) const;

 private:
  // The drive whose host directory holds `host_dir` most closely, or -1.
  int DriveOf(const std::string& host_dir) const;

  std::array<std::string, 26> roots_;
  std::array<DriveSource, 26> sources_;
  bool c_is_default_ = false;
  std::vector<std::string> notes_;
  std::string config_;
};

/// An absolute DOS path: a drive and its components, in code page 437.
struct DosPath {
  int drive = 2;  // 0 is A:, 2 is C:
  std::vector<std::string> parts;
  /// True when the text ended with a backslash (it names a directory).
  bool trailing_slash = false;
};

/// The absolute path that `text` names, seen from the current directory
/// `cwd` (used for relative paths on its own drive; other drives start at
/// their root). nullopt for a name that DOS refuses: a bad drive letter, an
/// empty component name after all, wildcards or characters that a DOS name
/// cannot hold.
std::optional<DosPath> ParseDosPath(std::string_view text, const DosPath& cwd);

/// The DOS text of a path: "C:\" for the root, "C:\LORD" for a directory.
std::string DosPathText(const DosPath& path);

/// True when `a` and `b` are the same name to DOS: letters a to z match
/// their capitals, every other byte only itself.
bool DosNamesEqual(std::string_view a, std::string_view b);

}  // namespace platform
