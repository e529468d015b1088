// Writes setup's menu texts (setup/menu_texts.h) as a C header, so that the
// minimal C program of the benchmarks draws the very same menu from the very
// same texts.
//
// Usage: menu_texts_for_c OUTPUT
#include <cstdio>
#include <string_view>

#include "setup/menu_texts.h"

namespace {

// `text` as a C string literal: printable ASCII as it stands, the rest as
// octal escapes.
void Literal(std::FILE* out, std::string_view text) {
  std::fputc('"', out);
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      std::fprintf(out, "\\%c", c);
    } else if (c >= 0x20 && c < 0x7f) {
      std::fputc(c, out);
    } else {
      std::fprintf(out, "\\%03o", c);
    }
  }
  std::fputc('"', out);
}

void Define(std::FILE* out, const char* name, std::string_view text) {
  std::fprintf(out, "#define %s ", name);
  Literal(out, text);
  std::fputc('\n', out);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace setup::menu;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fputs("/* setup's menu texts, written by menu_texts_for_c from setup/menu_texts.h. */\n", out);
  Define(out, "MENU_HEADING", kHeading);
  Define(out, "MENU_USE", kUse);
  Define(out, "MENU_KEY_G", kKeyG);
  Define(out, "MENU_GAME_NUMBER", kGameNumber);
  Define(out, "MENU_QUIT", kQuit);
  std::fputs("static const char *const menu_choices[3] = {\n", out);
  for (std::string_view choice : kChoices) {
    std::fputs("    ", out);
    Literal(out, choice);
    std::fputs(",\n", out);
  }
  std::fputs("};\n", out);
  std::fputs("/* The hint beside each choice, indexed by selection 1 to 3. */\n", out);
  std::fputs("static const struct menu_hint {\n  int x;\n  const char *text;\n  int blank;\n} menu_hints[4] = {\n",
             out);
  for (const Hint& hint : kHints) {
    std::fprintf(out, "    {%d, ", hint.x);
    Literal(out, hint.text);
    std::fprintf(out, ", %d},\n", hint.blank);
  }
  std::fputs("};\n", out);
  return std::fclose(out) == 0 ? 0 : 1;
}
