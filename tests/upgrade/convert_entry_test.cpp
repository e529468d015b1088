// The add-on's 1.0 line in LORD's list becomes the 1.5 launch line.
#include "upgrade/convert_entry.h"

#include <gtest/gtest.h>

#include "upgrade_files.h"

namespace {

using namespace testing_support;
using namespace upgrade_testing;

std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

std::optional<ProgramEnded> Convert(Machine& m, int n) {
  return m.Run([n](platform::Dos& d) { upgrade::ConvertEntry(d, static_cast<uint8_t>(n)); });
}

// Each list is converted for one game, then once more: the second
// conversion finds no 1.0 line and writes the same list again.
TEST(ConvertEntry, ReplacesExactlyTheGamesOldLine) {
  const std::string long_line(300, 'L');
  struct Case {
    const char* what;
    int game;
    std::string before;
    std::string after;
  } cases[] = {
      {"game 1 against game 12", 1, Lines({OldLine(1), kTitle, OldLine(12), kTitle}),
       Lines({NewLine(1), kTitle, OldLine(12), kTitle})},
      {"game 12 against game 1", 12, Lines({OldLine(1), kTitle, OldLine(12), kTitle}),
       Lines({OldLine(1), kTitle, NewLine(12), kTitle})},
      {"games 2 and 3", 2, Lines({"OTHER", OldLine(2), OldLine(3)}), Lines({"OTHER", NewLine(2), OldLine(3)})},
      {"two identical lines", 5, Lines({OldLine(5), kTitle, OldLine(5)}), Lines({NewLine(5), kTitle, NewLine(5)})},
      {"other cases and spaces", 1,
       Lines({"c:\\doors\\korv\\Korvane /N* /E 1", "C:\\DOORS\\KORV\\KORVANE /N* /E 1",
              "C:\\DOORS\\KORV\\Korvane /n* /e 1", OldLine(1) + " ", " " + OldLine(1), "C:\\OLD\\Korvane /N* /E 1"}),
       Lines({"c:\\doors\\korv\\Korvane /N* /E 1", "C:\\DOORS\\KORV\\KORVANE /N* /E 1",
              "C:\\DOORS\\KORV\\Korvane /n* /e 1", OldLine(1) + " ", " " + OldLine(1), "C:\\OLD\\Korvane /N* /E 1"})},
      {"already converted", 1, Lines({NewLine(1), kTitle}), Lines({NewLine(1), kTitle})},
      {"last line without an end", 1, "a\r\n" + OldLine(1), Lines({"a", NewLine(1)})},
      {"a Ctrl-Z ends the list", 1, OldLine(1) + "\r\n\x1a" + OldLine(1) + "\r\njunk", Lines({NewLine(1)})},
      {"LF alone and CR alone end lines", 1, "a\n" + OldLine(1) + "\rb\n\n", Lines({"a", NewLine(1), "b", ""})},
      {"a long line comes back whole", 1, long_line + "\r\n" + OldLine(1), Lines({long_line, NewLine(1)})},
      {"an empty list", 1, "", ""},
      {"a list without this game", 7, Lines({"OTHER", OldLine(1)}), Lines({"OTHER", OldLine(1)})},
  };
  for (const auto& c : cases) {
    Machine m;
    m.tree.Put(GameRel(c.game) + "Korvane.Cfg", OldConfig("C:\\LORD"));
    m.tree.Put(kList, c.before);
    EXPECT_FALSE(Convert(m, c.game)) << c.what;
    EXPECT_EQ(m.tree.Get(kList), c.after) << c.what;
    EXPECT_FALSE(Convert(m, c.game)) << c.what;
    EXPECT_EQ(m.tree.Get(kList), c.after) << c.what;
    EXPECT_EQ(m.tree.Files().size(), 2u) << c.what;  // the config and the list, no temporary file
  }
}

// LORD's directory as 1.0 stored it, with or without a backslash at its
// end, names the one list; the configuration may also be in the 1.5 layout.
TEST(ConvertEntry, TheListIsFoundInLordsDirectory) {
  const std::string cases[] = {"C:\\LORD", "C:\\LORD\\", "c:\\lord\\", "C:\\Lord"};
  for (const auto& lord : cases) {
    for (bool converted : {false, true}) {
      Machine m;
      const std::string cfg = converted ? NewConfig(OldConfig(lord)) : OldConfig(lord);
      m.tree.Put(GameRel(9) + "Korvane.Cfg", cfg);
      m.tree.Put(kList, Lines({OldLine(9)}));
      EXPECT_FALSE(Convert(m, 9)) << lord;
      const std::vector<std::pair<std::string, std::string>> expected = {{GameRel(9) + "Korvane.Cfg", cfg},
                                                                         {kList, Lines({NewLine(9)})}};
      EXPECT_EQ(m.tree.Files(), expected) << lord;
    }
  }
}

// The 1.0 line names the program's directory in upper case, however the
// system reports it.
TEST(ConvertEntry, TheProgramDirectoryIsComparedInUpperCase) {
  Machine m("doors/korv");
  m.tree.Put("doors/korv/Korv1/Korvane.Cfg", OldConfig("C:\\LORD"));
  m.tree.Put(kList, Lines({"c:\\doors\\korv\\Korvane /N* /E 1", OldLine(1)}));
  EXPECT_FALSE(Convert(m, 1));
  EXPECT_EQ(m.tree.Get(kList), Lines({"c:\\doors\\korv\\Korvane /N* /E 1", NewLine(1)}));
}

}  // namespace
