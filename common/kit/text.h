// Texts as the kit's programs keep them: up to 255 single-byte characters
// in code page 437, and the small routines both programs share on them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

using Text = std::string;

inline constexpr size_t kTextMax = 255;

/// `t` cut to at most `n` characters.
inline Text Cut(std::string_view t, size_t n = kTextMax) { return Text(t.substr(0, n)); }

/// The decimal digits of `n`, "-" first when negative: 0 gives "0".
Text NumberText(int32_t n);
/// A copy of `t` with a to z made A to Z and every other byte unchanged.
Text UpperText(std::string_view t);
/// The same change made in `t` itself.
void UpperInPlace(Text& t);

}  // namespace kit
