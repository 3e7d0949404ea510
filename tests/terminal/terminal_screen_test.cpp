// What a terminal shows after the terminal host's updates: the bytes it sends to a pty are
// played on a small terminal emulation and compared with the screen, cell by cell.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/text.h"
#include "terminal/screen.h"
#include "terminal/terminal.h"

namespace {

using terminal::Cell;
using terminal::CursorShape;
using terminal::kColumns;
using terminal::kRows;
using terminal::Screen;

// The part of an xterm that curses drives: cursor motion, erasing, repeat, insert and delete of
// characters, colours and the attributes the host uses. Anything else is noted in `unknown`, so
// a sequence it cannot judge fails the test.
class Emulator {
 public:
  struct Shown {
    char32_t ch = U' ';
    int fg = -1, bg = -1;  // -1: the terminal's own default
    bool bold = false, blink = false;
  };

  // bce: erasing fills with the current background, else with the terminal's own.
  Emulator(int rows, int cols, bool bce)
      : rows_(rows), cols_(cols), bce_(bce), cells_(rows * cols) {}

  void feed(const std::string& bytes) {
    for (unsigned char b : bytes) byte(b);
  }
  const Shown& at(int x, int y) const { return cells_[y * cols_ + x]; }
  int x() const { return x_; }
  int y() const { return y_; }
  bool cursorVisible() const { return cursorVisible_; }
  std::string unknown;

 private:
  void byte(unsigned char b) {
    if (state_ == State::Utf8) {
      if ((b & 0xC0) == 0x80) {
        cp_ = (cp_ << 6) | (b & 0x3F);
        if (--more_ == 0) {
          state_ = State::Text;
          print(cp_);
        }
        return;
      }
      note("broken UTF-8");
      state_ = State::Text;
    }
    if (state_ == State::Esc) return escape(b);
    if (state_ == State::Charset) {
      // G1 is never shifted in, so only G0 must stay ASCII.
      if (b != 'B' && !g1_) note(std::string("charset ") + static_cast<char>(b));
      state_ = State::Text;
      return;
    }
    if (state_ == State::Csi) return csi(b);
    if (b == 0x1B) {
      state_ = State::Esc;
    } else if (b == '\r') {
      x_ = 0, wrap_ = false;
    } else if (b == '\n') {
      down();
    } else if (b == '\b') {
      if (x_ > 0) --x_;
      wrap_ = false;
    } else if (b == 0x07 || b == 0x0F) {  // bell; shift in (back to G0)
    } else if (b < 0x20) {
      note("control " + std::to_string(b));
    } else if (b < 0x80) {
      print(b);
    } else if ((b & 0xE0) == 0xC0) {
      cp_ = b & 0x1F, more_ = 1, state_ = State::Utf8;
    } else if ((b & 0xF0) == 0xE0) {
      cp_ = b & 0x0F, more_ = 2, state_ = State::Utf8;
    } else {
      note("byte " + std::to_string(b));
    }
  }

  void escape(unsigned char b) {
    state_ = State::Text;
    if (b == '[') {
      state_ = State::Csi;
      params_.clear();
    } else if (b == '(' || b == ')') {
      g1_ = b == ')';
      state_ = State::Charset;
    } else if (b == 'M') {  // reverse index: up a row, as curses uses it
      if (y_ == 0) note("scrolled");
      moveTo(x_, y_ - 1);
    } else if (b != '=' && b != '>') {  // keypad modes
      note(std::string("ESC ") + static_cast<char>(b));
    }
  }

  void csi(unsigned char b) {
    if (b < 0x40) {
      params_ += static_cast<char>(b);
      return;
    }
    state_ = State::Text;
    if (!params_.empty() && params_[0] == '?') {  // private modes: only the cursor matters
      std::string modes = params_.substr(1) + ';';
      for (std::size_t at; (at = modes.find(';')) != std::string::npos; modes.erase(0, at + 1)) {
        const std::string mode = modes.substr(0, at);
        if (mode == "25" && (b == 'h' || b == 'l')) cursorVisible_ = b == 'h';
        if (mode == "1049" && b == 'h') erase(0, rows_ * cols_);
      }
      return;
    }
    std::vector<int> p;
    std::string num;
    for (char c : params_ + ';') {
      if (c == ';') {
        p.push_back(num.empty() ? -1 : std::atoi(num.c_str()));
        num.clear();
      } else if (c >= '0' && c <= '9') {
        num += c;
      } else {
        note("CSI " + params_ + static_cast<char>(b));
        return;
      }
    }
    auto arg = [&](std::size_t i, int def) { return i < p.size() && p[i] > 0 ? p[i] : def; };
    const int here = y_ * cols_ + x_;
    switch (b) {
      case 'H': moveTo(arg(1, 1) - 1, arg(0, 1) - 1); break;
      case 'G': moveTo(arg(0, 1) - 1, y_); break;
      case 'd': moveTo(x_, arg(0, 1) - 1); break;
      case 'A': moveTo(x_, y_ - arg(0, 1)); break;
      case 'B': moveTo(x_, y_ + arg(0, 1)); break;
      case 'C': moveTo(x_ + arg(0, 1), y_); break;
      case 'D': moveTo(x_ - arg(0, 1), y_); break;
      case 'K': {
        const int mode = p[0] < 0 ? 0 : p[0];
        if (mode == 0) erase(here, (y_ + 1) * cols_);
        if (mode == 1) erase(y_ * cols_, here + 1);
        if (mode == 2) erase(y_ * cols_, (y_ + 1) * cols_);
        break;
      }
      case 'J':
        if (p[0] <= 0) erase(here, rows_ * cols_);
        if (p[0] == 2) erase(0, rows_ * cols_);
        break;
      case 'X': erase(here, std::min(here + arg(0, 1), (y_ + 1) * cols_)); break;
      case 'b':
        for (int i = arg(0, 1); i > 0; --i) print(last_);
        break;
      case '@': shift(arg(0, 1), true); break;
      case 'P': shift(arg(0, 1), false); break;
      case 'm': sgr(p); break;
      case 'h':
      case 'l':
        if (params_ == "4")
          insert_ = b == 'h';
        else if (params_ != "34")  // 34: the cursor's shape on screen-like terminals
          note("CSI " + params_ + static_cast<char>(b));
        break;
      case 't': break;  // window title stack
      case 'r':
        if (arg(0, 1) != 1 || arg(1, rows_) != rows_) note("scroll region " + params_);
        moveTo(0, 0);
        break;
      default: note("CSI " + params_ + static_cast<char>(b));
    }
  }

  void sgr(const std::vector<int>& p) {
    for (std::size_t i = 0; i < p.size(); ++i) {
      const int v = p[i] < 0 ? 0 : p[i];
      if (v == 0) {
        pen_ = Shown{};
      } else if (v == 1) {
        pen_.bold = true;
      } else if (v == 5) {
        pen_.blink = true;
      } else if (v == 22) {
        pen_.bold = false;
      } else if (v == 25) {
        pen_.blink = false;
      } else if (v >= 30 && v <= 37) {
        pen_.fg = v - 30;
      } else if (v >= 90 && v <= 97) {
        pen_.fg = v - 90 + 8;
      } else if (v >= 40 && v <= 47) {
        pen_.bg = v - 40;
      } else if (v == 39) {
        pen_.fg = -1;
      } else if (v == 49) {
        pen_.bg = -1;
      } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
        (v == 38 ? pen_.fg : pen_.bg) = p[i + 2];
        i += 2;
      } else {
        note("SGR " + std::to_string(v));
      }
    }
  }

  void print(char32_t cp) {
    if (wrap_) {
      x_ = 0;
      down();
    }
    if (insert_) shift(1, true);
    Shown& c = cells_[y_ * cols_ + x_];
    c = pen_;
    c.ch = cp;
    last_ = cp;
    if (x_ + 1 < cols_)
      ++x_;
    else
      wrap_ = true;
  }

  void down() {
    wrap_ = false;
    if (y_ + 1 < rows_) {
      ++y_;
      return;
    }
    note("scrolled");  // the host never lets the screen scroll
  }

  void moveTo(int x, int y) {
    x_ = std::clamp(x, 0, cols_ - 1);
    y_ = std::clamp(y, 0, rows_ - 1);
    wrap_ = false;
  }

  void erase(int from, int to) {
    for (int i = from; i < to; ++i) cells_[i] = blank();
  }
  Shown blank() const {
    Shown b;
    if (bce_) b.bg = pen_.bg;
    return b;
  }
  void shift(int n, bool insert) {
    const int row = y_ * cols_, end = row + cols_;
    n = std::min(n, cols_ - x_);
    if (insert) {
      for (int i = end - 1; i >= row + x_ + n; --i) cells_[i] = cells_[i - n];
      erase(row + x_, row + x_ + n);
    } else {
      for (int i = row + x_; i + n < end; ++i) cells_[i] = cells_[i + n];
      erase(end - n, end);
    }
  }

  void note(const std::string& what) {
    if (unknown.empty()) unknown = what;
  }

  enum class State { Text, Esc, Csi, Charset, Utf8 } state_ = State::Text;
  int rows_, cols_;
  bool bce_;
  std::vector<Shown> cells_;
  Shown pen_;
  int x_ = 0, y_ = 0;
  bool wrap_ = false, cursorVisible_ = true, insert_ = false, g1_ = false;
  char32_t last_ = U' ', cp_ = 0;
  int more_ = 0;
  std::string params_;
};

// A pty of the given size with the terminal host on its slave side.
class PtyHost {
 public:
  PtyHost(const char* term, int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
    out_ = fdopen(slave_, "w");
    in_ = fdopen(dup(slave_), "r");
    host_ = std::make_unique<terminal::TerminalHost>(out_, in_, term);
  }
  ~PtyHost() {
    if (host_) host_->restore();
    drain();
    host_.reset();
    if (out_) std::fclose(out_);
    if (in_) std::fclose(in_);
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return host_ && host_->ok(); }

  // Shows s and returns every byte the host sent for it.
  std::string flush(const Screen& s) {
    host_->flush(s);
    return drain();
  }

 private:
  // The bytes written so far: a marker written after them comes back last.
  std::string drain() {
    static const std::string marker = "\x1b_end\x1b\\";
    if (write(slave_, marker.data(), marker.size()) < 0) return {};
    std::string got;
    auto done = [&] {
      return got.size() >= marker.size() &&
             got.compare(got.size() - marker.size(), marker.size(), marker) == 0;
    };
    while (!done()) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) break;
      char buf[8192];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    if (got.size() >= marker.size()) got.resize(got.size() - marker.size());
    return got;
  }

  int master_ = -1, slave_ = -1;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  std::unique_ptr<terminal::TerminalHost> host_;
};

// The colour numbers a terminal gets for a DOS attribute; a bright foreground may come as bold.
constexpr int kDosToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string Mismatch(const Emulator& t, const Screen& s, int cols, int rows) {
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) {
      const Emulator::Shown& c = t.at(x, y);
      const int fg = c.fg >= 0 && c.fg < 8 && c.bold ? c.fg + 8 : c.fg;
      char32_t ch = U' ';
      int wantFg = 7, wantBg = 0;
      bool wantBlink = false;
      if (x < kColumns && y < s.rows) {
        const Cell& m = s.cells[y][x];
        ch = platform::kCp437Table[m.ch];
        wantFg = kDosToAnsi[m.attr & 7] + (m.attr & 8);
        wantBg = kDosToAnsi[(m.attr >> 4) & 7];
        wantBlink = (m.attr & 0x80) != 0;
      } else if (c.ch == U' ' && c.bg == -1) {
        continue;  // beside the screen a blank in the terminal's own colours is as good
      }
      // A blank shows no foreground, and erasing leaves it as the terminal likes.
      const bool fgSeen = ch != U' ' || wantBlink;
      if (c.ch != ch || (fgSeen && fg != wantFg) || c.bg != wantBg || c.blink != wantBlink)
        return "cell " + std::to_string(x + 1) + "," + std::to_string(y + 1) + ": shows U+" +
               std::to_string(c.ch) + " fg " + std::to_string(fg) + " bg " + std::to_string(c.bg) +
               (c.blink ? " blink" : "") + ", screen has U+" + std::to_string(ch) + " fg " +
               std::to_string(wantFg) + " bg " + std::to_string(wantBg) +
               (wantBlink ? " blink" : "");
    }
  if (s.cursor != CursorShape::Hidden) {
    if (!t.cursorVisible()) return "cursor hidden";
    if (t.x() != s.cursorX - 1 || t.y() != s.cursorY - 1)
      return "cursor at " + std::to_string(t.x() + 1) + "," + std::to_string(t.y() + 1);
  } else if (t.cursorVisible()) {
    return "cursor shown";
  }
  return "";
}

// Random updates of the kinds the program makes: windows and bars in any colours (blinking
// ones too), single changed values in the colours already at rest, a cursor that comes and goes.
void Step(Screen& s, std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const uint8_t kAttrs[] = {0x07, 0x17, 0x1B, 0x1E, 0x30, 0x34, 0x6F,
                                   0x70, 0x7F, 0x4E, 0x08, 0x8F, 0xC7};
  const uint8_t attr = kAttrs[pick(sizeof kAttrs)];
  switch (pick(4)) {
    case 0: {  // a rectangle, a third of them cleared windows
      const int x = pick(kColumns), y = pick(s.rows);
      const int w = 1 + pick(kColumns - x), h = 1 + pick(s.rows - y);
      const bool cleared = pick(3) == 0;
      for (int r = y; r < y + h; ++r)
        for (int c = x; c < x + w; ++c)
          s.cells[r][c] = {static_cast<uint8_t>(cleared ? ' ' : pick(256)), attr};
      break;
    }
    case 1: {  // an attribute run over what is there
      const int x = pick(kColumns), y = pick(s.rows);
      for (int c = x; c < std::min(kColumns, x + 1 + pick(20)); ++c) s.cells[y][c].attr = attr;
      break;
    }
    case 2: {  // a few characters in the colours they already have
      const int y = pick(s.rows);
      for (int i = pick(6); i >= 0; --i)
        s.cells[y][pick(kColumns)].ch = static_cast<uint8_t>('0' + pick(10));
      break;
    }
    default:
      break;
  }
  if (pick(3) == 0) {
    s.cursor = pick(2) ? CursorShape::Hidden : CursorShape::Normal;
    s.cursorX = 1 + pick(kColumns);
    s.cursorY = 1 + pick(s.rows);
  }
}

TEST(TerminalShows, WhatTheScreenHoldsAfterEveryUpdate) {
  struct {
    const char* term;
    bool bce;
    int rows, cols;
  } cases[] = {
      {"xterm-256color", true, kRows, kColumns},
      {"tmux-256color", false, kRows, kColumns},  // erasing gives the terminal's own background
      {"xterm", true, kRows, kColumns},            // eight colours: bright comes as bold
      {"linux", true, kRows, kColumns},            // the console: eight colours
      {"screen", false, kRows, kColumns},
      {"xterm-256color", true, 30, 100},           // room beside and below the screen
      {"xterm-256color", true, 50, 80},  // the print preview's taller screen comes and goes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + std::to_string(c.cols) + "x" + std::to_string(c.rows));
    PtyHost pty(c.term, c.rows, c.cols);
    ASSERT_TRUE(pty.ok());
    Emulator t(c.rows, c.cols, c.bce);
    Screen s;
    for (auto& row : s.cells)
      for (auto& cell : row) cell = {0xB1, 0x07};
    std::mt19937 rng(22);
    for (int i = 0; i < 300; ++i) {
      if (i > 0) Step(s, rng);
      if (c.rows >= 43 && i % 100 == 50) {  // as the small font switches on and off
        s.rows = s.rows == kRows ? c.rows : kRows;
        for (auto& row : s.cells)
          for (auto& cell : row) cell = {' ', 0x07};
      }
      t.feed(pty.flush(s));
      ASSERT_EQ(t.unknown, "") << "update " << i;
      const std::string wrong = Mismatch(t, s, c.cols, c.rows);
      ASSERT_EQ(wrong, "") << "update " << i;
    }
  }
}

// The hex editor's cursor moves change values in the status row's colours only: once those
// colours rest, such an update is cursor motion and characters, without any attribute.
TEST(TerminalShows, ValuesInTheRestingColoursComeWithoutAttributes) {
  PtyHost pty("xterm-256color", kRows, kColumns);
  ASSERT_TRUE(pty.ok());
  Screen s;
  for (auto& row : s.cells)
    for (auto& cell : row) cell = {0xB1, 0x17};
  for (int x = 10; x < 20; ++x) s.cells[22][x] = {'0', 0x1E};
  s.cursor = CursorShape::Normal;
  Emulator t(kRows, kColumns, true);
  t.feed(pty.flush(s));
  for (int i = 1; i <= 4; ++i) {
    s.cells[22][10 + i].ch = static_cast<uint8_t>('0' + i);
    s.cursorY = 5 + i;
    const std::string sent = pty.flush(s);
    SCOPED_TRACE(sent);
    if (i > 1) {  // the first made them rest
      EXPECT_EQ(sent.find('m'), std::string::npos);
    }
    t.feed(sent);
    EXPECT_EQ(Mismatch(t, s, kColumns, kRows), "");
  }
}

// A menu bar moving down a row: the background goes once per run of cells and a blank takes
// whatever foreground is set, so the hot key's colour is the only foreground change inside it.
TEST(TerminalShows, ABarMoveSendsEachColourOnce) {
  PtyHost pty("xterm-256color", kRows, kColumns);
  ASSERT_TRUE(pty.ok());
  Screen s;
  for (auto& row : s.cells)
    for (auto& cell : row) cell = {' ', 0x07};
  auto item = [&](int y, const char* text, bool bar) {
    for (int i = 0; text[i]; ++i)
      s.cells[y][34 + i] = {static_cast<uint8_t>(text[i]),
                            static_cast<uint8_t>(bar ? (i == 1 ? 0x34 : 0x30) : 0x07)};
  };
  item(10, " Kodning R40   ", true);
  item(11, " Filer         ", false);
  Emulator t(kRows, kColumns, true);
  t.feed(pty.flush(s));
  item(10, " Kodning R40   ", false);
  item(11, " Filer         ", true);
  const std::string sent = pty.flush(s);
  SCOPED_TRACE(sent);
  auto count = [&](const std::string& what) {
    int n = 0;
    for (std::size_t at = sent.find(what); at != std::string::npos; at = sent.find(what, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("\x1b[46m"), 1);  // cyan behind the bar
  EXPECT_LE(count("\x1b[40m"), 1);  // black behind the item it left, unless already set
  EXPECT_EQ(count("\x1b[31m"), 1);  // the hot key
  EXPECT_EQ(count("\x1b[m"), 0);    // no reset
  t.feed(sent);
  EXPECT_EQ(Mismatch(t, s, kColumns, kRows), "");
}

}  // namespace
