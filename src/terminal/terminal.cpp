#define NCURSES_WIDECHAR 1
#include "terminal/terminal.h"

#include <langinfo.h>
#include <locale.h>
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/text.h"

namespace platform {

namespace {

// True when the terminal behind fd has gone: its other end closed (a hang-up without SIGHUP,
// when the terminal was not the controlling one) or the descriptor is no longer valid.
bool InputGone(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 0) < 0) return false;
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Whether terminfo gives the terminal cursor addressing, which a full screen needs. Looked up
// before curses starts, so a refused terminal gets no output at all.
bool CanAddressCursor(const char* term, int fd, bool& known) {
  int err = 0;
  known = setupterm(term, fd, &err) == OK;
  if (!known) return false;
  const char* cup = tigetstr("cup");
  bool ok = cup != nullptr && cup != reinterpret_cast<char*>(-1) && tigetflag("hc") != 1;
  del_curterm(cur_term);
  return ok;
}

// Scan codes of the letter keys, for Ctrl-letter and Alt-letter.
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// Alt-1 .. Alt-9, Alt-0.
constexpr uint8_t kAltDigitScan[10] = {0x81, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80};

// DOS colour numbers to curses colour numbers.
constexpr short kDosToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

std::optional<Key> FromCursesKey(unsigned code) {
  if (code >= static_cast<unsigned>(KEY_F(1)) && code <= static_cast<unsigned>(KEY_F(10)))
    return Key{0, static_cast<uint8_t>(0x3B + (code - KEY_F(1)))};
  switch (code) {
    case KEY_UP: return Key{0, 0x48};
    case KEY_DOWN: return Key{0, 0x50};
    case KEY_LEFT: return Key{0, 0x4B};
    case KEY_RIGHT: return Key{0, 0x4D};
    case KEY_PPAGE: return Key{0, 0x49};
    case KEY_NPAGE: return Key{0, 0x51};
    case KEY_HOME: return Key{0, 0x47};
    case KEY_END: return Key{0, 0x4F};
    case KEY_IC: return Key{0, 0x52};
    case KEY_DC: return Key{0, 0x53};
    case KEY_BTAB: return Key{0, 0x0F};
    case KEY_BACKSPACE: return Key{8, 0x0E};
    case KEY_ENTER: return Key{13, 0x1C};
    case KEY_SUSPEND: return Key{0x1A, 0x2C};
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<Key> DecodeKey(RawInput first, const std::function<RawInput()>& next,
                             const std::function<void(RawInput)>& unread) {
  if (first.status == ERR) return std::nullopt;
  if (first.status == KEY_CODE_YES) return FromCursesKey(first.ch);
  unsigned c = first.ch;
  if (c == 27) {
    RawInput n = next();
    if (n.status == ERR) return Key{27, 0x01};
    if (n.status == OK && (n.ch == '[' || n.ch == 'O')) {
      // An escape sequence terminfo did not know: swallow it up to its final byte.
      for (int i = 0; i < 16; ++i) {
        RawInput t = next();
        if (t.status != OK || (t.ch >= 0x40 && t.ch <= 0x7E)) break;
      }
      return std::nullopt;
    }
    if (n.status == OK) {
      if (n.ch >= 'a' && n.ch <= 'z') return Key{0, kLetterScan[n.ch - 'a']};
      if (n.ch >= 'A' && n.ch <= 'Z') return Key{0, kLetterScan[n.ch - 'A']};
      if (n.ch >= '0' && n.ch <= '9') return Key{0, kAltDigitScan[n.ch == '0' ? 9 : n.ch - '1']};
    }
    // Esc typed ahead of another key (a second Esc, Enter, an arrow): both keys count.
    if (unread) unread(n);
    return Key{27, 0x01};
  }
  if (c == 13 || c == 10) return Key{13, 0x1C};
  if (c == 9) return Key{9, 0x0F};
  if (c == 8 || c == 127) return Key{8, 0x0E};
  if (c >= 1 && c <= 26) return Key{static_cast<uint8_t>(c), kLetterScan[c - 1]};
  if (c < 32) return Key{static_cast<uint8_t>(c), 0};
  if (c < 127) return Key{static_cast<uint8_t>(c), 0};
  auto b = Cp437FromUnicode(c);
  if (!b || *b < 128) return std::nullopt;
  return Key{*b, 0};
}

std::string TerminalLibraryText() { return "ncursesw " NCURSES_VERSION; }

bool StdioIsTerminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

TerminalHost::TerminalHost(FILE* out, FILE* in, const char* term) {
  setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) setlocale(LC_CTYPE, "C.UTF-8");
  FILE* o = out ? out : stdout;
  FILE* i = in ? in : stdin;
  inFd_ = fileno(i);
  bool known = false;
  if (!CanAddressCursor(term, fileno(o), known)) {
    const char* name = term ? term : std::getenv("TERM");
    error_ = known ? "the terminal (TERM=" + std::string(name ? name : "") +
                         ") cannot place the cursor; a full-screen terminal is needed"
                   : "cannot start the terminal (TERM unknown?)";
    return;
  }
  SCREEN* s = newterm(term, o, i);
  if (!s) {
    error_ = "cannot start the terminal (TERM unknown?)";
    return;
  }
  screen_ = s;
  active_ = true;
  set_escdelay(25);
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  curs_set(0);
  intrflush(stdscr, FALSE);
  // Sequences tmux and xterm send that some terminfo entries lack.
  static const struct {
    const char* seq;
    int code;
  } extra[] = {
      {"\033[1~", KEY_HOME}, {"\033[7~", KEY_HOME},  {"\033[H", KEY_HOME},   {"\033OH", KEY_HOME},
      {"\033[4~", KEY_END},  {"\033[8~", KEY_END},   {"\033[F", KEY_END},    {"\033OF", KEY_END},
      {"\033OP", KEY_F(1)},  {"\033OQ", KEY_F(2)},   {"\033OR", KEY_F(3)},   {"\033OS", KEY_F(4)},
      {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)}, {"\033[14~", KEY_F(4)},
      {"\033[15~", KEY_F(5)}, {"\033[17~", KEY_F(6)}, {"\033[18~", KEY_F(7)}, {"\033[19~", KEY_F(8)},
      {"\033[20~", KEY_F(9)}, {"\033[21~", KEY_F(10)}, {"\033[A", KEY_UP},    {"\033[B", KEY_DOWN},
      {"\033[C", KEY_RIGHT}, {"\033[D", KEY_LEFT},   {"\033OA", KEY_UP},     {"\033OB", KEY_DOWN},
      {"\033OC", KEY_RIGHT}, {"\033OD", KEY_LEFT},   {"\033[2~", KEY_IC},    {"\033[3~", KEY_DC},
      {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE}, {"\033[Z", KEY_BTAB},
  };
  for (const auto& e : extra)
    if (key_defined(e.seq) == 0) define_key(e.seq, e.code);
  if (has_colors()) {
    start_color();
    manyColours_ = COLORS >= 16 && COLOR_PAIRS >= 129;
    // With a pair of its own for every attribute, pair 0 is free to take the resting colours;
    // it starts as the white on black curses assumes.
    resting_ = manyColours_ && assume_default_colors(COLOR_WHITE, COLOR_BLACK) == OK ? 0x07 : -1;
    for (int bg = 0; bg < 8; ++bg) {
      if (manyColours_) {
        for (int fg = 0; fg < 16; ++fg)
          init_pair(static_cast<short>(1 + bg * 16 + fg),
                    static_cast<short>(kDosToCurses[fg & 7] + (fg & 8)), kDosToCurses[bg]);
      } else {
        for (int fg = 0; fg < 8; ++fg) {
          int pair = bg * 8 + (7 - fg);
          if (pair != 0) init_pair(static_cast<short>(pair), kDosToCurses[fg], kDosToCurses[bg]);
        }
      }
    }
  }
}

TerminalHost::~TerminalHost() {
  restore();
  if (screen_) delscreen(static_cast<SCREEN*>(screen_));
}

void TerminalHost::restore() {
  if (!active_) return;
  active_ = false;
  curs_set(1);
  endwin();
}

int TerminalHost::pairFor(uint8_t attr, unsigned& extra, bool resting) const {
  int fg = attr & 15, bg = (attr >> 4) & 7;
  extra = (attr & 0x80) ? A_BLINK : 0;
  if (!has_colors()) {
    if (bg >= 4) extra |= A_REVERSE;
    if (fg & 8) extra |= A_BOLD;
    return 0;
  }
  if (resting && attr == resting_) return 0;
  if (manyColours_) return 1 + bg * 16 + fg;
  if (fg & 8) extra |= A_BOLD;
  return bg * 8 + (7 - (fg & 7));
}

bool TerminalHost::tooSmall() const { return LINES < kRows || COLS < kColumns; }

void TerminalHost::putRow(const Screen& s, int y, bool resting) {
  cchar_t line[kColumns];
  for (int x = 0; x < kColumns; ++x) {
    const Cell& c = s.cells[y][x];
    wchar_t wch[2] = {static_cast<wchar_t>(kCp437Table[c.ch]), 0};
    unsigned extra = 0;
    int pair = pairFor(c.attr, extra, resting);
    setcchar(&line[x], wch, extra, static_cast<short>(pair), nullptr);
  }
  mvadd_wchnstr(y, 0, line, kColumns);
}

void TerminalHost::placeCursor(const Screen& s) {
  if (s.cursor == CursorShape::Hidden) {
    curs_set(0);
    leaveok(stdscr, TRUE);
  } else {
    leaveok(stdscr, FALSE);
    curs_set(s.cursor == CursorShape::Block ? 2 : 1);
    move(s.cursorY - 1, s.cursorX - 1);
  }
}

// A terminal larger than the screen keeps blanks beside and below it. They get white on black
// of their own, as a cleared terminal shows them, so that pair 0 can change under them.
void TerminalHost::clearOutside(int rows) {
  unsigned extra = 0;
  const short pair = static_cast<short>(pairFor(0x07, extra, false));
  cchar_t blank;
  const wchar_t wch[2] = {L' ', 0};
  setcchar(&blank, wch, 0, pair, nullptr);
  for (int y = 0; y < LINES; ++y)
    if (y >= rows)
      mvhline_set(y, 0, &blank, COLS);
    else if (COLS > kColumns)
      mvhline_set(y, kColumns, &blank, COLS - kColumns);
}

// Curses ends every update by going back to pair 0, and sends colours again at the first cell
// of the next one. With pair 0 in the colours of the last cell an update writes, the update ends
// in them and the next one starts in them: no reset and no colours for a cursor move or a
// changed value in the same colours.
void TerminalHost::rest(const Screen& s, int rows) {
  int last = -1;
  for (int y = rows - 1; y >= 0 && last < 0; --y) {
    if (lastValid_ && std::memcmp(s.cells[y], last_.cells[y], sizeof s.cells[y]) == 0) continue;
    for (int x = kColumns - 1; x >= 0; --x)
      if (!lastValid_ || !(s.cells[y][x] == last_.cells[y][x])) {
        last = s.cells[y][x].attr;
        break;
      }
  }
  if (last < 0 || last == resting_ || (last & 0x80)) return;  // blinking is no resting state
  if (lastValid_) {
    // The cells in the old resting colours first get their own pair: the same colours, so
    // curses sends nothing, and pair 0 can then change without their being drawn again.
    const int shown = std::min(last_.rows, LINES);
    bool handed = false;
    for (int y = 0; y < shown; ++y)
      for (int x = 0; x < kColumns; ++x)
        if (last_.cells[y][x].attr == resting_) {
          putRow(last_, y, false);
          handed = true;
          break;
        }
    if (handed) {
      placeCursor(last_);
      refresh();
    }
  }
  assume_default_colors(kDosToCurses[last & 7] + (last & 8), kDosToCurses[(last >> 4) & 7]);
  resting_ = last;
}

void TerminalHost::flush(const Screen& s) {
  if (!active_) return;
  if (tooSmall()) {
    if (resting_ >= 0 && resting_ != 0x07) {  // the notice keeps the terminal's white on black
      assume_default_colors(COLOR_WHITE, COLOR_BLACK);
      resting_ = 0x07;
    }
    erase();
    std::string msg = "r40 needs a terminal of 80x25, this one is " + std::to_string(COLS) + "x" +
                      std::to_string(LINES);
    int y = LINES / 2, x = (COLS - static_cast<int>(msg.size())) / 2;
    mvaddnstr(y < 0 ? 0 : y, x < 0 ? 0 : x, msg.c_str(), COLS);
    curs_set(0);
    refresh();
    lastValid_ = false;
    return;
  }
  int rows = std::min(s.rows, LINES);
  if (resting_ >= 0) rest(s, rows);
  // After the print preview's taller screen its rows below go blank too.
  if (!lastValid_ || s.rows < last_.rows) clearOutside(rows);
  for (int y = 0; y < rows; ++y) {
    if (lastValid_ && std::memcmp(s.cells[y], last_.cells[y], sizeof s.cells[y]) == 0) continue;
    putRow(s, y, true);
  }
  placeCursor(s);
  refresh();
  last_ = s;
  lastValid_ = true;
}

void TerminalHost::handleResize() {
  clear();
  lastValid_ = false;
  flush(screen());
}

void TerminalHost::checkSignals() {
  if (int sig = StopSignal()) {
    AbortOpenFiles();  // a save cut short is dropped before the hook writes
    RunStopHook(sig);
    terminate(128 + sig);
  }
}

std::optional<Key> TerminalHost::readOne(int waitMs) {
  timeout(waitMs);
  wint_t ch = 0;
  int st = get_wch(&ch);
  // A terminal that has gone gives ERR at once, again and again: that is a hang-up.
  if (st == ERR && InputGone(inFd_)) {
    RequestStop(SIGHUP);
    checkSignals();
  }
  if (st == KEY_CODE_YES && ch == KEY_RESIZE) {
    handleResize();
    return std::nullopt;
  }
  auto next = [] {
    timeout(0);
    wint_t c2 = 0;
    int s2 = get_wch(&c2);
    return RawInput{s2, static_cast<unsigned>(c2)};
  };
  auto unread = [](RawInput r) {
    if (r.status == KEY_CODE_YES)
      ungetch(static_cast<int>(r.ch));
    else
      unget_wch(static_cast<wchar_t>(r.ch));
  };
  auto k = DecodeKey({st, static_cast<unsigned>(ch)}, next, unread);
  if (k && tooSmall()) return std::nullopt;  // nothing to type into while the notice shows
  return k;
}

std::optional<Key> TerminalHost::readKey(int timeoutMs) {
  if (!pending_.empty()) {
    Key k = pending_.front();
    pending_.pop_front();
    return k;
  }
  int64_t deadline = timeoutMs < 0 ? -1 : nowMs() + timeoutMs;
  for (;;) {
    checkSignals();
    int wait = 100;
    if (deadline >= 0) {
      int64_t left = deadline - nowMs();
      if (left <= 0) return std::nullopt;
      wait = static_cast<int>(std::min<int64_t>(left, 100));
    }
    if (auto k = readOne(wait)) return k;
  }
}

bool TerminalHost::keyAvailable() {
  checkSignals();
  if (pending_.empty())
    if (auto k = readOne(0)) pending_.push_back(*k);
  return !pending_.empty();
}

std::optional<Key> TerminalHost::peekKey() {
  if (!keyAvailable()) return std::nullopt;
  return pending_.front();
}

void TerminalHost::delay(int ms) {
  while (ms > 0) {
    checkSignals();
    int step = std::min(ms, 100);
    napms(step);
    ms -= step;
  }
}

int64_t TerminalHost::nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int TerminalHost::smallFontRows() { return LINES >= 43 ? std::min(LINES, kMaxRows) : kRows; }

void TerminalHost::terminate(int code) {
  AbortOpenFiles();  // no half-written file stays beside its target
  restore();
  std::fflush(stdout);
  std::exit(code);
}

}  // namespace platform
