#include "kit/frame.h"

#include <string>

namespace kit {

// The frame is written as 24 rows of 80 characters and no line end: the
// console moves to the next row after column 80, which puts each row in
// place, and the cursor ends at (1,25) without a scroll.
void DrawFrame(platform::Console& con) {
  con.GotoXY(1, 1);
  con.TextColor(15);
  con.TextBackground(1);
  std::string frame;
  frame.reserve(80 * 24);
  frame += '\xC9';
  frame.append(78, '\xCD');
  frame += '\xBB';
  for (int row = 2; row <= 23; ++row) {
    frame += '\xBA';
    frame.append(78, ' ');
    frame += '\xBA';
  }
  frame += '\xC8';
  frame.append(78, '\xCD');
  frame += '\xBC';
  con.Write(frame);
  con.GotoXY(2, 2);
}

void ShowCursor(platform::Console& con) { con.SetCursorShape(6, 7); }

void HideCursor(platform::Console& con) { con.SetCursorShape(0x26, 7); }

}  // namespace kit
