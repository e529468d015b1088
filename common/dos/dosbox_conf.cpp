#include "dos/dosbox_conf.h"

#include <array>
#include <initializer_list>

namespace platform {
namespace {

// The sections DOSBox 0.74-3 knows. A header that names another one (or
// names it with blanks inside the brackets) leaves the lines under it in
// the section before: after [autoexec], they are still commands.
constexpr std::string_view kSections[] = {"sdl", "dosbox",  "render",   "cpu",    "mixer", "midi", "sblaster",
                                          "gus", "speaker", "joystick", "serial", "dos",   "ipx",  "autoexec"};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool Mentions(std::string_view text, std::string_view word) {
  for (size_t i = 0; i + word.size() <= text.size(); ++i) {
    if (SameWord(text.substr(i, word.size()), word)) return true;
  }
  return false;
}

// What DOSBox trims off both ends of every line of the file.
std::string_view Trim(std::string_view s) {
  constexpr std::string_view kBlank = " \r\t\f\n";
  const size_t first = s.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlank) - first + 1);
}

std::string_view SkipBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  return s.substr(i);
}

struct Line {
  int number;
  std::string text;
};

// The lines of the [autoexec] sections, in order, as DOSBox keeps them:
// trimmed, without those that begin with # or %. DOSBox hands the section
// on as one C string, so a NUL byte inside a line ends the section there;
// `*cut` gets the number of that line.
std::vector<Line> AutoexecLines(std::string_view bytes, int* cut) {
  std::vector<Line> out;
  bool in_autoexec = false;
  int number = 0;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = Trim(bytes.substr(pos, end - pos));
    pos = end + 1;
    ++number;
    if (line.empty() || line[0] == '#' || line[0] == '%' || line[0] == '\0') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      if (close == std::string_view::npos) continue;
      const std::string_view name = line.substr(1, close - 1);
      for (std::string_view known : kSections) {
        if (SameWord(name, known)) in_autoexec = SameWord(name, "autoexec");
      }
      continue;
    }
    if (!in_autoexec) continue;
    const size_t nul = line.find('\0');
    out.push_back(Line{number, std::string(line.substr(0, nul))});
    if (nul != std::string_view::npos) {
      *cut = number;
      break;
    }
  }
  return out;
}

// A line as DOSBox's batch reader passes it on: control bytes dropped,
// but for tab, escape and backspace.
std::string BatchText(std::string_view line) {
  std::string out;
  for (const char ch : line) {
    const auto c = static_cast<unsigned char>(ch);
    if (c > 31 || c == 0x1B || c == '\t' || c == 8) out += ch;
  }
  return out;
}

// The line without its redirections: outside double quotes, the shell
// takes "> file", ">> file" and "< file" out, and what follows a "|" is
// the next command's.
std::string WithoutRedirections(std::string_view s) {
  std::string out;
  bool quote = false;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"') quote = !quote;
    if (quote || (c != '<' && c != '>' && c != '|')) {
      out += c;
      ++i;
      continue;
    }
    if (c == '|') break;
    ++i;
    if (c == '>' && i < s.size() && s[i] == '>') ++i;
    while (i < s.size() && s[i] == ' ') ++i;
    while (i < s.size() && s[i] != ' ' && s[i] != '<' && s[i] != '>' && s[i] != '|') ++i;
  }
  return out;
}

// The shell's command word and the rest of the line, which begins with
// the blank, slash or equals sign that ended the word.
void SplitCommand(std::string_view line, std::string_view* command, std::string_view* rest) {
  line = SkipBlanks(line);
  size_t i = 0;
  while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '/' && line[i] != '=') ++i;
  *command = line.substr(0, i);
  *rest = line.substr(i);
}

// True when `command` runs DOSBox's program `name` from its own drive:
// "mount", "MOUNT.COM", "Z:\mount".
bool IsProgram(std::string_view command, std::string_view name) {
  if (command.size() >= 2 && Lower(command[0]) == 'z' && command[1] == ':') {
    command.remove_prefix(2);
    if (!command.empty() && command[0] == '\\') command.remove_prefix(1);
  }
  if (command.size() > 4 && SameWord(command.substr(command.size() - 4), ".com")) command.remove_suffix(4);
  return SameWord(command, name);
}

// A program's words as DOSBox splits its command line: at blanks only; a
// double quote at the start of a word runs to the next one, which ends
// the word (an unclosed one runs to the end); elsewhere it is a character.
std::vector<std::string> Words(std::string_view s) {
  std::vector<std::string> words;
  std::string word;
  char ends = 0;  // what ends the word being read: '"' in a quote, ' ' elsewhere; 0 between words
  for (const char c : s) {
    if (ends == 0) {
      if (c == '"') {
        ends = '"';
      } else if (c != ' ') {
        word += c;
        ends = ' ';
      }
    } else if (c != ends) {
      word += c;
    } else {
      ends = 0;
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (ends != 0) words.push_back(std::move(word));
  return words;
}

// DOSBox's look for an option: the first word that is `name` in any case
// and has a word after it, which is its value; `remove` takes both away.
bool TakeOption(std::vector<std::string>& words, std::string_view name, std::string* value, bool remove) {
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    if (!SameWord(words[i], name)) continue;
    *value = words[i + 1];
    if (remove)
      words.erase(words.begin() + static_cast<std::ptrdiff_t>(i), words.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    return true;
  }
  return false;
}

bool HasWord(const std::vector<std::string>& words, std::string_view name) {
  for (const std::string& word : words) {
    if (SameWord(word, name)) return true;
  }
  return false;
}

// The drive letter a word names: "d" or "d:"; -1 for anything else.
int DriveOf(const std::string& word) {
  if (word.empty() || word.size() > 2 || (word.size() == 2 && word[1] != ':') || !IsLetter(word[0])) return -1;
  return Upper(word[0]) - 'A';
}

std::string Drive(int d) { return std::string(1, static_cast<char>('A' + d)) + ":"; }

// The drive a mount line's words name, as DOSBox takes its letter: the
// first word once the options with a value are taken out; -1 when they
// name none, or for a line that mounts nothing (-u, -z, -cd).
int LetterOf(std::vector<std::string> words, bool image) {
  std::string value;
  if (TakeOption(words, "-u", &value, false)) return -1;
  if (!image && (TakeOption(words, "-z", &value, false) || HasWord(words, "-cd"))) return -1;
  const std::initializer_list<std::string_view> options = {"-t", "-freesize", "-size"};
  const std::initializer_list<std::string_view> image_options = {"-t", "-fs", "-size"};
  for (std::string_view option : image ? image_options : options) TakeOption(words, option, &value, true);
  return words.empty() ? -1 : DriveOf(words[0]);
}

// What the [autoexec] commands do to DOSBox's drives, one after the other.
// A line the kit does not follow leaves its drive unmapped, and says so;
// where DOSBox may still mount something there (a disk image, a relative
// path...), the drive stays unmapped for the lines after it too, since
// DOSBox refuses them if it did.
class Drives {
 public:
  Drives(const std::optional<std::string>& home, const std::function<bool(const std::string&)>& is_dir)
      : home_(home), is_dir_(is_dir) {
    held_[25].kind = Held::kOwn;
  }

  void Mount(int line, std::vector<std::string> words);
  void ImageMount(int line, std::vector<std::string> words);
  void Note(int line, std::string why) { out_.notes.push_back(DosboxNote{line, std::move(why)}); }
  /// A line that would have mounted drive `d` (-1: none the kit can tell)
  /// and mounts nothing the kit follows, told with why and the drive it
  /// leaves unmapped.
  void NotFollowed(int line, int d, const std::string& why) { Note(line, why + Leaves(d)); }
  /// The same for a line that DOSBox may run and mount drive `d` by, the
  /// kit cannot tell how: `may` says what it may do ("line 4 mounts D:").
  void MayMount(int line, int d, const std::string& why, std::string may);

  DosboxDrives Take() {
    for (const Held& held : held_) {
      if (held.kind == Held::kMount) out_.mounts.push_back(held.mount);
    }
    return std::move(out_);
  }

 private:
  struct Held {
    enum Kind { kFree, kOwn, kMount, kUnknown } kind = kFree;
    DosboxMount mount;  // kMount: the drive, kUnknown: its line
    std::string may;    // kUnknown: what the line may do, which the kit cannot tell
  };

  void Unmount(int line, const std::string& word);
  // Why DOSBox refuses to mount drive `d` again, when it is held.
  std::optional<std::string> Taken(int d) const;
  // "; D: is not mapped" for a drive that no line before has mounted.
  std::string Leaves(int d) const;

  const std::optional<std::string>& home_;
  const std::function<bool(const std::string&)>& is_dir_;
  std::array<Held, 26> held_{};
  bool own_moved_ = false;
  DosboxDrives out_;
};

std::optional<std::string> Drives::Taken(int d) const {
  const Held& held = held_[static_cast<size_t>(d)];
  const std::string line = std::to_string(held.mount.line);
  switch (held.kind) {
    case Held::kFree: return std::nullopt;
    case Held::kOwn: return "DOSBox refuses it: " + Drive(d) + " is DOSBox's own drive";
    case Held::kMount: return "DOSBox refuses it: " + Drive(d) + " is mounted already, by line " + line;
    case Held::kUnknown:
      return "DOSBox refuses it if " + held.may + ", which the kit cannot tell; " + Drive(d) + " is not mapped";
  }
  return std::nullopt;
}

std::string Drives::Leaves(int d) const {
  if (d < 0) return {};
  const Held::Kind kind = held_[static_cast<size_t>(d)].kind;
  if (kind == Held::kMount || kind == Held::kOwn) return {};
  return "; " + Drive(d) + " is not mapped";
}

void Drives::MayMount(int line, int d, const std::string& why, std::string may) {
  NotFollowed(line, d, why);
  if (d < 0 || held_[static_cast<size_t>(d)].kind != Held::kFree) return;
  held_[static_cast<size_t>(d)] =
      Held{Held::kUnknown, DosboxMount{static_cast<char>('A' + d), "", line, false}, std::move(may)};
}

void Drives::Unmount(int line, const std::string& word) {
  const int d = word.empty() || !IsLetter(word[0]) ? -1 : Upper(word[0]) - 'A';
  if (d < 0) return;
  Held& held = held_[static_cast<size_t>(d)];
  if (held.kind == Held::kFree || held.kind == Held::kOwn) return;  // DOSBox frees nothing
  Note(line, "frees " + Drive(d) + ", which line " + std::to_string(held.mount.line) + " mounted");
  held = Held{};
}

void Drives::Mount(int line, std::vector<std::string> words) {
  if (words.empty()) return;  // lists the drives
  std::string value;
  if (TakeOption(words, "-u", &value, false)) return Unmount(line, value);
  if (!own_moved_ && TakeOption(words, "-z", &value, false)) {
    // DOSBox's own drive moves once, to a free letter.
    const int to = value.empty() || !IsLetter(value[0]) ? -1 : Upper(value[0]) - 'A';
    if (to >= 0 && to < 25 && held_[static_cast<size_t>(to)].kind == Held::kFree) {
      held_[static_cast<size_t>(to)] = held_[25];
      held_[25] = Held{};
      own_moved_ = true;
    }
    return;
  }
  if (HasWord(words, "-cd")) return;  // lists the CD-ROM drives of the host
  std::string type = "dir";
  TakeOption(words, "-t", &type, true);
  TakeOption(words, "-freesize", &value, true);
  TakeOption(words, "-size", &value, true);
  const int d = words.empty() ? -1 : DriveOf(words[0]);
  if (type != "dir" && type != "floppy" && type != "cdrom") {
    return NotFollowed(line, d, "DOSBox refuses it: its -t names no type that DOSBox mounts (dir, floppy, cdrom)");
  }
  if (d < 0) {
    return Note(line,
                "DOSBox refuses it: the drive letter is not its first word after -t, -freesize and -size with "
                "their values (a -label must follow the path)");
  }
  if (words.size() < 2 || words[1].empty()) return NotFollowed(line, d, "DOSBox refuses it: it names no directory");
  std::string path = words[1];
  if (path[0] == '-') {
    return NotFollowed(line, d,
                       "DOSBox refuses it: where the path belongs stands an option (a -label must follow the path)");
  }
  const std::string may = "line " + std::to_string(line) + " mounts " + Drive(d);
  if (path[0] == '~' && (path.size() == 1 || path[1] == '/')) {
    if (!home_) return MayMount(line, d, "its path begins with ~, the home directory, and HOME is not set", may);
    path = *home_ + path.substr(1);
  } else if (path[0] == '~') {
    return MayMount(line, d,
                    "its path begins with ~ and a user's name: the kit does not look up other users' home "
                    "directories; write the path in full",
                    may);
  }
  if (path.empty() || path[0] != '/') {
    return MayMount(line, d,
                    "a relative path: what it names depends on the directory DOSBox is started from; write the "
                    "path in full",
                    may);
  }
  if (!is_dir_(path)) return NotFollowed(line, d, "DOSBox refuses it: " + path + " is no directory");
  if (auto why = Taken(d)) return Note(line, *why);
  held_[static_cast<size_t>(d)] =
      Held{Held::kMount, DosboxMount{static_cast<char>('A' + d), path, line, type == "cdrom"}, {}};
}

void Drives::ImageMount(int line, std::vector<std::string> words) {
  std::string value;
  if (TakeOption(words, "-u", &value, false)) return Unmount(line, value);
  for (std::string_view option : {"-t", "-fs", "-size"}) TakeOption(words, option, &value, true);
  if (words.empty()) return;
  const int d = DriveOf(words[0]);
  if (d < 0) return Note(line, "imgmount mounts a disk image, which the kit cannot look into");
  if (auto why = Taken(d)) return Note(line, "imgmount: " + *why);
  MayMount(line, d, "imgmount mounts a disk image on " + Drive(d) + ", which the kit cannot look into",
           "the disk image of line " + std::to_string(line) + " mounts on " + Drive(d));
}

// One command of the [autoexec], as far as the drives care.
struct Command {
  enum Kind { kOther, kMount, kImageMount, kCondition, kGoto, kExit } kind = kOther;
  int line = 0;
  bool percent = false;  // the line holds a %, which DOSBox replaces first
  std::vector<std::string> words;
  int letter = -1;  // the drive it would mount (a condition: its mount's), -1 when the kit cannot tell
};

Command CommandOf(const Line& line) {
  Command out;
  out.line = line.number;
  std::string text = BatchText(line.text);
  if (text.empty() || text[0] == ':') return out;  // a label, or nothing
  out.percent = text.find('%') != std::string::npos;
  std::string_view rest = SkipBlanks(text);
  if (!rest.empty() && rest[0] == '@') rest.remove_prefix(1);
  const std::string shell = WithoutRedirections(rest);
  std::string_view command;
  SplitCommand(shell, &command, &rest);
  // LH, LOADHIGH and CALL run the command that follows them.
  while (SameWord(command, "lh") || SameWord(command, "loadhigh") || SameWord(command, "call")) {
    SplitCommand(rest, &command, &rest);
  }
  if (IsProgram(command, "mount")) {
    out.kind = Command::kMount;
  } else if (IsProgram(command, "imgmount")) {
    out.kind = Command::kImageMount;
  } else if (SameWord(command, "if") || SameWord(command, "for")) {
    if (Mentions(rest, "mount")) out.kind = Command::kCondition;
  } else if (SameWord(command, "goto")) {
    out.kind = Command::kGoto;
  } else if (SameWord(command, "exit")) {
    out.kind = Command::kExit;
  }
  if (out.kind == Command::kMount || out.kind == Command::kImageMount) {
    out.words = Words(rest);
    out.letter = LetterOf(out.words, out.kind == Command::kImageMount);
  } else if (out.kind == Command::kCondition) {
    // The drive of the mount the condition runs: "if exist x mount d /srv/d".
    const std::vector<std::string> words = Words(rest);
    for (size_t i = 0; i < words.size(); ++i) {
      const bool image = IsProgram(words[i], "imgmount");
      if (!image && !IsProgram(words[i], "mount")) continue;
      out.letter =
          LetterOf(std::vector<std::string>(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end()), image);
      break;
    }
  }
  return out;
}

bool BearsOnDrives(const Command& c) {
  return c.kind == Command::kMount || c.kind == Command::kImageMount || c.kind == Command::kCondition;
}

}  // namespace

DosboxDrives ReadDosboxConf(std::string_view bytes, const std::optional<std::string>& home,
                            const std::function<bool(const std::string&)>& is_dir) {
  int cut = 0;
  std::vector<Command> commands;
  for (const Line& line : AutoexecLines(bytes, &cut)) commands.push_back(CommandOf(line));

  // A goto matters only before a line that bears on the drives.
  size_t last_mount = 0;
  for (size_t i = 0; i < commands.size(); ++i) {
    if (BearsOnDrives(commands[i])) last_mount = i;
  }

  Drives drives(home, is_dir);
  int exit_line = 0;
  for (size_t i = 0; i < commands.size(); ++i) {
    const Command& c = commands[i];
    const std::string may = c.letter < 0 ? "" : "line " + std::to_string(c.line) + " mounts " + Drive(c.letter);
    if (exit_line != 0) {
      if (BearsOnDrives(c)) {
        drives.NotFollowed(c.line, c.letter,
                           "DOSBox never runs it: it ends at the exit of line " + std::to_string(exit_line));
      }
      continue;
    }
    switch (c.kind) {
      case Command::kOther: break;
      case Command::kExit: exit_line = c.line; break;
      case Command::kCondition:
        drives.MayMount(c.line, c.letter,
                        "a mount under a condition (if, for), which the kit does not weigh; it is not followed", may);
        break;
      case Command::kGoto:
        if (i < last_mount) {
          drives.Note(c.line, "a goto, which may pass over the mounts after it; the kit follows every line in turn");
        }
        break;
      case Command::kMount:
      case Command::kImageMount:
        if (c.percent) {
          drives.MayMount(c.line, c.letter,
                          "it holds a %, which DOSBox replaces by its own variables first; it is not followed", may);
        } else if (c.kind == Command::kMount) {
          drives.Mount(c.line, c.words);
        } else {
          drives.ImageMount(c.line, c.words);
        }
        break;
    }
  }
  if (cut != 0) drives.Note(cut, "a NUL byte: DOSBox reads no more of [autoexec] after it");
  return drives.Take();
}

}  // namespace platform
