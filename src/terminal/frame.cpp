#include "terminal/frame.h"

#include <algorithm>
#include <vector>

#include "platform/text.h"

namespace terminal::frame {

namespace {

// DOS colour numbers to curses colour numbers.
constexpr int8_t kDosToCurses[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A blank shows its background only: its foreground may be anything. A blinking one is kept
// whole, as some terminals show blinking as a brighter colour.
bool Blank(const Cell& c) { return platform::kCp437Table[c.ch] == U' ' && !(c.attr & 0x80); }

const std::string& Shorter(const std::string& a, const std::string& b) {
  return b.size() < a.size() ? b : a;
}

}  // namespace

Look Writer::lookOf(uint8_t attr) const {
  Look l;
  l.blink = (attr & 0x80) != 0;
  switch (caps_.colours) {
    case Colours::Sixteen:
      l.fg = static_cast<int8_t>(kDosToCurses[attr & 7] + (attr & 8));
      l.bg = kDosToCurses[(attr >> 4) & 7];
      break;
    case Colours::Eight:
      l.fg = kDosToCurses[attr & 7];
      l.bold = (attr & 8) != 0;
      l.bg = kDosToCurses[(attr >> 4) & 7];
      break;
    case Colours::None:
      l.rev = ((attr >> 4) & 7) >= 4;
      l.bold = (attr & 8) != 0;
      break;
  }
  return l;
}

// Attributes that cannot be switched off one by one go with a reset, after which the colours
// are sent again.
std::string Writer::penFor(const Look& want, bool blank, Pen& pen) const {
  std::string out;
  Look& have = pen.look;
  if (!pen.known || (have.blink && !want.blink) || (have.rev && !want.rev) ||
      (have.bold && !want.bold && !blank)) {
    out += caps_.sgr0;
    have = Look{};
    pen.known = true;
  }
  if (want.rev && !have.rev) out += caps_.rev, have.rev = true;
  if (want.bold && !have.bold && !blank) out += caps_.bold, have.bold = true;
  if (want.blink && !have.blink) out += caps_.blink, have.blink = true;
  if (caps_.colours != Colours::None) {
    if (!blank && have.fg != want.fg && want.fg >= 0) {
      out += caps_.setaf[want.fg];
      have.fg = want.fg;
    }
    if (have.bg != want.bg && want.bg >= 0) {
      out += caps_.setab[want.bg];
      have.bg = want.bg;
    }
  }
  return out;
}

std::string Writer::moveFor(int y, int x, int fromY, int fromX) const {
  if (y == fromY && x == fromX) return {};
  std::string best = caps_.cup(y, x);
  if (y != fromY || fromX < 0) return best;
  if (caps_.hpa) best = Shorter(best, caps_.hpa(x));
  if (x > fromX) {
    const int n = x - fromX;
    if (caps_.cuf) best = Shorter(best, caps_.cuf(n));
    if (n == 1 && !caps_.cuf1.empty()) best = Shorter(best, caps_.cuf1);
  } else {
    const int n = fromX - x;
    if (caps_.cub) best = Shorter(best, caps_.cub(n));
    if (!caps_.cub1.empty() && n <= 4) {
      std::string steps;
      for (int i = 0; i < n; ++i) steps += caps_.cub1;
      best = Shorter(best, steps);
    }
  }
  if (!caps_.cr.empty()) {
    if (x == 0) best = Shorter(best, caps_.cr);
    else if (caps_.cuf) best = Shorter(best, caps_.cr + caps_.cuf(x));
  }
  return best;
}

bool Writer::same(int y, int x, const Cell& c) const {
  if (!caps_.lastColumnSafe && y == caps_.height - 1 && x == caps_.width - 1)
    return true;  // never written: it would scroll the terminal
  if (!known_[y][x]) return false;
  const Cell& was = shown_[y][x];
  if (platform::kCp437Table[was.ch] != platform::kCp437Table[c.ch]) return false;
  if (was.attr == c.attr) return true;
  const Look a = lookOf(was.attr), b = lookOf(c.attr);
  if (!Blank(c)) return a == b;
  return a.bg == b.bg && a.blink == b.blink && a.rev == b.rev;
}

void Writer::put(std::string& out, int y, int x, const Cell& c) {
  out += penFor(lookOf(c.attr), Blank(c), pen_);
  platform::AppendUtf8(out, c.ch);
  shown_[y][x] = c;
  known_[y][x] = true;
  x_ = x + 1;
  if (x_ >= caps_.width) y_ = x_ = -1;  // at the margin terminals differ: place it anew
}

void Writer::drawRow(std::string& out, const Screen& s, int y) {
  const int cols = std::min(kColumns, caps_.width);
  const Cell* row = s.cells[y];
  int last = -1;
  for (int x = cols - 1; x >= 0 && last < 0; --x)
    if (!same(y, x, row[x])) last = x;
  if (last < 0) return;
  auto nextChanged = [&](int from) {
    while (from <= last && same(y, from, row[from])) ++from;
    return from;
  };
  int x = nextChanged(0);
  out += moveFor(y, x, y_, x_);
  y_ = y, x_ = x;
  const bool canErase = caps_.colours != Colours::None && caps_.bce && (caps_.ech || !caps_.el.empty());
  while (x <= last) {
    const Cell& c = row[x];
    if (canErase && Blank(c)) {
      // A run of blanks in one background can be erased instead of written.
      const Look look = lookOf(c.attr);
      int end = x + 1;
      while (end < cols && Blank(row[end]) &&
             lookOf(row[end].attr).bg == look.bg)
        ++end;
      const bool rest = end > last;  // nothing to write after it in this row
      std::string erase;
      if (rest && end == caps_.width && !caps_.el.empty()) erase = caps_.el;
      if (caps_.ech && (erase.empty() || caps_.ech(end - x).size() < erase.size()))
        erase = caps_.ech(end - x);
      const int written = (rest ? last + 1 : end) - x;  // blanks it saves writing
      const int after = rest ? x : nextChanged(end);
      const std::string move = rest ? std::string() : moveFor(y, after, y, x);
      if (!erase.empty() && erase.size() + move.size() < static_cast<std::size_t>(written)) {
        out += penFor(look, true, pen_);
        out += erase;
        for (int i = x; i < end; ++i) {
          shown_[y][i] = row[i];
          known_[y][i] = true;
        }
        if (rest) return;
        out += move;
        x_ = x = after;
        continue;
      }
    }
    put(out, y, x, c);
    ++x;
    const int next = nextChanged(x);
    if (next > last) return;
    if (next == x) continue;
    // Skip the unchanged cells, or write them over when that is shorter (no colour changes).
    Pen skipPen = pen_, fillPen = pen_;
    const std::size_t skip = moveFor(y, next, y_, x_).size() +
                             penFor(lookOf(row[next].attr), Blank(row[next]), skipPen).size();
    std::string fill;
    for (int i = x; i < next && fill.size() <= skip; ++i) {
      fill += penFor(lookOf(row[i].attr), Blank(row[i]), fillPen);
      platform::AppendUtf8(fill, row[i].ch);
    }
    fill += penFor(lookOf(row[next].attr), Blank(row[next]), fillPen);
    if (y_ < 0 || skip < fill.size()) {
      out += moveFor(y, next, y_, x_);
      y_ = y, x_ = x = next;
    }
  }
}

// Erased cells show the white on black just set: without colours any background does, else
// only a terminal that erases in the current background shows it.
bool Writer::erasesToPlain() const { return caps_.colours == Colours::None || caps_.bce; }

std::string Writer::clearCode() const {
  return caps_.clear.empty() ? caps_.cup(0, 0) + caps_.ed : caps_.clear;
}

void Writer::clearAll(std::string& out) {
  pen_.known = false;
  out += penFor(lookOf(0x07), true, pen_);
  out += clearCode();
  y_ = x_ = 0;
  const bool blank = erasesToPlain() && (!caps_.clear.empty() || !caps_.ed.empty());
  for (int y = 0; y < kLines; ++y)
    for (int x = 0; x < kColumns; ++x) {
      shown_[y][x] = Cell{};
      known_[y][x] = blank;
    }
  shownRows_ = 0;
}

std::string Writer::update(const Screen& s) {
  std::string out;
  const int rows = std::min({s.rows, caps_.height, kLines});
  if (s.cursor == CursorShape::Hidden && shape_ != CursorShape::Hidden) {
    out += caps_.civis;  // hidden before anything moves under it
    shape_ = CursorShape::Hidden;
  }
  if (!valid_) {
    clearAll(out);
    valid_ = true;
  } else if (rows < shownRows_) {
    // The rows of a taller screen go blank below this one.
    out += moveFor(rows, 0, y_, x_);
    out += penFor(lookOf(0x07), true, pen_);
    const bool filled = erasesToPlain();
    if (!caps_.ed.empty()) {
      out += caps_.ed;
      y_ = rows, x_ = 0;
    } else {
      for (int y = rows; y < shownRows_; ++y) {
        out += caps_.cup(y, 0);
        out += caps_.el;
      }
      y_ = x_ = -1;
    }
    for (int y = rows; y < shownRows_; ++y)
      for (int x = 0; x < kColumns; ++x) {
        shown_[y][x] = Cell{};
        known_[y][x] = filled;
      }
  }
  shownRows_ = rows;

  // Rows in turn, each next one the one that starts in the colours already set, so a frame
  // often begins without any attribute.
  std::vector<int> todo;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < std::min(kColumns, caps_.width); ++x)
      if (!same(y, x, s.cells[y][x])) {
        todo.push_back(y);
        break;
      }
  while (!todo.empty()) {
    std::size_t pick = 0, cheapest = SIZE_MAX;
    for (std::size_t i = 0; i < todo.size() && cheapest > 0; ++i) {
      const int y = todo[i];
      int x = 0;
      while (same(y, x, s.cells[y][x])) ++x;
      Pen p = pen_;
      const std::size_t cost = penFor(lookOf(s.cells[y][x].attr), Blank(s.cells[y][x]), p).size();
      if (cost < cheapest) cheapest = cost, pick = i;
    }
    drawRow(out, s, todo[pick]);
    todo.erase(todo.begin() + static_cast<std::ptrdiff_t>(pick));
  }

  if (s.cursor != CursorShape::Hidden) {
    const int cy = std::clamp(s.cursorY - 1, 0, caps_.height - 1);
    const int cx = std::clamp(s.cursorX - 1, 0, caps_.width - 1);
    out += moveFor(cy, cx, y_, x_);
    y_ = cy, x_ = cx;
    if (shape_ != s.cursor) {
      const std::string& shape =
          s.cursor == CursorShape::Block && !caps_.cvvis.empty() ? caps_.cvvis : caps_.cnorm;
      out += shape;
      shape_ = s.cursor;
    }
  }
  return out;
}

void Writer::resize(int lines, int cols) {
  caps_.height = lines;
  caps_.width = cols;
  valid_ = false;
}

std::string Writer::notice(int row, int col, const std::string& text) {
  std::string out;
  if (shape_ != CursorShape::Hidden) out += caps_.civis;
  shape_ = CursorShape::Hidden;
  pen_.known = false;
  out += penFor(lookOf(0x07), false, pen_);
  out += clearCode();
  out += caps_.cup(row, col);
  out += text;
  y_ = x_ = -1;
  valid_ = false;
  return out;
}

std::string Writer::leave() {
  pen_.known = false;
  valid_ = false;
  y_ = x_ = -1;
  return caps_.sgr0 + (caps_.colours == Colours::None ? std::string() : caps_.op);
}

}  // namespace terminal::frame
