#include "upgrade/convert_entry.h"

#include <algorithm>

#include "dos/cp437.h"
#include "kit/entry.h"
#include "kit/files.h"
#include "kit/game_files.h"
#include "kit/record_file.h"
#include "kit/rewrite.h"
#include "kit/text_file.h"
#include "upgrade/convert_config.h"

namespace upgrade {

// A list that is not there ends the run at this game, while its progress
// character is the one on the screen, before any later game is shown.
Text ListOfGame(Dos& dos, uint8_t n, const std::source_location& where) {
  OldConfigRecord config;
  {
    kit::RecordFile file(dos, ConfigFileOf(dos, n), OldConfigRecord::kSize);
    file.Reset(where, 1);
    file.Read(config.bytes.data(), where, 2);
    file.Close(where, 3);
  }
  const Text list = kit::JoinPath(config.LordPath(), "3rdparty.dat");
  platform::DosFileInfo info;
  if (const platform::DosError err = dos.files().GetAttributes(list, &info); err != platform::DosError::kOk) {
    // The game's configuration names the path: the note tells which one,
    // and how to go on past the game.
    const Text config_file = ConfigFileOf(dos, n);
    const Text game_dir = kit::GameDirOf(dos, n);
    const std::string remedy = "correct the path in that file, or move the game's directory " +
                               platform::Shown(game_dir.substr(0, game_dir.size() - 1)) + " aside";
    kit::Doing doing{"Looking for LORD's list", list};
    doing.named_in = config_file;
    doing.remedy = remedy;
    kit::FailOnError(dos, err, doing, where, 4);
  }
  return list;
}

void EntryConversion::Add(uint8_t n, const std::source_location& where) {
  const Text list = ListOfGame(dos_, n, where);
  if (!lines_.empty() && list != list_) Rewrite();
  list_ = list;
  lines_.emplace(OldLaunchLine(dos_, n), Waiting{kit::LaunchLine(dos_, n), n, 0, {}});
  if (!before_failure_) before_failure_ = std::make_unique<platform::Dos::BeforeFailure>(dos_, [this] { Rewrite(); });
}

bool EntryConversion::Finish() {
  if (!lines_.empty()) Rewrite();
  return replaced_;
}

void EntryConversion::Rewrite() {
  before_failure_.reset();
  if (watcher_) {
    std::vector<uint8_t> games;
    for (const auto& [old_line, waiting] : lines_) games.push_back(waiting.game);
    std::sort(games.begin(), games.end());
    watcher_->ListRewrite(list_, games, [this] { RehearseList(); });
  } else {
    RewriteList();
  }
  lines_.clear();
}

// LORD's lines are carried through whole, whatever their length and
// however they end; each is written back with CR LF. The list is rewritten
// under its lock, the one setup takes for its own rewrites of the list, so
// that an install or an uninstall at the same moment loses nothing. Only
// the exact 1.0 line is replaced; the lines that differ from it in letter
// case alone stay, and are counted (and told to a watcher). A list that
// would come back byte for byte as it stands (no line replaced, every line
// ending in CR LF, nothing after a Ctrl-Z) is left as it is: a run over
// games already converted changes nothing, and keeps nothing.
void EntryConversion::RewriteList() {
  // A list gone since its games were seen ends the run before its lock is
  // made, so nothing is left behind in LORD's directory.
  platform::DosFileInfo info;
  kit::FailOnError(dos_, dos_.files().GetAttributes(list_, &info), kit::Doing{"Looking for LORD's list", list_});
  std::map<std::string, Waiting*> by_upper;
  for (auto& [old_line, waiting] : lines_) by_upper.emplace(kit::UpperText(old_line), &waiting);
  kit::RewriteFile(
      dos_, kit::Rewrite{.target = list_, .locks = {list_}, .backup = backup_},
      [&](kit::NewFile& out) {
        kit::TextFile in(dos_, list_, kit::LineRule::kKeepWhole);
        in.Reset();
        out.ContentFrom(in.handle());
        written_.clear();
        bool replaced_here = false;
        while (!in.Eof()) {
          const std::string_view line = in.ReadLnView();
          auto it = lines_.find(line);
          if (it != lines_.end()) {
            replaced_ = replaced_here = true;
            ++it->second.found;
            Put(out, it->second.line);
            continue;
          }
          if (auto same = by_upper.find(kit::UpperText(line)); same != by_upper.end()) {
            same->second->other_case.emplace_back(line);
          }
          Put(out, line);
        }
        in.Close();
        return replaced_here || !StandsAsWritten();
      },
      std::source_location::current(), watcher_);
  size_t left = 0;
  for (const auto& [old_line, waiting] : lines_) {
    left += waiting.other_case.size();
    if (watcher_) watcher_->LineFound(waiting.game, list_, waiting.found, waiting.other_case);
  }
  if (left == 0) return;
  auto same_list = [this](const std::pair<Text, size_t>& l) { return l.first == list_; };
  if (auto it = std::find_if(left_.begin(), left_.end(), same_list); it != left_.end()) {
    it->second += left;
  } else {
    left_.emplace_back(list_, left);
  }
}

bool ConvertEntry(Dos& dos, uint8_t n) {
  EntryConversion conversion(dos);
  conversion.Add(n);
  return conversion.Finish();
}

// The rewrite of the list as a watcher sees it: the rewrite's own, then
// whether it changes the list's bytes though it replaces no line.
void EntryConversion::RehearseList() {
  RewriteList();
  bool replaced_here = false;
  uint8_t first = 255;
  for (const auto& [old_line, waiting] : lines_) {
    replaced_here = replaced_here || waiting.found > 0;
    first = std::min(first, waiting.game);
  }
  if (!replaced_here && !StandsAsWritten()) watcher_->ListWrittenAnew(first, list_);
}

// A line of the list's rewrite, its bytes also kept, to tell whether the
// rewrite changes the list's bytes.
void EntryConversion::Put(kit::NewFile& out, std::string_view line) {
  out.WriteLn(line);
  written_.append(line).append("\r\n");
}

// Whether the list holds the bytes its rewrite has just written: a list
// that DOS wrote comes back as it was, one of LF line ends, a last line
// without its end or bytes after a Ctrl-Z does not. A list that cannot be
// read again counts as changed.
bool EntryConversion::StandsAsWritten() {
  platform::DosHandle file;
  if (dos_.files().Open(list_, platform::DosOpen::kRead, &file) != platform::DosError::kOk) return false;
  std::string chunk(64 << 10, '\0');
  size_t at = 0;
  for (;;) {
    size_t got = 0;
    if (dos_.files().Read(file.fd(), chunk.data(), chunk.size(), &got) != platform::DosError::kOk) return false;
    if (got == 0) return at == written_.size();
    if (written_.compare(at, got, chunk, 0, got) != 0) return false;
    at += got;
  }
}

}  // namespace upgrade
