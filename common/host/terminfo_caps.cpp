#include "host/terminfo_caps.h"

#include <string>

// terminfo last: its header defines many short macro names.
#include <curses.h>
#include <term.h>

namespace platform {
namespace {

// Where tputs puts the bytes it sends; set only around one call.
std::string* g_sent = nullptr;

int AppendSent(SCREEN*, int c) {
  g_sent->push_back(static_cast<char>(c));
  return c;
}

// `s` as tputs sends it to the terminal that cur_term describes. Without a
// screen of its own, tputs decides on padding by that description (a
// terminal with flow control needs none); plain tputs without a screen
// would pad for every terminal.
std::string Sent(const char* s) {
  std::string out;
  g_sent = &out;
  tputs_sp(nullptr, s, 1, AppendSent);
  g_sent = nullptr;
  return out;
}

}  // namespace

TerminalCaps TerminfoCaps(int fd) {
  TERMINAL* before = cur_term;
  int err = 0;
  const bool have = setupterm(nullptr, fd, &err) == OK;
  if (before != nullptr && cur_term != before) del_curterm(before);

  // Strings without parameters are sent as they are; those with
  // parameters are kept as the description gives them, for `expand`.
  auto raw = [have](const char* name, const char* fallback) -> std::string {
    char* s = have ? tigetstr(name) : nullptr;
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return fallback;
    return s;
  };
  auto sent = [have, &raw](const char* name, const char* fallback) -> std::string {
    std::string s = raw(name, fallback);
    return have ? Sent(s.c_str()) : s;
  };
  TerminalCaps c;
  bool bce = false;
  if (have) {
    // A description without setaf cannot set an ANSI colour, however
    // many colours it names.
    int n = tigetnum("colors");
    c.colours = n > 0 && !raw("setaf", "").empty() ? n : 0;
    bce = tigetflag("bce") > 0;
  }
  c.cup = raw("cup", "\033[%i%p1%d;%p2%dH");
  c.cuf = raw("cuf", "\033[%p1%dC");
  c.setaf = raw("setaf", "\033[3%p1%dm");
  c.setab = raw("setab", "\033[4%p1%dm");
  c.ech = bce ? raw("ech", "") : "";
  c.clear = sent("clear", "\033[H\033[2J");
  c.sgr0 = sent("sgr0", "\033[m");
  c.bold = sent("bold", "\033[1m");
  c.civis = sent("civis", "\033[?25l");
  c.cnorm = sent("cnorm", "\033[?25h");
  c.ed = sent("ed", "\033[J");
  c.rmam = sent("rmam", "");
  c.smam = sent("smam", "");
  c.expand = [have](const std::string& cap, int a, int b) -> std::string {
    const char* s = tiparm(cap.c_str(), a, b);
    if (s == nullptr) return "";
    return have ? Sent(s) : s;
  };
  return c;
}

}  // namespace platform
