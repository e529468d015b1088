// The double-line frame around every screen of setup, and the two cursor
// shapes.
#pragma once

#include "dos/console.h"

namespace kit {

/// Draws the frame over rows 1 to 24 in white on blue, its inside blank;
/// leaves those colours set and the cursor at (2,2). Row 25 is not touched.
void DrawFrame(platform::Console& con);
/// The visible cursor: an underline on scan lines 6 to 7.
void ShowCursor(platform::Console& con);
/// The hidden cursor: start line 6 with the invisible bit, end line 7.
void HideCursor(platform::Console& con);

}  // namespace kit
