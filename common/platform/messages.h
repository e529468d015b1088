// The words a program prints beside its screen rather than on it: the
// answers of its command line, why it cannot start, and the notes it
// writes after its last screen or after a runtime error line. A terminal
// or a log shows them as lines of at most 80 columns.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

/// `text` (UTF-8) broken at spaces into lines of at most `width` columns
/// (at least 1), each with its line end. A character is one column, and so
/// is each byte that begins no well-formed UTF-8 character.
std::string FitLines(const std::string& text, size_t width = 80);
/// The same lines, without their line ends.
std::vector<std::string> FitLineList(const std::string& text, size_t width = 80);

}  // namespace platform
