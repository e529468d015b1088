// Turns the bytes a terminal sends for keys into the key bytes a DOS
// program reads: plain characters as their code page 437 byte, extended
// keys (arrows, PgUp, F-keys...) as 0 followed by the scan code. Pure: the
// caller feeds bytes and says when the escape delay has passed.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace platform {

/// The key bytes of Enter and Esc.
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kEsc = 27;

/// The scan codes a DOS program reads after the 0 of an extended key.
namespace scan {
inline constexpr uint8_t kF1 = 59, kF11 = 133, kF12 = 134;  // F1 to F10 are 59 to 68
inline constexpr uint8_t kHome = 71, kUp = 72, kPgUp = 73;  // the cursor keys, row by row
inline constexpr uint8_t kLeft = 75, kRight = 77;
inline constexpr uint8_t kEnd = 79, kDown = 80, kPgDn = 81;
inline constexpr uint8_t kIns = 82, kDel = 83, kShiftTab = 15;
}  // namespace scan

/// What else a terminal sends among the keys (its replies to questions,
/// strings of any kind) is read to its end and dropped: a control sequence
/// (ESC [) up to its final byte, however long; a string (ESC ], ESC P,
/// ESC X, ESC ^, ESC _) up to ESC \ (or, after ESC ], BEL).
class KeyDecoder {
 public:
  /// Takes the next byte from the terminal.
  void Feed(uint8_t byte);
  /// No byte came for the escape delay: an Esc that waits for the rest of a
  /// sequence is a lone Esc after all, and an introducer that came alone
  /// after it ("[", "O", "]" ...) a key of its own. A sequence or string
  /// that had begun is dropped: it was broken off, and nobody typed it.
  void Timeout();
  /// True while a started escape or UTF-8 sequence waits for more bytes.
  bool Waiting() const { return state_ != State::kKeys; }
  bool HasKey() const { return !out_.empty(); }
  uint8_t PopKey();
  /// Drops every key and every started sequence.
  void Clear() {
    Reset();
    out_.clear();
  }

 private:
  enum class State : uint8_t {
    kKeys,       // between sequences
    kUtf8,       // inside a UTF-8 character
    kEsc,        // after ESC
    kSs3,        // ESC O, maybe with a modifier digit
    kCsi,        // ESC [ with its parameters and intermediates
    kConsoleF,   // ESC [ [: the Linux console's F1 to F5
    kString,     // inside a string, up to its terminator
    kStringEsc,  // an ESC inside a string: its end
  };

  void Reset() {
    state_ = State::kKeys;
    seq_.clear();
    skipped_ = 0;
  }
  void Key(uint8_t b);
  void Extended(uint8_t scan_code);
  void FinishCsi(uint8_t final_byte);
  void FinishUtf8();

  State state_ = State::kKeys;
  std::string seq_;     // the bytes of the sequence begun, as many as a key can need
  size_t skipped_ = 0;  // the bytes of it not kept: past that, or a string's contents
  std::deque<uint8_t> out_;
};

}  // namespace platform
