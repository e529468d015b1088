// The words a program prints beside its screen rather than on it: the
// answers of its command line, why it cannot start, its reports, and the
// notes it writes after its last screen or after a runtime error line. A
// terminal or a log shows them as lines of at most 80 columns.
//
// Such words carry names and texts from outside (host paths, what a file
// holds), which may be any bytes. What is printed shows every byte that a
// terminal would act on or could not show in one visible form, "\xHH" (two
// lower-case hexadecimal digits, one form for each byte of the character):
// the control codes (ESC, BEL, CR, LF, TAB, DEL, the C1 controls...), the
// invisible characters that format or reorder text, the line and paragraph
// separators, the characters of private use and the code points that
// Unicode assigns nothing (the categories Cc, Cf, Zl, Zp, Co and Cn, as
// utf8proc's data gives them), and every byte that is no part of
// well-formed UTF-8. A backslash that stands before an "x" shows as
// "\x5c", so that every "\x" printed begins such a form. The rest of UTF-8
// is printed as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// `bytes` in the visible form above: well-formed UTF-8 with no control
/// code and no invisible character.
std::string Printable(std::string_view bytes);

/// The columns a terminal gives `text`, by utf8proc's widths: wide East
/// Asian characters and emoji take two, a combining mark none. A byte that
/// is no part of well-formed UTF-8 counts one, and so does a character that
/// `Printable` shows as "\xHH".
size_t Columns(std::string_view text);

/// How the lines of `FitLineList` are measured: in the columns a terminal
/// gives the text (`Columns`), or in the cells of the emulated screen, which
/// shows every character, and every byte that begins none, in one cell of
/// its own character set.
enum class CountedAs { kTerminal, kScreen };

/// `text` in its visible form, broken at spaces into lines of at most
/// `width` columns, each with its line end: what is printed on a terminal.
std::string FitLines(const std::string& text, size_t width = 80);
/// `text` broken into lines of at most `width` (at least 1) columns, as it
/// is (no byte changed): for text already in its visible form, and (counted
/// as the screen shows it) for the notes the emulated screen shows in its
/// own character set. A word longer than a line is cut, never inside a
/// character or a "\xHH" form, nor before a character that takes no
/// column; a unit wider than the whole line stands on a line of its own
/// (with the characters of no width that follow it).
std::vector<std::string> FitLineList(const std::string& text, size_t width = 80,
                                     CountedAs counted = CountedAs::kTerminal);

}  // namespace platform
