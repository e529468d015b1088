// Code page 437, the character set of every DOS name, file and screen cell,
// against the host's Unicode: glyphs for the screen and UTF-8 for host names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// The character a code page 437 byte shows on the text screen. The control
/// codes 1 to 31 and 127 show their screen glyphs (smileys, arrows, the
/// house), 0 and 255 show as blanks.
char32_t Cp437Glyph(uint8_t byte);

/// The code page 437 byte whose glyph is `ch`, or nullopt when the code page
/// has none. Control glyphs map back to their bytes; plain ASCII maps to itself.
std::optional<uint8_t> Cp437FromUnicode(char32_t ch);

/// A DOS name in code page 437 as the host's UTF-8 name.
/// nullopt when the text holds a byte that has no meaning in a name.
std::optional<std::string> Cp437ToUtf8(std::string_view cp437);

/// A host UTF-8 name as code page 437, or nullopt when a character of it has
/// no code page 437 form (such a host name cannot be seen from DOS).
std::optional<std::string> Utf8ToCp437(std::string_view utf8);

/// A UTF-8 text as code page 437 for the screen: a character that has no
/// form there shows as "?", and so does each byte that begins no
/// well-formed UTF-8 character.
std::string Utf8ToCp437Shown(std::string_view utf8);
/// A DOS text (code page 437) as UTF-8, for the words printed beside the
/// screen; a control code keeps its byte, for the printed form to show.
std::string Shown(const std::string& cp437);
/// Appends the UTF-8 bytes of `ch` to `out`.
void AppendUtf8(char32_t ch, std::string& out);

}  // namespace platform
