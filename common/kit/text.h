// Texts as the kit's programs keep them: up to 255 single-byte characters
// in code page 437, and the small routines both programs share on them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

using Text = std::string;

inline constexpr size_t kTextMax = 255;

/// `t` as a text holds it: its first 255 characters (joining texts cuts
/// the result at 255).
inline Text AsText(std::string_view t) { return Text(t.substr(0, kTextMax)); }

/// The decimal digits of `n`, "-" first when negative: 0 gives "0".
Text NumberText(int32_t n);
/// A copy of `t` with a to z made A to Z and every other byte unchanged.
Text UpperText(std::string_view t);
/// The same change made in `t` itself.
void UpperInPlace(Text& t);

}  // namespace kit
