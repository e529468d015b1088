// The Setup Options screen: the three fields of the configuration edited
// in place, the two paths completed, the record saved.
#pragma once

#include <cstdint>
#include <string_view>

#include "setup/state.h"

namespace setup {

/// Runs the screen and sets `setup_done` when the record is saved.
void SetupOptions(State& s, bool& setup_done);
/// A label in white at (column, row), then its value in light green one
/// column behind it; leaves the cursor at the value's first column.
void ShowField(platform::Console& con, uint8_t column, uint8_t row, std::string_view label, std::string_view value);
/// Edits `value` at the cursor with the console line reader; an empty line
/// keeps the old value. With `upper` the value is upper-cased.
void EditField(platform::Console& con, Text& value, bool upper);

}  // namespace setup
