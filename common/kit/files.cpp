#include "kit/files.h"

namespace kit {

namespace {
// A look-up that may not guess: two host entries answer to the name, or
// the way to it is another user's link, which root does not follow.
void FailOnTwins(Dos& dos, DosError err, const DosName& name, const std::source_location& where) {
  if (platform::ExplainedRefusal(err)) Fail(dos, err, Doing{"Looking up", name}, where);
}

}  // namespace

bool FileExists(Dos& dos, const DosName& name, const std::source_location& where) {
  platform::DosFileInfo info;
  const DosError err = dos.files().GetAttributes(name, &info);
  FailOnTwins(dos, err, name, where);
  return err == DosError::kOk && !info.is_dir;
}

// "C:\LORD\" and "C:\LORD" ask about C:\LORD; "C:\" and "C:" about the
// root of C:, and "" about the root of the current drive.
bool DirExists(Dos& dos, const DosName& path, const std::source_location& where) {
  Text p(path.text());
  if (!p.empty() && p.back() == '\\') p.pop_back();
  if (!DosName(p).fits()) return false;
  if (p.empty() || p.back() == ':') p += '\\';
  platform::DosFileInfo info;
  const DosError err = dos.files().GetAttributes(p, &info);
  FailOnTwins(dos, err, path, where);
  return err == DosError::kOk && info.is_dir;
}

// Told at the end only while the file is still missing then: a run that
// has made it since (the first news file of an install, the empty list of
// an uninstall) leaves the sysop nothing to do about it. The look at the
// end never fails: a name that two entries answer to is no missing file.
void NoteNotFound(Dos& dos, std::string_view what, const DosName& name) {
  dos.NoteAtEnd(NotFoundNote(dos.files(), what, name), [&dos, name = Text(name.text())] {
    platform::DosFileInfo info;
    const DosError err = dos.files().GetAttributes(name, &info);
    return err == DosError::kOk ? info.is_dir : err != DosError::kNameTwins;
  });
}

void DeleteIfExists(Dos& dos, const DosName& name) {
  if (FileExists(dos, name)) FailOnError(dos, dos.files().Delete(name), Doing{"Deleting", name});
}

Text ProgramDir(const Dos& dos) {
  const std::string& path = dos.program_path();
  size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? Text() : AsText(path.substr(0, slash + 1));
}

Text ProgramDirUpper(const Dos& dos) { return UpperText(ProgramDir(dos)); }

Text JoinPath(std::string_view dir, std::string_view name) {
  Text out(dir);
  if (out.empty() || out.back() != '\\') out += '\\';
  return AsText(out + Text(name));
}

}  // namespace kit
