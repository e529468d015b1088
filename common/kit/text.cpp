#include "kit/text.h"

namespace kit {

Text NumberText(int32_t n) { return std::to_string(n); }

Text UpperText(std::string_view t) {
  Text out(t);
  UpperInPlace(out);
  return out;
}

void UpperInPlace(Text& t) {
  for (char& c : t) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

}  // namespace kit
