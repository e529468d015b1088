#include "kit/records.h"

#include <algorithm>
#include <cstring>

namespace kit {

Text GetTextField(const uint8_t* field, size_t capacity) {
  size_t n = std::min<size_t>(field[0], capacity);
  return Text(reinterpret_cast<const char*>(field + 1), n);
}

void CopyTextField(uint8_t* to, const uint8_t* from, size_t capacity) {
  size_t n = std::min<size_t>(from[0], capacity);
  to[0] = static_cast<uint8_t>(n);
  std::memcpy(to + 1, from + 1, n);
}

void SetTextField(uint8_t* field, size_t capacity, std::string_view text) {
  size_t n = std::min(text.size(), capacity);
  field[0] = static_cast<uint8_t>(n);
  std::memcpy(field + 1, text.data(), n);
}

}  // namespace kit
