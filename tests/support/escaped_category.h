// Which characters the printed form escapes, told from utf8proc's own
// category of each: control, format, private use, unassigned, and the line
// and paragraph separators. The tests hold the program's generated tables
// against this, so it is written from the library, not from those tables.
#pragma once

#include <utf8proc.h>

inline bool EscapedByCategory(utf8proc_int32_t ch) {
  switch (utf8proc_category(ch)) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP: return true;
    default: return false;
  }
}
