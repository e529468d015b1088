// Writes the runs of code points of one kind (char_kinds.h) from utf8proc's
// Unicode data, as a C++ source file: the build runs it, and the stand-in
// compiles what it writes.
//
//   write_char_kinds OUTPUT.cpp
#include <utf8proc.h>

#include <cstdint>
#include <cstdio>

namespace {

// The kinds as char_kinds.h numbers them.
constexpr unsigned kNarrow = 0, kWide = 1, kNoWidth = 2, kEscaped = 3;

unsigned KindOf(utf8proc_int32_t ch) {
  switch (utf8proc_category(ch)) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP: return kEscaped;
    default: break;
  }
  const int width = utf8proc_charwidth(ch);
  return width >= 2 ? kWide : width == 0 ? kNoWidth : kNarrow;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_char_kinds OUTPUT.cpp\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out,
               "// Written by the build (write_char_kinds) from utf8proc %s, Unicode %s.\n"
               "#include \"dos/char_kinds.h\"\n\n"
               "namespace platform {\n\n"
               "const uint32_t kCharKindRuns[] = {",
               utf8proc_version(), utf8proc_unicode_version());
  size_t runs = 0;
  unsigned previous = 4;
  for (utf8proc_int32_t ch = 0; ch <= 0x10FFFF; ++ch) {
    const unsigned kind = KindOf(ch);
    if (kind == previous) continue;
    std::fprintf(out, "%s0x%07x,", runs % 8 == 0 ? "\n    " : " ", static_cast<unsigned>(ch) << 2 | kind);
    previous = kind;
    ++runs;
  }
  std::fprintf(out,
               "\n};\n"
               "const size_t kCharKindRunCount = %zu;\n\n"
               "}  // namespace platform\n",
               runs);
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
