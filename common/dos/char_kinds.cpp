#include "dos/char_kinds.h"

#include <algorithm>

namespace platform {

CharKind KindOf(char32_t ch) {
  // The last run that starts at `ch` or before it.
  const uint32_t key = static_cast<uint32_t>(ch) << 2 | 3;
  const uint32_t* end = kCharKindRuns + kCharKindRunCount;
  const uint32_t* run = std::upper_bound(kCharKindRuns, end, key) - 1;
  return static_cast<CharKind>(*run & 3);
}

}  // namespace platform
