#include "ui/window.h"

#include <algorithm>
#include <utility>

#include "base/settings.h"
#include "platform/host.h"
#include "terminal/screen.h"
#include "base/format.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/texts.h"

namespace ui {

namespace {

char FrameChar(FramePart p) { return state().FrameChars[static_cast<std::size_t>(p)]; }

// A frame row: the left character, width times the middle one, the right one.
std::string FrameRow(FramePart left, FramePart middle, FramePart right, int width) {
  return FrameChar(left) + base::RepeatChar(FrameChar(middle), width) + FrameChar(right);
}

// Extended keys by scan code; everything not listed has no code.
KeyCode MapScan(uint8_t scan) {
  switch (scan) {
    case 0x48: return KeyUp;
    case 0x50: return KeyDown;
    case 0x49: return KeyPgUp;
    case 0x51: return KeyPgDn;
    case 0x4D: return KeyRight;
    case 0x4B: return KeyLeft;
    case 0x47: return KeyHome;
    case 0x4F: return KeyEnd;
    case 0x52: return KeyIns;
    case 0x53: return KeyDel;
    case 0x3B: return KeyF1;
    case 0x3C: return KeyF2;
    case 0x3D: return KeyF3;
    case 0x3E: return KeyF4;
    case 0x41: return KeyF7;
    case 0x42: return KeyF8;
    case 0x43: return KeyF9;
    case 0x44: return KeyF10;
    case 0x2D: return KeyAltX;
    default: return KeyNone;
  }
}

// editKeys: F5, Ctrl-Z and Ctrl-Y get their codes too; other readers skip them as keys
// without a code.
KeyCode MapKey(platform::Key k, bool editKeys) {
  if (editKeys) {
    if (k.ch == 0 && k.scan == 0x3F) return KeyF5;
    if (k.ch == 26) return KeyCtrlZ;
    if (k.ch == 25) return KeyCtrlY;
  }
  if (k.ch == 0) return MapScan(k.scan);
  switch (k.ch) {
    case 9: return KeyTab;
    case 13: return KeyEnter;
    case 27: return KeyEsc;
    case 8: return KeyBackspace;
    case 20: return KeyCtrlT;
    default: return k.ch >= 32 ? KeyChar : KeyNone;
  }
}

// A pop-up opened by a global key borrows the window geometry and the help on offer from
// whoever was reading the key; this gives them back, so a menu's help still holds when it goes
// on, its sub-menus still open where they belong, and a grid stays the active input for the
// field editor.
class KeepContext {
 public:
  explicit KeepContext(bool quietHelp) : s_(state()), saved_(s_) {
    if (quietHelp) s_.F1Help.reset();
  }
  ~KeepContext() {
    s_.F1Help = saved_.F1Help;
    s_.MenuLevel = saved_.MenuLevel;
    s_.ValueColumn = saved_.ValueColumn;
    s_.Input = saved_.Input;
    s_.WindowLeft = saved_.WindowLeft;
    s_.WindowTop = saved_.WindowTop;
    s_.WindowRight = saved_.WindowRight;
    s_.WindowBottom = saved_.WindowBottom;
    s_.LastLeft = saved_.LastLeft;
    s_.LastTop = saved_.LastTop;
  }
  KeepContext(const KeepContext&) = delete;
  KeepContext& operator=(const KeepContext&) = delete;

 private:
  State& s_;
  const State saved_;  // only the fields above are given back
};

bool ConfirmLeaving() {
  KeepContext keep(true);
  return ConfirmBox(Say(Phrase::LeaveUnsaved));
}

// The keys that act wherever a key is read.
void GlobalKeys(KeyCode code) {
  auto& s = state();
  switch (code) {
    case KeyF1:
      if (s.F1Help) HelpWindow();
      break;
    case KeyF4:
      ScreenMenu();
      break;
    case KeyAltX:
      if (s.hooks.saved() || ConfirmLeaving()) s.Leaving = true;
      break;
    case KeyCtrlT:
      base::settings().TraceOn = !base::settings().TraceOn;
      StatusLine("");
      break;
    default:
      break;
  }
}

KeyCode Accept(platform::Key k, KeyCode code) {
  auto& s = state();
  s.LastChar = k.ch == 0 ? k.scan : k.ch;
  GlobalKeys(code);
  // The key that made the user leave ends what read it, as Esc does.
  if (s.Leaving) code = KeyEsc;
  s.LastKey = code;
  return code;
}

// What every read gives while the program is being left.
KeyCode LeavingKey() {
  auto& s = state();
  s.LastChar = 27;
  s.LastKey = KeyEsc;
  return KeyEsc;
}

}  // namespace

void InitToolkit() {
  auto& s = state();
  s.StartAttr = terminal::TextAttr();
  s.GridCol = 2;
  LoadColourSet(ColourSet::ColourScreen);
}

uint8_t AutoWidth(const Menu& text, int n) {
  auto& s = state();
  int w = static_cast<int>(text.title.size());
  int label = 0, val = 0;
  for (int k = 1; k <= n && k <= static_cast<int>(text.rows.size()); ++k) {
    const MenuRow& r = text.rows[static_cast<std::size_t>(k - 1)];
    int v = static_cast<int>(r.value.size());
    val = std::max(val, v);
    int len = static_cast<int>(r.text.size());
    if (v > 0) label = std::max(label, len);
    w = std::max({w, label + val, len});
  }
  if (val > 0) {
    s.ValueColumn = static_cast<uint8_t>(label + 4);
    return static_cast<uint8_t>(w + 4);
  }
  return static_cast<uint8_t>(w + 2);
}

void TextWindow(const Menu& text, int x, int y, int width, int height, Colour colour, int scroll) {
  auto& s = state();
  const uint8_t c = Attr(colour), cv = Attr(ValueColour(colour));
  if (width == 0) width = AutoWidth(text, height) + 2;
  int left = x, top = y;
  if (x == 0) {
    left = 40 - width / 2;
    s.LastLeft = static_cast<uint8_t>(left);
  }
  if (y == 0) {
    top = 12 - (height - 1) / 2;
    s.LastTop = static_cast<uint8_t>(top);
  }
  s.WindowLeft = static_cast<uint8_t>(left);
  s.WindowTop = static_cast<uint8_t>(top);
  s.WindowRight = static_cast<uint8_t>(left + width + 1);
  s.WindowBottom = static_cast<uint8_t>(top + height + 1);

  const bool relief = base::settings().Relief;
  const uint8_t dark = relief ? static_cast<uint8_t>((c / 16) * 16) : c;
  const uint8_t light = relief ? static_cast<uint8_t>((c / 16) * 17 + 8) : c;
  const uint8_t shadow = Attr(Colour::Shadow);

  if (!text.title.empty()) {
    terminal::WriteText(left, top - 1, base::CenterText(text.title, width + 2), Attr(Colour::Title));
    terminal::ChangeAttr(left + width + 2, top, 2, shadow);
  }
  terminal::WriteText(left, top, FrameRow(FramePart::TopLeft, FramePart::Top, FramePart::TopRight, width), dark);
  terminal::WriteText(left, top + height + 1,
                      FrameRow(FramePart::BottomLeft, FramePart::Bottom, FramePart::BottomRight, width), light);

  static const MenuRow kEmpty;
  for (int i = 1; i <= height; ++i) {
    const int k = scroll + i;
    const int row = top + i;
    const MenuRow& line =
        k >= 1 && k <= static_cast<int>(text.rows.size()) ? text.rows[static_cast<std::size_t>(k - 1)] : kEmpty;
    const uint8_t lineColour = line.disabled ? Attr(Colour::Disabled) : c;
    if (std::string_view(line.text) == kSeparator) {
      terminal::WriteText(left, row, FrameRow(FramePart::JoinLeft, FramePart::Rule, FramePart::JoinRight, width), dark);
    } else {
      std::string shown(line.text);
      if (!line.value.empty()) shown += ':';
      terminal::WriteText(left, row,
                          std::string(1, FrameChar(FramePart::Left)) + " " + base::PadRight(shown, width - 1) +
                              FrameChar(FramePart::Right),
                          lineColour);
    }
    if (!line.disabled && !line.value.empty()) terminal::WriteText(left + s.ValueColumn, row, line.value, cv);
    if (line.marked)
      terminal::WriteText(left + width, row, "\x10", lineColour);
  }

  for (int row = top; row <= top + height + 1; ++row) {
    terminal::ChangeAttr(left, row, 1, dark);
    terminal::ChangeAttr(left + width + 1, row, 1, light);
    terminal::ChangeAttr(left + width + 2, row + 1, 2, shadow);
  }
  terminal::ChangeAttr(left + 2, top + height + 2, width + 2, shadow);
}

void ScreenSave() {
  auto& s = state();
  ++s.SaveDepth;
  if (s.SaveDepth > 5) return;
  const auto& scr = terminal::screen();
  s.Saved[static_cast<std::size_t>(s.SaveDepth)] = terminal::SaveRect(1, 1, terminal::kColumns, scr.rows);
  if (s.Saved[static_cast<std::size_t>(s.SaveDepth)].cells.empty())
    FatalError("SAVE_SCREEN", "Minnet räcker inte!"_cp, 0);
  s.GeometryBackup = {s.WindowLeft, s.WindowTop, s.WindowRight, s.WindowBottom, s.LastLeft, s.LastTop};
}

void ScreenRestore() {
  auto& s = state();
  if (s.SaveDepth >= 1 && s.SaveDepth <= 5) {
    auto& buf = s.Saved[static_cast<std::size_t>(s.SaveDepth)];
    terminal::RestoreRect(buf);
    buf = {};
  }
  s.WindowLeft = s.GeometryBackup[0];
  s.WindowTop = s.GeometryBackup[1];
  s.WindowRight = s.GeometryBackup[2];
  s.WindowBottom = s.GeometryBackup[3];
  s.LastLeft = s.GeometryBackup[4];
  s.LastTop = s.GeometryBackup[5];
  if (s.SaveDepth > 0) --s.SaveDepth;
}

void DrawDesktop() {
  terminal::SetTextWindow(1, 2, terminal::kColumns, 24);
  terminal::FillCells(1, 2, base::settings().BackChar, Attr(Colour::Desktop), 23 * terminal::kColumns);
  StatusHint(Hint::Wait);
  TopLine();
  terminal::SetCursorShape(terminal::CursorShape::Hidden);
}

void UseColourSet(ColourSet set) { state().Colours = ColoursOf(set); }

void LoadColourSet(ColourSet set) {
  UseColourSet(set);
  DrawDesktop();
}

void TopLine() {
  auto& h = state().hooks;
  const std::string id = h.fileId().substr(0, 18);
  const std::string comment = h.fileComment().substr(0, 80);
  std::string line;
  if (!id.empty()) {
    line = " " + id + (h.saved() ? " " : "*") + "\xBA " +
           base::PadRight(comment, 76 - static_cast<int>(id.size()));
  } else {
    line = base::CenterText(comment, 80);
  }
  terminal::WriteText(1, 1, line.substr(0, 80), Attr(Colour::Title));
}

void StatusLine(std::string_view text) {
  auto& s = state();
  std::string line;
  if (base::settings().TraceOn)
    line = base::PadRight(" Trace: " + s.hooks.traceLine(), 80);
  else
    line = base::CenterText(text.substr(0, 80), 80);
  const int row = terminal::screen().rows;
  terminal::WriteText(1, row, line.substr(0, 80), Attr(Colour::Title));
  if (s.F1Help) terminal::WriteText(2, row, "F1=Help \xB3 ", Attr(Colour::Title));
}

KeyCode ReadKeyCode() {
  if (Leaving()) return LeavingKey();
  for (;;) {
    auto k = terminal::ReadKey();
    if (!k) continue;
    KeyCode code = MapKey(*k, false);
    if (code != KeyNone) return Accept(*k, code);
  }
}

KeyCode ReadEditKeyCode() {
  if (Leaving()) return LeavingKey();
  for (;;) {
    auto k = terminal::ReadKey();
    if (!k) continue;
    KeyCode code = MapKey(*k, true);
    if (code != KeyNone) return Accept(*k, code);
  }
}

KeyCode ReadKeyCodeWithin(int ms) {
  if (Leaving()) return LeavingKey();
  const int64_t deadline = platform::host().nowMs() + ms;
  for (;;) {
    const int64_t left = deadline - platform::host().nowMs();
    if (left <= 0) return KeyNone;
    auto k = terminal::ReadKey(static_cast<int>(left));
    if (!k) return KeyNone;
    KeyCode code = MapKey(*k, false);
    if (code != KeyNone) return Accept(*k, code);
  }
}

bool Leaving() { return state().Leaving; }

void OfferHelp(std::vector<std::string> lines) { state().F1Help = std::move(lines); }

void WithdrawHelp() { state().F1Help.reset(); }

void HelpWindow() {
  KeepContext keep(false);
  Menu help{.title = "Hjälp"_cp};
  if (const auto& lines = state().F1Help)
    for (const std::string& line : *lines) {
      if (line.empty()) break;
      help.rows.push_back({.text = line});
    }
  ScreenSave();
  TextWindow(help, 0, 0, 0, static_cast<int>(help.rows.size()), Colour::Help);
  WaitKey(0);
  ScreenRestore();
}

namespace {

struct ColourSetItem {
  std::string_view text;
  ColourSet set;
};
constexpr ColourSetItem kColourSetItems[] = {
    {"Vastrand monokrom", ColourSet::Monochrome},
    {"Färgskärm"_cp, ColourSet::ColourScreen},
    {"Svart/vit skärm"_cp, ColourSet::BlackWhite},
};
constexpr std::string_view kBackCharItem = "Bakgrundstecken";
constexpr std::string_view kReliefItem = "Relief effekt";

}  // namespace

void ScreenMenu() {
  auto& s = state();
  auto& set = base::settings();
  KeepContext keep(true);
  ScreenSave();
  uint8_t choice = 6;
  do {
    Menu menu{.title = "Bildskärm"_cp, .mode = MenuMode::HotKeys, .level = 8, .x = 45};
    for (const ColourSetItem& item : kColourSetItems)
      menu.rows.push_back({.text = item.text, .action = [set = item.set] { LoadColourSet(set); }});
    const std::string back(1, static_cast<char>(set.BackChar));
    menu.rows.push_back({.text = kBackCharItem, .value = back, .action = [&] {
                           const Entry e = EditAt(s.LastLeft + s.ValueColumn, s.LastTop + 4, 1, KindAny, back);
                           if (!e.text.empty()) set.BackChar = static_cast<uint8_t>(e.text[0]);
                         }});
    menu.rows.push_back({.text = kReliefItem,
                         .value = Say(set.Relief ? Phrase::Yes : Phrase::No),
                         .action = [&set] { set.Relief = !set.Relief; }});
    menu.rows.push_back({});  // the leave item
    s.LastLeft = 45;
    s.LastTop = 0;
    if (MenuSelect(menu, choice) == KeyEsc) break;
    RunRow(menu.rows, choice);
  } while (choice != 6);
  ScreenRestore();
}

}  // namespace ui
