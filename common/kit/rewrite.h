// The one way the kit changes a file that holds data: the new content is
// built whole in a new file beside the old one, pushed to the disk and put
// in the old one's place in one step, under the lock files it is handed.
// A crash, a kill, a full disk or a power failure at any moment leaves the
// target with its old or its new content, never a mix or nothing.
#pragma once

#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "kit/files.h"

namespace kit {

/// Where a rewrite's new content goes. Text reaches the file in large
/// blocks: nobody reads it before it is complete.
class NewFile {
 public:
  /// Appends bytes as they are (a record, a part of a line).
  void Write(std::string_view bytes);
  /// Appends `text` and CR LF.
  void WriteLn(std::string_view text);

 private:
  friend void RewriteFile(Dos&, const struct Rewrite&, const std::function<bool(NewFile&)>&,
                          const std::source_location&);
  static constexpr size_t kBlock = 64 * 1024;

  NewFile(Dos& dos, const DosName& target, const std::source_location& where)
      : dos_(dos), target_(target), where_(where) {}
  /// A run that ends in the middle gives the handle back unwritten.
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  /// Creates the file on the disk, at the first block or at the end: a
  /// build that fails before it has written anything leaves nothing.
  void Create();
  void Flush();
  /// Pushes the complete file to the disk and puts it in the target's place.
  void Commit();
  /// Removes what was made of the file.
  void Discard();

  Dos& dos_;
  DosName target_;
  std::source_location where_;
  platform::SiblingFile sibling_;
  std::string buf_;
};

/// What a rewrite works on.
struct Rewrite {
  /// The file that receives the new content; it need not exist.
  DosName target = "";
  /// The guarded names whose locks are held over the whole rewrite, taken
  /// in this order before anything is read.
  std::vector<DosName> locks = {};
  /// The locks are given back in the order they were taken; otherwise in
  /// the reverse order.
  bool release_in_order = false;
  /// The first lock is taken as RequireFile takes it: when the target is
  /// missing, the program says so and ends.
  bool require_target = false;
};

/// Takes the locks, runs `build` to fill the new file (reading the old
/// content under the locks, if it wants), pushes the file to the disk, puts
/// it in the target's place and gives the locks back. The new file is made
/// by DosFiles::CreateSibling: a name of this process's own, never through
/// an entry already there. When `build` returns false the target is left
/// as it is and the new file removed. A read-only target ends the program
/// before anything is locked or made; any other failure ends it at once,
/// at the place of the caller, each step with its own pair.
void RewriteFile(Dos& dos, const Rewrite& how, const std::function<bool(NewFile&)>& build,
                 const std::source_location& where = std::source_location::current());

}  // namespace kit
