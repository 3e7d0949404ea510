#include "ui/menu.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/settings.h"
#include "terminal/screen.h"
#include "base/format.h"
#include "ui/message.h"
#include "ui/texts.h"
#include "ui/window.h"

namespace ui {

namespace {

constexpr int kScrollingLines = 17;

}  // namespace

MenuRow& Menu::line(int k) {
  if (static_cast<int>(rows.size()) < k) rows.resize(static_cast<std::size_t>(k));
  return rows[static_cast<std::size_t>(k - 1)];
}

std::vector<HotKey> HotKeys(const MenuRows& rows) {
  std::array<bool, 256> pool{};
  for (int c = '0'; c <= '9'; ++c) pool[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) pool[c] = true;
  pool[0x8E] = pool[0x8F] = pool[0x99] = true;  // Ä Å Ö
  std::vector<HotKey> keys(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].disabled) continue;
    const std::string_view text = rows[i].text;
    for (int pass = 1; pass <= 2 && keys[i].at < 0; ++pass) {
      for (std::size_t p = 0; p < text.size(); ++p) {
        uint8_t c = static_cast<uint8_t>(text[p]);
        if (pass == 2) c = base::UpperChar(c);
        if (pool[c]) {
          keys[i] = {c, static_cast<int>(p)};
          pool[c] = false;
          break;
        }
      }
    }
  }
  return keys;
}

std::vector<std::string> SplitToLines(std::string_view text) {
  text = text.substr(0, 255);
  std::vector<std::string> lines;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    lines.emplace_back(text.substr(start, std::min<std::size_t>(comma, text.size()) - start).substr(0, 80));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return lines;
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

void RunRow(const MenuRows& rows, int choice) {
  if (choice < 1 || choice > static_cast<int>(rows.size())) return;
  const MenuRow& r = rows[static_cast<std::size_t>(choice - 1)];
  if (r.action) r.action();
}

KeyCode MenuSelect(const Menu& menu, uint8_t& choice) {
  auto& s = state();
  s.MenuLevel = menu.level;
  s.Input = InputContext::Menu;
  // The lines as drawn: never none, and the last one, when empty, is the leave item.
  Menu shown = menu;
  if (shown.rows.empty()) shown.rows.resize(1);
  if (shown.rows.back().text.empty())
    shown.rows.back().text = Say(Phrase::Leave);
  const MenuRows& rows = shown.rows;
  auto isSeparator = [&](int line) {
    return line >= 1 && line <= static_cast<int>(rows.size()) &&
           std::string_view(rows[static_cast<std::size_t>(line - 1)].text) == kSeparator;
  };
  if (menu.help == HelpMode::OnF1) {
    std::vector<std::string> lines = menu.f1Help;
    if (lines.empty())
      for (const MenuRow& r : rows) lines.push_back(r.help.str());
    OfferHelp(std::move(lines));
  } else if (menu.help == HelpMode::ByLine) {
    WithdrawHelp();  // the status line is the lines' own
  }

  const int total = static_cast<int>(rows.size());
  int visible = total, scroll = 0;
  int row = std::clamp<int>(choice, 1, total);
  if (menu.mode == MenuMode::Scrolling) {
    visible = std::min(total, kScrollingLines);
    if (row > kScrollingLines) {
      scroll = row - kScrollingLines;
      row = kScrollingLines;
    }
  }
  const int width = menu.width != 0 ? menu.width : AutoWidth(shown, visible);
  const std::vector<HotKey> hotKeys = menu.mode == MenuMode::HotKeys ? HotKeys(rows) : std::vector<HotKey>{};

  // The window's place is kept here: a pop-up opened by a global key may leave the geometry
  // globals pointing elsewhere (the screen restore brings back only the latest save's).
  int left = 0, top = 0, bottom = 0;
  auto draw = [&] {
    TextWindow(shown, menu.x, menu.y, width, visible, Colour::Menu, scroll);
    left = s.WindowLeft;
    top = s.WindowTop;
    bottom = s.WindowBottom;
    for (std::size_t i = 0; i < hotKeys.size(); ++i)
      if (hotKeys[i].at >= 0)
        terminal::ChangeAttr(left + 2 + hotKeys[i].at, top + static_cast<int>(i) + 1, 1, Attr(Colour::HotKey));
  };
  draw();
  StatusHint(Hint::Choose);
  TopLine();

  KeyCode key = KeyNone;
  for (bool done = false; !done;) {
    if (total != visible) {
      std::string_view mark = "\x18\x19";
      if (row == 1 && scroll == 0) mark = " \x19";
      else if (scroll + row == total) mark = " \x18";
      terminal::WriteText(left + width - 2, bottom, mark, Attr(Colour::Menu));
    }
    const auto under = terminal::ReadAttrs(left + 1, top + row, width);
    terminal::ChangeAttr(left + 1, top + row, width, Attr(Colour::Bar));
    const MenuRow& bar = rows[static_cast<std::size_t>(scroll + row - 1)];
    if (menu.help == HelpMode::ByLine) StatusLine(bar.help);

    key = ReadKeyCode();
    terminal::WriteAttrs(left + 1, top + row, under);

    if (bar.disabled && (key == KeyEnter || key == KeyF2 || key == KeyF3)) key = KeyNone;

    bool redraw = false;
    switch (key) {
      case KeyUp:
        if (row == 1 && scroll > 0) {
          --scroll;
          redraw = true;
        } else {
          row -= isSeparator(scroll + row - 1) && row > 1 ? 2 : 1;
        }
        break;
      case KeyDown:
        if (row == visible && scroll + visible < total) {
          ++scroll;
          redraw = true;
        } else {
          row += isSeparator(scroll + row + 1) ? 2 : 1;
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
        if (!hotKeys.empty()) {
          const uint8_t want = base::UpperChar(s.LastChar);
          // 254 marks a line without a hot key; typing that byte must not pick one.
          for (int n = 1; n <= visible && want != 254; ++n) {
            const int r = (row - 1 + n) % visible + 1;
            if (hotKeys[static_cast<std::size_t>(r - 1)].key == want) {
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

  terminal::ChangeAttr(left + 1, top + row, width, Attr(Colour::Bar));
  terminal::ChangeAttr(left, top - 1, width + 2, Attr(Colour::Note));
  choice = static_cast<uint8_t>(scroll + row);
  WithdrawHelp();
  s.LastKey = key;
  return key;
}

}  // namespace ui
