// What the printed form of outside bytes (printed_lines.h) needs to know of
// a character: whether it is printed as it is, and then how many columns a
// terminal gives it. The data is utf8proc's (Unicode's general categories
// and East Asian widths), written out by the build as runs of code points
// of one kind (write_char_kinds.cpp): about 8 KB in the programs instead of
// the library's 340 KB of tables, which would sit among the pages that the
// programs touch at every start.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

enum class CharKind : uint8_t {
  kNarrow = 0,   // one column
  kWide = 1,     // two columns: wide East Asian characters, emoji
  kNoWidth = 2,  // no column of its own: combining marks
  // Shown in the printed form rather than as it is: the categories Cc
  // (controls), Cf (format characters), Zl and Zp (line and paragraph
  // separators), Co (private use) and Cn (nothing assigned).
  kEscaped = 3,
};

/// The kind of the code point `ch` (at most U+10FFFF).
CharKind KindOf(char32_t ch);

/// The runs behind `KindOf`, as the build writes them: each entry is the
/// first code point of a run shifted left by two, or'ed with the run's
/// kind; the entries are sorted, the first starts at U+0000, and a run
/// lasts up to the next entry.
extern const uint32_t kCharKindRuns[];
extern const size_t kCharKindRunCount;

}  // namespace platform
