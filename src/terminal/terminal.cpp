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

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/files.h"
#include "platform/text.h"

namespace terminal {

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

volatile sig_atomic_t gContinued = 0;

std::string* gCapture = nullptr;
int CaptureChar(int c) {
  gCapture->push_back(static_cast<char>(c));
  return c;
}

// A control string as the terminal must get it, padding included; empty when it lacks it.
std::string Padded(const char* s) {
  std::string out;
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return out;
  gCapture = &out;
  tputs(s, 1, CaptureChar);
  gCapture = nullptr;
  return out;
}

const char* Cap(const char* name) {
  const char* s = tigetstr(name);
  return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

// Scan codes of the letter keys, for Ctrl-letter and Alt-letter.
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// Alt-1 .. Alt-9, Alt-0.
constexpr uint8_t kAltDigitScan[10] = {0x81, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80};

std::optional<platform::Key> FromCursesKey(unsigned code) {
  if (code >= static_cast<unsigned>(KEY_F(1)) && code <= static_cast<unsigned>(KEY_F(10)))
    return platform::Key{0, static_cast<uint8_t>(0x3B + (code - KEY_F(1)))};
  switch (code) {
    case KEY_UP: return platform::Key{0, 0x48};
    case KEY_DOWN: return platform::Key{0, 0x50};
    case KEY_LEFT: return platform::Key{0, 0x4B};
    case KEY_RIGHT: return platform::Key{0, 0x4D};
    case KEY_PPAGE: return platform::Key{0, 0x49};
    case KEY_NPAGE: return platform::Key{0, 0x51};
    case KEY_HOME: return platform::Key{0, 0x47};
    case KEY_END: return platform::Key{0, 0x4F};
    case KEY_IC: return platform::Key{0, 0x52};
    case KEY_DC: return platform::Key{0, 0x53};
    case KEY_BTAB: return platform::Key{0, 0x0F};
    case KEY_BACKSPACE: return platform::Key{8, 0x0E};
    case KEY_ENTER: return platform::Key{13, 0x1C};
    case KEY_SUSPEND: return platform::Key{0x1A, 0x2C};
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<platform::Key> DecodeKey(RawInput first, const std::function<RawInput()>& next,
                             const std::function<void(RawInput)>& unread) {
  if (first.status == ERR) return std::nullopt;
  if (first.status == KEY_CODE_YES) return FromCursesKey(first.ch);
  unsigned c = first.ch;
  if (c == 27) {
    RawInput n = next();
    if (n.status == ERR) return platform::Key{27, 0x01};
    if (n.status == OK && (n.ch == '[' || n.ch == 'O')) {
      // An escape sequence terminfo did not know: swallow it up to its final byte.
      for (int i = 0; i < 16; ++i) {
        RawInput t = next();
        if (t.status != OK || (t.ch >= 0x40 && t.ch <= 0x7E)) break;
      }
      return std::nullopt;
    }
    if (n.status == OK) {
      if (n.ch >= 'a' && n.ch <= 'z') return platform::Key{0, kLetterScan[n.ch - 'a']};
      if (n.ch >= 'A' && n.ch <= 'Z') return platform::Key{0, kLetterScan[n.ch - 'A']};
      if (n.ch >= '0' && n.ch <= '9') return platform::Key{0, kAltDigitScan[n.ch == '0' ? 9 : n.ch - '1']};
    }
    // Esc typed ahead of another key (a second Esc, Enter, an arrow): both keys count.
    if (unread) unread(n);
    return platform::Key{27, 0x01};
  }
  if (c == 13 || c == 10) return platform::Key{13, 0x1C};
  if (c == 9) return platform::Key{9, 0x0F};
  if (c == 8 || c == 127) return platform::Key{8, 0x0E};
  if (c >= 1 && c <= 26) return platform::Key{static_cast<uint8_t>(c), kLetterScan[c - 1]};
  if (c < 32) return platform::Key{static_cast<uint8_t>(c), 0};
  if (c < 127) return platform::Key{static_cast<uint8_t>(c), 0};
  auto b = platform::Cp437FromUnicode(c);
  if (!b || *b < 128) return std::nullopt;
  return platform::Key{*b, 0};
}

std::optional<std::string> FillPlainParameters(const char* cap, int p1, int p2) {
  if (cap == nullptr) return std::nullopt;
  std::string out;
  int params[2] = {p1, p2};
  int stack[8];
  int depth = 0;
  for (const char* p = cap; *p; ++p) {
    if (*p != '%') {
      if (*p == '$' && p[1] == '<') return std::nullopt;  // padding: tputs does it
      out += *p;
      continue;
    }
    switch (*++p) {
      case '%': out += '%'; break;
      case 'i': ++params[0], ++params[1]; break;
      case 'p':
        if (p[1] != '1' && p[1] != '2') return std::nullopt;
        if (depth == 8) return std::nullopt;
        stack[depth++] = params[*++p - '1'];
        break;
      case 'd':
        if (depth == 0) return std::nullopt;
        out += std::to_string(stack[--depth]);
        break;
      default: return std::nullopt;
    }
  }
  return out;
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
  meta(stdscr, TRUE);
  const bool flushed = curs_set(0) != ERR;
  intrflush(stdscr, FALSE);
  outFd_ = fileno(o);
  frame::Caps caps = readCaps();
  writer_ = std::make_unique<frame::Writer>(std::move(caps));
  // The frame writer draws every screen (the first one on a cleared terminal), so curses is left
  // with nothing to draw and never repaints over it: its window counts as shown. What curses has
  // queued (the terminal's start-up strings) must be out before the first frame: hiding the
  // cursor sent it; a terminal that cannot hide it gets a refresh, which sends it too.
  if (flushed)
    untouchwin(stdscr);
  else
    refresh();
  if (!noMargins_.empty()) send(noMargins_);
  struct sigaction sa {};
  sa.sa_handler = [](int) { gContinued = 1; };
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &sa, nullptr);
}

TerminalHost::~TerminalHost() {
  restore();
  if (screen_) delscreen(static_cast<SCREEN*>(screen_));
}

void TerminalHost::restore() {
  if (!active_) return;
  active_ = false;
  auto& writer = *writer_;
  send(writer.leave() + margins_);
  curs_set(1);
  endwin();
}

// The terminal's control strings, read once; the writer then needs no terminal library.
frame::Caps TerminalHost::readCaps() {
  frame::Caps c;
  c.height = LINES;
  c.width = COLS;
  const char* setaf = Cap("setaf");
  const char* setab = Cap("setab");
  const int colours = tigetnum("colors");
  if (setaf && setab && colours >= 8) {
    c.colours = colours >= 16 ? frame::Colours::Sixteen : frame::Colours::Eight;
    for (int i = 0; i < 16 && i < colours; ++i) c.setaf[i] = Padded(tiparm(setaf, i));
    for (int i = 0; i < 8; ++i) c.setab[i] = Padded(tiparm(setab, i));
  }
  c.bce = tigetflag("bce") == 1;
  const bool am = tigetflag("am") == 1, xenl = tigetflag("xenl") == 1;
  c.lastColumnSafe = !am || xenl;
  if (!c.lastColumnSafe && Cap("rmam") && Cap("smam")) {
    noMargins_ = Padded(Cap("rmam"));
    margins_ = Padded(Cap("smam"));
    c.lastColumnSafe = true;
  }
  c.sgr0 = Padded(Cap("sgr0"));
  c.op = Padded(Cap("op"));
  c.bold = Padded(Cap("bold"));
  c.blink = Padded(Cap("blink"));
  c.rev = Padded(Cap("rev"));
  c.el = Padded(Cap("el"));
  c.ed = Padded(Cap("ed"));
  c.clear = Padded(Cap("clear"));
  c.civis = Padded(Cap("civis"));
  c.cnorm = Padded(Cap("cnorm"));
  c.cvvis = Padded(Cap("cvvis"));
  c.cuf1 = Padded(Cap("cuf1"));
  c.cub1 = Padded(Cap("cub1"));
  c.cr = Padded(Cap("cr"));
  // tiparm interprets the control string on every call, and a frame weighs several motions for
  // each move: the plain forms are filled in here, and each string is made once, the first time
  // it is asked for.
  const char* cup = Cap("cup");
  auto cups = std::make_shared<std::unordered_map<int, std::string>>();
  c.cup = [cup, cups](int y, int x) {
    auto [it, made] = cups->try_emplace(y * 0x10000 + x);
    if (!made) return it->second;
    if (auto plain = FillPlainParameters(cup, y, x)) it->second = *plain;
    else it->second = Padded(tiparm(cup, y, x));
    return it->second;
  };
  auto oneNumber = [](const char* name) -> std::function<std::string(int)> {
    const char* cap = Cap(name);
    if (!cap) return nullptr;
    auto made = std::make_shared<std::unordered_map<int, std::string>>();
    return [cap, made](int n) {
      auto [it, isNew] = made->try_emplace(n);
      if (!isNew) return it->second;
      if (auto plain = FillPlainParameters(cap, n, 0)) it->second = *plain;
      else it->second = Padded(tiparm(cap, n));
      return it->second;
    };
  };
  c.hpa = oneNumber("hpa");
  c.cuf = oneNumber("cuf");
  c.cub = oneNumber("cub");
  c.ech = oneNumber("ech");
  return c;
}

bool TerminalHost::tooSmall() const { return LINES < kRows || COLS < kColumns; }

void TerminalHost::send(const std::string& bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(outFd_, p, left);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      if (errno == EAGAIN) {
        pollfd w{outFd_, POLLOUT, 0};
        poll(&w, 1, 100);
      }
      continue;
    }
    if (n <= 0) return;  // the terminal has gone; the next key read finds out
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void TerminalHost::flush(const Screen& s) {
  if (!active_) return;
  auto& writer = *writer_;
  if (tooSmall()) {
    std::string msg = "r40 needs a terminal of 80x25, this one is " + std::to_string(COLS) + "x" +
                      std::to_string(LINES);
    if (static_cast<int>(msg.size()) > COLS) msg.resize(COLS > 0 ? static_cast<std::size_t>(COLS) : 0);
    const int y = LINES / 2, x = (COLS - static_cast<int>(msg.size())) / 2;
    send(writer.notice(y < 0 ? 0 : y, x < 0 ? 0 : x, msg));
    return;
  }
  send(writer.update(s));
}

// The key tables: curses builds them from every key the terminal description names, which the
// first screen does not need, so they are made before the first key is read.
void TerminalHost::startKeys() {
  if (keysStarted_) return;
  keysStarted_ = true;
  keypad(stdscr, TRUE);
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
}

void TerminalHost::handleResize() {
  clear();
  refresh();  // curses has the new size and a blank terminal; the writer draws on it
  writer_->resize(LINES, COLS);
  flush(screen());
}

void TerminalHost::checkSignals() {
  if (int sig = platform::StopSignal()) {
    platform::AbortOpenFiles();  // a save cut short is dropped before the hook writes
    platform::RunStopHook(sig);
    terminate(128 + sig);
  }
}

std::optional<platform::Key> TerminalHost::readOne(int waitMs) {
  if (gContinued) {
    // Back from a stop: curses has repainted its own blank screen, so everything is drawn again.
    gContinued = 0;
    writer_->invalidate();
    flush(screen());
  }
  startKeys();
  timeout(waitMs);
  wint_t ch = 0;
  int st = get_wch(&ch);
  // A terminal that has gone gives ERR at once, again and again: that is a hang-up.
  if (st == ERR && InputGone(inFd_)) {
    platform::RequestStop(SIGHUP);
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

std::optional<platform::Key> TerminalHost::readKey(int timeoutMs) {
  if (!pending_.empty()) {
    platform::Key k = pending_.front();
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

std::optional<platform::Key> TerminalHost::peekKey() {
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
  platform::AbortOpenFiles();  // no half-written file stays beside its target
  restore();
  std::fflush(stdout);
  std::exit(code);
}

}  // namespace terminal
