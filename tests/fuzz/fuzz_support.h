// What the fuzz targets share: a check that holds for every input, and a
// kit machine on a scratch tree (the test support's) whose host hands out
// the bytes of a read in pieces of a chosen size, so that a reader meets
// the ends of its buffer anywhere in a line or a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dos/dos.h"
#include "forwarding_host_fs.h"
#include "machine.h"
#include "seams/host_fs.h"

namespace fuzz {

using testing_support::ProgramEnded;

/// Fails the input when `cond` does not hold: a fuzz target asserts what
/// must hold for any input.
#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

/// The input's bytes as a text.
inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

/// Takes the first byte of the input (0 when there is none) and leaves the
/// rest: a target's choice (a width, a piece size) from the input itself.
inline uint8_t TakeByte(std::string_view& input) {
  if (input.empty()) return 0;
  const uint8_t b = static_cast<uint8_t>(input[0]);
  input.remove_prefix(1);
  return b;
}

/// The host of a scratch tree whose reads deliver at most `piece` bytes at
/// a time (as a pipe or a network file system may): every other call goes
/// to the test support's host unchanged.
class ReadsInPieces final : public testing_support::ForwardingHostFs {
 public:
  ReadsInPieces(platform::HostFs& inner, size_t piece) : ForwardingHostFs(inner), piece_(piece == 0 ? 1 : piece) {}
  int Read(int fd, void* buf, size_t n, size_t* got) override {
    return ForwardingHostFs::Read(fd, buf, n < piece_ ? n : piece_, got);
  }

 private:
  size_t piece_;
};

/// A kit program on a fresh scratch tree: drive C: is the tree, the program
/// lives in C:\DOORS\KORV\ and runs from there.
class FuzzMachine {
 public:
  explicit FuzzMachine(size_t read_piece = SIZE_MAX)
      : host_(m.fs, read_piece),
        files_(host_, m.fs, Drives(m), *platform::ParseDosPath("C:\\DOORS\\KORV", platform::DosPath())),
        dos_(files_, m.term, m.clock, "C:\\DOORS\\KORV\\setup", [](int code, const std::string& text) {
          throw ProgramEnded{code, text};
        }) {}

  platform::Dos& dos() { return dos_; }

  /// Runs `program` to its end: nullopt when it returned, else how the
  /// program ended. A run that hangs (the test support's bounds on file
  /// calls and sleeps) or waits for a key the script does not have fails
  /// the input.
  std::optional<ProgramEnded> Run(const std::function<void(platform::Dos&)>& program) {
    try {
      program(dos_);
    } catch (const ProgramEnded& end) {
      return end;
    } catch (const testing_support::Hung& hung) {
      std::fprintf(stderr, "the program hangs: %s\n", hung.what());
      std::abort();
    } catch (const testing_support::ScriptExhausted&) {
      std::fprintf(stderr, "the program waits for a key the script does not have\n");
      std::abort();
    }
    return std::nullopt;
  }

  testing_support::Machine m;

 private:
  static platform::DriveMap Drives(testing_support::Machine& m) {
    platform::DriveMap drives;
    drives.Set('C', m.tree.root());
    return drives;
  }

  ReadsInPieces host_;
  platform::DosFiles files_;
  platform::Dos dos_;
};

}  // namespace fuzz
