#include "ui/menu.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/settings.h"
#include "terminal/screen.h"
#include "base/format.h"
#include "ui/message.h"
#include "ui/window.h"

namespace ui {

namespace {

constexpr std::string_view kSeparator = "\xC4";

bool IsSeparator(int line) {
  return line >= 1 && line < kLines && std::string_view(state().ScreenLines[line]) == kSeparator;
}

// Gives each visible line the first free hot-key character of its text and colours it.
void AssignHotKeys(int visible) {
  auto& s = state();
  std::array<bool, 256> pool{};
  for (int c = '0'; c <= '9'; ++c) pool[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) pool[c] = true;
  pool[0x8E] = pool[0x8F] = pool[0x99] = true;  // Ä Å Ö
  for (int i = 1; i <= visible && i < kLines; ++i) {
    s.HotKeys[i] = 254;
    if (s.DisabledItems.test(static_cast<std::size_t>(i))) continue;
    std::string_view text = s.ScreenLines[s.MenuScroll + i];
    int at = -1;
    for (int pass = 1; pass <= 2 && at < 0; ++pass) {
      for (std::size_t p = 0; p < text.size(); ++p) {
        uint8_t c = static_cast<uint8_t>(text[p]);
        if (pass == 2) c = base::UpperChar(c);
        if (pool[c]) {
          at = static_cast<int>(p);
          s.HotKeys[i] = c;
          pool[c] = false;
          break;
        }
      }
    }
    if (at >= 0) platform::ChangeAttr(s.WindowLeft + 2 + at, s.WindowTop + i, 1, Attr(Colour::HotKey));
  }
}

}  // namespace

void ClearLines(int which) {
  auto& s = state();
  for (int k = 1; k < kLines; ++k) {
    if (which == 0 || which == 3) s.HelpLines[k] = "";
    if (which == 1 || which == 3) s.ScreenLines[k] = "";
    if (which == 2 || which == 3) s.ItemValues[k] = "";
  }
}

int SplitToLines(std::string_view text) {
  auto& s = state();
  ClearLines(1);
  text = text.substr(0, 255);
  int line = 1;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = text.find(',', start);
    std::string_view part = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (line < kLines) s.ScreenLines[line] = part;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
    ++line;
  }
  return std::min(line, kLines - 1);
}

void AddLine(MenuRows& rows, std::string_view text, std::string_view value,
             std::function<void(int line, const std::string& text)> act, bool marked) {
  MenuRow r{.text = text, .value = value, .marked = marked};
  // The label is the line as shown, so an entry says what the menu said.
  r.action = [line = static_cast<int>(rows.size()) + 1, label = r.text.str(), act = std::move(act)] {
    act(line, label);
  };
  rows.push_back(std::move(r));
}

int FillMenu(std::string_view title, const MenuRows& rows) {
  auto& s = state();
  ClearLines(3);
  s.ScreenLines[0] = title;
  s.MarkedItems.reset();
  const int count = std::min(static_cast<int>(rows.size()), kLines - 1);
  for (int k = 1; k <= count; ++k) {
    const MenuRow& r = rows[static_cast<std::size_t>(k - 1)];
    s.ScreenLines[k] = r.text;
    s.ItemValues[k] = r.value;
    s.HelpLines[k] = r.help;
    if (r.marked) s.MarkedItems.set(static_cast<std::size_t>(k));
  }
  return count;
}

void RunRow(const MenuRows& rows, int choice) {
  if (choice < 1 || choice > static_cast<int>(rows.size())) return;
  const MenuRow& r = rows[static_cast<std::size_t>(choice - 1)];
  if (r.action) r.action();
}

KeyCode MenuSelect(int mode, int level, int x, int y, int width, int count, uint8_t& choice) {
  auto& s = state();
  s.MenuLevel = static_cast<uint8_t>(level);
  s.InputContext = 1;
  count = std::clamp(count, 1, kLines - 1);
  if (s.ScreenLines[count].empty())
    s.ScreenLines[count] = setup::settings().ScreenLanguage == 1 ? "Quit" : "Lämna"_cp;

  const int total = count;
  int visible = count, scroll = 0;
  int row = std::clamp<int>(choice, 1, count);
  if (mode == 2) {
    visible = std::min(count, 17);
    if (row > 17) {
      scroll = row - 17;
      row = 17;
    }
  }
  if (width == 0) width = AutoWidth(visible);

  // The window's place is kept here: a pop-up opened by a global key may leave the geometry
  // globals pointing elsewhere (the screen restore brings back only the latest save's).
  int left = 0, top = 0, bottom = 0;
  auto draw = [&] {
    s.MenuScroll = scroll;
    TextWindow(x, y, width, visible, Colour::Menu);
    left = s.WindowLeft;
    top = s.WindowTop;
    bottom = s.WindowBottom;
    if (mode == 1) AssignHotKeys(visible);
  };
  draw();
  StatusHint(3);
  TopLine();

  KeyCode key = KeyNone;
  for (bool done = false; !done;) {
    if (total != visible) {
      std::string_view mark = "\x18\x19";
      if (row == 1 && scroll == 0) mark = " \x19";
      else if (scroll + row == total) mark = " \x18";
      platform::WriteText(left + width - 2, bottom, mark, Attr(Colour::Menu));
    }
    const auto under = platform::ReadAttrs(left + 1, top + row, width);
    platform::ChangeAttr(left + 1, top + row, width, Attr(Colour::Bar));
    if (s.HelpMode == 2) StatusLine(s.HelpLines[row]);

    key = ReadKeyCode();
    platform::WriteAttrs(left + 1, top + row, under);

    if (s.DisabledItems.test(static_cast<std::size_t>(row)) &&
        (key == KeyEnter || key == KeyF2 || key == KeyF3))
      key = KeyNone;

    bool redraw = false;
    switch (key) {
      case KeyUp:
        if (row == 1 && scroll > 0) {
          --scroll;
          redraw = true;
        } else {
          row -= IsSeparator(scroll + row - 1) && row > 1 ? 2 : 1;
        }
        break;
      case KeyDown:
        if (row == visible && scroll + visible < total) {
          ++scroll;
          redraw = true;
        } else {
          row += IsSeparator(scroll + row + 1) ? 2 : 1;
        }
        break;
      case KeyHome:
        row = 1;
        break;
      case KeyEnd:
        row = visible;
        break;
      case KeyPgUp:
        scroll = 0;
        row = 1;
        redraw = true;
        break;
      case KeyPgDn:
        scroll = total - visible;
        row = visible;
        redraw = true;
        break;
      case KeyChar:
        if (mode == 1) {
          const uint8_t want = base::UpperChar(s.LastChar);
          // 254 marks a line without a hot key; typing that byte must not pick one.
          for (int n = 1; n <= visible && want != 254; ++n) {
            int r = (row - 1 + n) % visible + 1;
            if (s.HotKeys[r] == want) {
              row = r;
              key = KeyEnter;
              done = true;
              break;
            }
          }
        }
        break;
      case KeyEsc:
        row = visible;
        // Show the line Esc chose, so the bar left on it tells the truth.
        if (scroll != total - visible) {
          scroll = total - visible;
          draw();
        }
        done = true;
        break;
      case KeyEnter:
      case KeyIns:
      case KeyDel:
      case KeyF2:
      case KeyF3:
        done = true;
        break;
      default:
        break;
    }
    if (row < 1) row = visible;
    if (row > visible) row = 1;
    if (scroll + row > total) {
      scroll = 0;
      row = 1;
      redraw = true;
    }
    if (redraw && !done) draw();
  }

  platform::ChangeAttr(left + 1, top + row, width, Attr(Colour::Bar));
  platform::ChangeAttr(left, top - 1, width + 2, Attr(Colour::Note));
  choice = static_cast<uint8_t>(scroll + row);
  s.MenuScroll = 0;
  s.DisabledItems.reset();
  s.MarkedItems.reset();
  s.HelpMode = 0;
  s.LastKey = key;
  return key;
}

}  // namespace ui
