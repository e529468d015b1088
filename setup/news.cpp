#include "setup/news.h"

#include <string_view>

#include "kit/files.h"
#include "kit/rewrite.h"
#include "kit/text_file.h"

namespace setup {
namespace {

constexpr std::string_view kNewsSeparator = "`.                                `2-`0=`2-`0=`2-`0=`2-";
constexpr std::string_view kNewsBlock[] = {
    "`2  `#DAVIR`2 found a path in the woods to another village!  Everyone",
    "`2  is excited by the discovery.  What secrets might this village hold?",
    kNewsSeparator,
};
constexpr std::string_view kNewsHeader[] = {
    "`2  The Daily Happenings....",
    "`0-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-`2",
    "`4  The town is in grief.  Several children didn't come home today.",
    kNewsSeparator,
};

}  // namespace

// The news file's lock comes first, then that of "Temp.www" beside it;
// they are given back in the same order.
void PostNews(State& s) {
  Dos& dos = s.dos;
  const Text news = kit::JoinPath(s.config.LordPath(), "Lognow.txt");
  kit::Rewrite how{
      .target = news, .locks = {news, kit::JoinPath(s.config.LordPath(), "Temp.www")}, .release_in_order = true};
  kit::RewriteFile(dos, how, [&](kit::NewFile& out) {
    if (!kit::FileExists(dos, news)) {
      kit::NoteNotFound(dos, "LORD's news", news);
      for (std::string_view line : kNewsHeader) out.WriteLn(line);
      for (std::string_view line : kNewsBlock) out.WriteLn(line);
      return true;
    }
    kit::TextFile in(dos, news, kit::LineRule::kKeepWhole);
    in.Reset();
    out.ContentFrom(in.handle());
    // A line the file does not have reads as an empty line.
    for (int i = 0; i < 4; ++i) out.WriteLn(in.ReadLn());
    for (std::string_view line : kNewsBlock) out.WriteLn(line);
    while (!in.Eof()) out.WriteLn(in.ReadLnView());
    in.Close();
    return true;
  });
}

}  // namespace setup
