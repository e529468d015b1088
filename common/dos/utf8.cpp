#include "dos/utf8.h"

namespace platform {

int32_t NextUtf8(std::string_view s, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t lead = byte(pos);
  const int len = lead < 0x80                    ? 1
                  : lead >= 0xC2 && lead <= 0xDF ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
  if (len == 0 || pos + len > s.size()) {
    ++pos;
    return -1;
  }
  int32_t ch = len == 1 ? lead : lead & (0x7F >> len);
  for (int i = 1; i < len; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) {
      ++pos;
      return -1;
    }
    ch = ch << 6 | (byte(pos + i) & 0x3F);
  }
  static constexpr int32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (ch < kLeast[len] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
    ++pos;
    return -1;
  }
  pos += len;
  return ch;
}

size_t Utf8CharSize(std::string_view s, size_t pos) {
  const size_t start = pos;
  (void)NextUtf8(s, pos);
  return pos - start;
}

}  // namespace platform
