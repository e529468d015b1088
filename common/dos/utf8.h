// UTF-8 as the host's names and the terminal speak it, read from bytes that
// may be any bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

/// The character of `s` at `pos`, moving `pos` past it. A byte that does
/// not begin a well-formed sequence (a stray continuation byte, a sequence
/// cut short, an overlong form, a surrogate, a value past U+10FFFF) gives
/// -1 and moves `pos` past that one byte, so a loop over any bytes ends.
/// `pos` must be below `s.size()`.
int32_t NextUtf8(std::string_view s, size_t& pos);
/// The bytes of the character of `s` that starts at `pos` (before the end):
/// those of its well-formed sequence, or 1 for a byte that begins none.
/// Text read by such steps shows one character per step.
size_t Utf8CharSize(std::string_view s, size_t pos);

}  // namespace platform
