#define NCURSES_WIDECHAR 1
#include "terminal/terminal.h"

#include <gtest/gtest.h>
#include <ncursesw/curses.h>

#include <deque>
#include <vector>

namespace {

using platform::Key;
using terminal::RawInput;

std::optional<Key> Decode(RawInput first, std::deque<RawInput> rest = {}) {
  return terminal::DecodeKey(
      first,
      [&] {
        if (rest.empty()) return RawInput{ERR, 0};
        RawInput r = rest.front();
        rest.pop_front();
        return r;
      },
      [&](RawInput r) { rest.push_front(r); });
}

// Every key the inputs make, in order, as a terminal host would read them.
std::vector<Key> DecodeAll(std::deque<RawInput> in) {
  std::vector<Key> out;
  auto next = [&] {
    if (in.empty()) return RawInput{ERR, 0};
    RawInput r = in.front();
    in.pop_front();
    return r;
  };
  while (!in.empty()) {
    RawInput first = next();
    if (auto k = terminal::DecodeKey(first, next, [&](RawInput r) { in.push_front(r); })) out.push_back(*k);
  }
  return out;
}

RawInput Ch(unsigned c) { return {OK, c}; }
RawInput Code(int c) { return {KEY_CODE_YES, static_cast<unsigned>(c)}; }

TEST(DecodeKey, TerminalInputBecomesDosKeys) {
  struct {
    const char* what;
    RawInput first;
    std::deque<RawInput> rest;
    std::optional<Key> want;
  } cases[] = {
      {"lone Esc", Ch(27), {}, Key{27, 0x01}},
      {"Alt-X", Ch(27), {Ch('x')}, Key{0, 0x2D}},
      {"Alt-Q", Ch(27), {Ch('q')}, Key{0, 0x10}},
      {"unknown CSI swallowed", Ch(27), {Ch('['), Ch('2'), Ch('4'), Ch('~')}, std::nullopt},
      {"unknown SS3 swallowed", Ch(27), {Ch('O'), Ch('x')}, std::nullopt},
      {"Enter", Ch(13), {}, Key{13, 0x1C}},
      {"Ctrl-T", Ch(20), {}, Key{20, 0x14}},
      {"Backspace as DEL", Ch(127), {}, Key{8, 0x0E}},
      {"Backspace key", Code(KEY_BACKSPACE), {}, Key{8, 0x0E}},
      {"Tab", Ch(9), {}, Key{9, 0x0F}},
      {"F1", Code(KEY_F(1)), {}, Key{0, 0x3B}},
      {"F10", Code(KEY_F(10)), {}, Key{0, 0x44}},
      {"Up", Code(KEY_UP), {}, Key{0, 0x48}},
      {"PgDn", Code(KEY_NPAGE), {}, Key{0, 0x51}},
      {"Home", Code(KEY_HOME), {}, Key{0, 0x47}},
      {"Del", Code(KEY_DC), {}, Key{0, 0x53}},
      {"Shift-Tab", Code(KEY_BTAB), {}, Key{0, 0x0F}},
      {"a", Ch('a'), {}, Key{'a', 0}},
      {"å", Ch(0xE5), {}, Key{0x86, 0}},
      {"Ö", Ch(0xD6), {}, Key{0x99, 0}},
      {"no code page form", Ch(0x20AC), {}, std::nullopt},
      {"unknown curses key", Code(KEY_F(20)), {}, std::nullopt},
      {"timeout", {ERR, 0}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(c.first, c.rest), c.want);
  }
}

}  // namespace

namespace {

TEST(DecodeKey, EscTypedAheadLosesNoKey) {
  const Key esc{27, 0x01}, enter{13, 0x1C}, up{0, 0x48};
  struct {
    const char* what;
    std::deque<RawInput> in;
    std::vector<Key> want;
  } cases[] = {
      {"Esc Esc", {Ch(27), Ch(27)}, {esc, esc}},
      {"Esc Enter", {Ch(27), Ch(13)}, {esc, enter}},
      {"Esc then an arrow decoded by the terminal", {Ch(27), Code(KEY_UP)}, {esc, up}},
      {"Esc then a point", {Ch(27), Ch('.')}, {esc, Key{'.', 0}}},
      {"Esc Esc Esc", {Ch(27), Ch(27), Ch(27)}, {esc, esc, esc}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecodeAll(c.in), c.want);
  }
}

}  // namespace

namespace {

// The plain forms give what the terminal library gives; any other form is left to it.
TEST(FillPlainParameters, MatchesTheTerminalLibraryOrDeclines) {
  const char* plain[] = {"\033[%i%p1%d;%p2%dH", "\033[%i%p1%dG", "\033[%p1%dC", "\033[%p1%dX",
                         "\033[%p2%d;%p1%dR", "100%%%p1%d"};
  for (const char* cap : plain)
    for (const auto& [a, b] : {std::pair{0, 0}, {24, 79}, {9, 99}, {1, 1234}}) {
      SCOPED_TRACE(cap);
      const auto mine = terminal::FillPlainParameters(cap, a, b);
      ASSERT_TRUE(mine.has_value());
      EXPECT_EQ(*mine, std::string(tiparm(cap, a, b)));
    }
  for (const char* cap : {"\033=%p1%' '%+%c%p2%' '%+%c", "\033[%p1%02dG", "\033[%p1%dC$<5>", "%p3%d",
                          "%?%p1%{8}%<%t3%p1%d%e38;5;%p1%d%;m", "%d"})
    EXPECT_FALSE(terminal::FillPlainParameters(cap, 3, 4).has_value()) << cap;
}

}  // namespace
