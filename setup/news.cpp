#include "setup/news.h"

#include <string_view>

#include "kit/files.h"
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

// The new news file is built whole beside the old one and then replaces it
// in one step; LORD never finds it emptied or half written.
void PostNews(Setup& s) {
  Dos& dos = s.dos;
  const Text news = kit::JoinPath(s.config.LordPath(), "Lognow.txt");
  const Text temp_lock = kit::JoinPath(s.config.LordPath(), "Temp.www");
  const Text temp = kit::SiblingTemp(news);
  kit::AcquireLock(dos, news);
  kit::AcquireLock(dos, temp_lock);

  kit::TextFile out(dos, temp, kit::LineRule::kWhole, kit::kRewriteBlock);
  out.Rewrite();
  kit::TextFile in(dos, news, kit::LineRule::kWhole);
  const bool had_news = kit::FileExists(dos, news);
  if (had_news) {
    in.Reset();
    // A line the file does not have reads as an empty line.
    for (int i = 0; i < 4; ++i) out.WriteLn(in.ReadLn());
  } else {
    for (std::string_view line : kNewsHeader) out.WriteLn(line);
  }
  for (std::string_view line : kNewsBlock) out.WriteLn(line);
  if (had_news) {
    while (!in.Eof()) out.WriteLn(in.ReadLn());
    in.Close();
  }
  out.Commit();
  out.Close();
  kit::ReplaceFile(dos, temp, news);
  kit::ReleaseLock(dos, news);
  kit::ReleaseLock(dos, temp_lock);
}

}  // namespace setup
