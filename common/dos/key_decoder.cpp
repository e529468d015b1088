#include "dos/key_decoder.h"

#include "dos/cp437.h"

namespace platform {
namespace {

// More than any key's sequence: a control sequence longer is no key.
constexpr size_t kMaxSequence = 32;

constexpr uint8_t kBel = 7;

int Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The scan code of an SS3 or CSI final byte without parameters.
uint8_t ScanOfFinal(uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return scan::kUp;
    case 'B': return scan::kDown;
    case 'C': return scan::kRight;
    case 'D': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    case 'P': return scan::kF1;
    case 'Q': return scan::kF1 + 1;
    case 'R': return scan::kF1 + 2;
    case 'S': return scan::kF1 + 3;
    case 'Z': return scan::kShiftTab;
    default: return 0;
  }
}

// The scan code of "CSI n ~".
uint8_t ScanOfTilde(int n) {
  switch (n) {
    case 1:
    case 7: return scan::kHome;
    case 2: return scan::kIns;
    case 3: return scan::kDel;
    case 4:
    case 8: return scan::kEnd;
    case 5: return scan::kPgUp;
    case 6: return scan::kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return static_cast<uint8_t>(scan::kF1 + n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return static_cast<uint8_t>(scan::kF1 + 5 + n - 17);
    case 23: return scan::kF11;
    case 24: return scan::kF12;
    default: return 0;
  }
}

}  // namespace

uint8_t KeyDecoder::PopKey() {
  uint8_t key = out_.front();
  out_.pop_front();
  return key;
}

void KeyDecoder::Extended(uint8_t scan_code) {
  if (scan_code == 0) return;
  out_.push_back(0);
  out_.push_back(scan_code);
}

// A byte between sequences.
void KeyDecoder::Key(uint8_t b) {
  if (b == kEsc) {
    state_ = State::kEsc;
    seq_.assign(1, static_cast<char>(b));
  } else if (Utf8Length(b) != 0) {
    state_ = State::kUtf8;
    seq_.assign(1, static_cast<char>(b));
  } else if (b == 127) {
    out_.push_back(8);  // the Backspace key of most terminals
  } else if (b != 0 && b < 0x80) {
    out_.push_back(b);
  }
}

void KeyDecoder::Feed(uint8_t b) {
  switch (state_) {
    case State::kKeys: Key(b); return;

    case State::kUtf8:
      if ((b & 0xC0) != 0x80) {
        Reset();
        Key(b);
        return;
      }
      seq_ += static_cast<char>(b);
      if (static_cast<int>(seq_.size()) == Utf8Length(static_cast<uint8_t>(seq_[0]))) FinishUtf8();
      return;

    case State::kEsc:
      switch (b) {
        case '[': state_ = State::kCsi; break;
        case 'O': state_ = State::kSs3; break;
        case ']':  // OSC
        case 'P':  // DCS
        case 'X':  // SOS
        case '^':  // PM
        case '_':  // APC
          state_ = State::kString;
          break;
        case '\\':  // the end of a string that was dropped before it came
          Reset();
          return;
        default:  // Esc followed by anything else: the Esc was a key of its own
          out_.push_back(kEsc);
          Reset();
          Feed(b);
          return;
      }
      seq_ += static_cast<char>(b);
      return;

    case State::kSs3:  // one final byte, maybe after a modifier digit
      if (b >= '0' && b <= '9' && seq_.size() < 4) {
        seq_ += static_cast<char>(b);
        return;
      }
      Reset();
      Extended(ScanOfFinal(b));
      return;

    case State::kConsoleF:
      Reset();
      if (b >= 'A' && b <= 'E') Extended(static_cast<uint8_t>(scan::kF1 + b - 'A'));
      return;

    case State::kCsi:
      if (b == '[' && seq_.size() == 2) {
        state_ = State::kConsoleF;
        return;
      }
      if (b >= 0x20 && b <= 0x3F) {  // parameters and intermediates
        if (seq_.size() < kMaxSequence) {
          seq_ += static_cast<char>(b);
        } else {
          ++skipped_;
        }
        return;
      }
      if (b >= 0x40 && b <= 0x7E) {
        FinishCsi(b);
        return;
      }
      Reset();  // no control sequence after all
      Feed(b);
      return;

    case State::kString:
      if (b == kEsc) {
        state_ = State::kStringEsc;
      } else if (b == kBel && seq_[1] == ']') {
        Reset();
      } else {
        ++skipped_;
      }
      return;

    case State::kStringEsc:
      // ESC \ ends the string; any other escape ends it too, and begins.
      Reset();
      if (b != '\\') {
        state_ = State::kEsc;
        seq_.assign(1, static_cast<char>(kEsc));
        Feed(b);
      }
      return;
  }
}

void KeyDecoder::FinishCsi(uint8_t final_byte) {
  const bool too_long = skipped_ > 0;
  const std::string params = seq_.substr(2);
  Reset();
  if (too_long) return;
  int first = 0;
  for (char c : params) {
    if (c < '0' || c > '9') break;
    first = first * 10 + (c - '0');
    if (first > 1000) return;
  }
  if (final_byte == '~') {
    Extended(ScanOfTilde(first));
  } else {
    Extended(ScanOfFinal(final_byte));
  }
}

void KeyDecoder::FinishUtf8() {
  const auto* s = reinterpret_cast<const uint8_t*>(seq_.data());
  char32_t ch = 0;
  switch (seq_.size()) {
    case 2: ch = (s[0] & 0x1F) << 6 | (s[1] & 0x3F); break;
    case 3: ch = (s[0] & 0x0F) << 12 | (s[1] & 0x3F) << 6 | (s[2] & 0x3F); break;
    default: ch = (s[0] & 0x07) << 18 | (s[1] & 0x3F) << 12 | (s[2] & 0x3F) << 6 | (s[3] & 0x3F); break;
  }
  Reset();
  if (ch < 0x80) return;  // an overlong form of ASCII
  if (auto byte = Cp437FromUnicode(ch)) out_.push_back(*byte);
}

void KeyDecoder::Timeout() {
  switch (state_) {
    case State::kEsc: out_.push_back(kEsc); break;
    case State::kSs3:
    case State::kCsi:
    case State::kString:
      if (seq_.size() == 2 && skipped_ == 0) {
        out_.push_back(kEsc);
        out_.push_back(static_cast<uint8_t>(seq_[1]));
      }
      break;
    default:  // the rest of a character, of the console's F-key, of a string's end
      break;
  }
  Reset();
}

}  // namespace platform
