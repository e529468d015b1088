// DOS paths: any text, from any current directory, parses to an absolute
// path of clean names that reads back the same from its own text; any host
// directory under a drive gets a DOS form of its drive and names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/dos_path.h"
#include "fuzz_support.h"
#include "kit/text.h"

namespace {

using platform::DosPath;

bool ValidPart(const std::string& part) {
  if (part.empty() || part == "." || part == "..") return false;
  for (const unsigned char c : part) {
    if (c < 32 || std::string_view("\\/*?\"<>|:").find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in = fuzz::Bytes(data, size);
  const uint8_t how = fuzz::TakeByte(in);
  // The current directory: the root of C:, or a directory on drive A to Z.
  DosPath cwd;
  if (how & 1) {
    cwd.drive = (how >> 1) % 26;
    cwd.parts = {"DOORS", "KORV"};
  }
  const std::string text(in);

  if (const auto path = platform::ParseDosPath(text, cwd)) {
    FUZZ_CHECK(path->drive >= 0 && path->drive < 26);
    for (const std::string& part : path->parts) FUZZ_CHECK(ValidPart(part));
    // Its text names the same path from anywhere.
    const std::string again = platform::DosPathText(*path);
    const auto reparsed = platform::ParseDosPath(again, DosPath());
    FUZZ_CHECK(reparsed && reparsed->drive == path->drive && reparsed->parts == path->parts);
    FUZZ_CHECK(platform::DosPathText(*reparsed) == again);
  }

  // Names match regardless of the case of a to z, and only so.
  FUZZ_CHECK(platform::DosNamesEqual(text, kit::UpperText(text)));
  const std::string_view a = in.substr(0, in.size() / 2);
  const std::string_view b = in.substr(in.size() / 2);
  FUZZ_CHECK(platform::DosNamesEqual(a, b) == platform::DosNamesEqual(b, a));
  FUZZ_CHECK(platform::DosNamesEqual(a, b) == (kit::UpperText(a) == kit::UpperText(b)));

  // A host directory under drive D: (a directory that is not there, so
  // nothing on the host is looked at but its name).
  platform::DriveMap drives;
  drives.Set('D', "/nonexistent-kit-fuzz/d");
  const std::string host = "/nonexistent-kit-fuzz/d/" + text;
  if (const auto dos = drives.DosDirOf(host)) {
    FUZZ_CHECK(dos->starts_with("D:\\") && dos->back() == '\\');
    FUZZ_CHECK(dos->find("\\\\") == std::string::npos);
  }
  return 0;
}
