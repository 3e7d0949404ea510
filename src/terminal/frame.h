// Turns screens into terminal output: only the cells that look different from what the terminal
// shows, an attribute only where it changes, the cursor by the shortest motion. The terminal's
// control strings come in as Caps, so this part needs no terminal library and is tested alone.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "terminal/screen.h"

namespace terminal::frame {

enum class Colours : uint8_t { None, Eight, Sixteen };

// Control strings, padding already applied; an empty string or function: the terminal lacks it.
struct Caps {
  int height = kRows, width = kColumns;  // the terminal's size
  Colours colours = Colours::None;
  bool bce = false;          // erasing fills with the current background
  bool lastColumnSafe = true;  // writing the bottom-right cell does not scroll
  std::string setaf[16], setab[8];  // curses colour numbers
  std::string sgr0, op, bold, blink, rev, el, ed, clear, civis, cnorm, cvvis, cub1, cuf1, cr;
  std::function<std::string(int row, int col)> cup;  // required
  std::function<std::string(int col)> hpa;
  std::function<std::string(int n)> cuf, cub, ech;
};

// What the terminal is asked to show for an attribute byte.
struct Look {
  int8_t fg = -1, bg = -1;  // curses colours; -1: the terminal's own
  bool bold = false, blink = false, rev = false;
  bool operator==(const Look&) const = default;
};

class Writer {
 public:
  explicit Writer(Caps caps) : caps_(std::move(caps)) {}

  // The bytes that make the terminal show s, given what earlier updates left on it.
  std::string update(const Screen& s);
  // The terminal was cleared or drawn by someone else: the next update draws everything.
  void invalidate() { valid_ = false; }
  void resize(int lines, int cols);
  // A notice alone on a cleared terminal (white on black); the next update draws everything.
  std::string notice(int row, int col, const std::string& text);
  // Plain attributes again, for leaving the terminal to others.
  std::string leave();
  const Caps& caps() const { return caps_; }

  Look lookOf(uint8_t attr) const;

 private:
  struct Pen {
    Look look;
    bool known = false;
  };
  static constexpr int kLines = kMaxRows;
  std::string penFor(const Look& want, bool blank, Pen& pen) const;
  std::string moveFor(int y, int x, int fromY, int fromX) const;
  void put(std::string& out, int y, int x, const Cell& c);
  void drawRow(std::string& out, const Screen& s, int y);
  bool same(int y, int x, const Cell& c) const;
  void clearAll(std::string& out);
  bool erasesToPlain() const;
  std::string clearCode() const;

  Caps caps_;
  bool valid_ = false;
  Cell shown_[kLines][kColumns];
  bool known_[kLines][kColumns] = {};  // shown_ holds what the terminal shows
  int shownRows_ = 0;
  Pen pen_;
  int y_ = -1, x_ = -1;  // the terminal's cursor; -1: not known
  CursorShape shape_ = CursorShape::Hidden;
};

}  // namespace terminal::frame
