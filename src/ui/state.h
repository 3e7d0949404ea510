// The toolkit's state: colours, window geometry, keys, the help on offer, grid tables.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "terminal/screen.h"
#include "platform/text.h"

namespace ui {

using platform::CutText;

enum KeyCode : uint8_t {
  KeyNone = 0,
  KeyUp = 1,
  KeyDown = 2,
  KeyPgUp = 3,
  KeyPgDn = 4,
  KeyRight = 5,
  KeyLeft = 6,
  KeyTab = 7,
  KeyEnter = 8,
  KeyHome = 9,
  KeyEnd = 10,
  KeyEsc = 11,
  KeyBackspace = 12,
  KeyChar = 13,
  KeyIns = 14,
  KeyDel = 15,
  KeyF1 = 16,
  KeyF2 = 17,
  KeyF3 = 18,
  KeyF4 = 19,
  KeyF5 = 20,  // with KeyCtrlZ and KeyCtrlY only from ReadEditKeyCode
  KeyF7 = 22,
  KeyF8 = 23,
  KeyF9 = 24,
  KeyF10 = 25,
  KeyAltX = 26,
  KeyCtrlT = 27,
  KeyCtrlZ = 28,
  KeyCtrlY = 29,
};

// What the toolkit shows of the program without knowing it; the program fills these in.
struct Hooks {
  std::function<bool()> saved = [] { return true; };
  std::function<std::string()> fileId = [] { return std::string(); };
  std::function<std::string()> fileComment = [] { return std::string(); };
  std::function<std::string()> traceLine = [] { return std::string(); };
};

// The colour slots by role. The configuration file numbers the first 20 from 1 (C:01 is Field);
// ChangedCell, the hex editor's changed cells, follows the chosen set and has no entry there.
enum class Colour : uint8_t {
  Field,         // an edit field before the first key; the leave cell of a grid
  Echo,          // an edit field while editing, echoed values; the file name entry's window
  Grid,          // grid lines; values of Echo windows
  Title,         // window title rows, the top line, the status line
  GridCursor,    // the grid's cursor cell
  Desktop,       // the desktop background
  Bar,           // the menu highlight bar
  Menu,          // menu windows; the scroll indicator
  MenuValue,     // menu values
  HotKey,        // hot-key letters
  Disabled,      // disabled menu lines
  Shadow,        // window shadows
  Warning,       // warning windows: warnings, confirmations, the fatal error report
  WarningValue,  // values of warning windows
  Help,          // the help window
  HelpValue,     // values of the help window
  Note,          // note windows, value entry windows, the title row of a finished menu
  NoteValue,     // values of note windows
  Welcome,       // the welcome and About windows
  WelcomeValue,  // values of Welcome windows
  ChangedCell,   // the hex editor's changed cells
};
inline constexpr int kColourSlots = 21;
inline constexpr int kConfigColours = 20;  // C:01 .. C:20
using ColourTable = std::array<uint8_t, kColourSlots>;

// A window drawn in one colour shows its values in the next.
constexpr Colour ValueColour(Colour window) { return static_cast<Colour>(static_cast<int>(window) + 1); }

// The three colour sets, in the order the screen menu lists them.
enum class ColourSet : uint8_t { Monochrome, ColourScreen, BlackWhite };
inline constexpr ColourTable kColourSets[3] = {
    {0x07, 0x0F, 0x07, 0x70, 0x70, 0x07, 0x0F, 0x70, 0x7F, 0x7F, 0x77, 0x08, 0x7F, 0x7F, 0x70, 0x7F, 0x70, 0x7F, 0x1E, 0x1E, 0x0F},
    {0x17, 0x1E, 0x1B, 0x6F, 0x6F, 0x07, 0x07, 0x30, 0x3E, 0x34, 0x38, 0x08, 0x4E, 0x4F, 0x20, 0x2F, 0x70, 0x7F, 0x1E, 0x1E, 0x1C},
    {0x07, 0x0F, 0x07, 0x70, 0x70, 0x07, 0x70, 0x07, 0x0F, 0x0F, 0x08, 0x08, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x1E, 0x1E, 0x0F},
};
constexpr const ColourTable& ColoursOf(ColourSet set) { return kColourSets[static_cast<std::size_t>(set)]; }

// The characters of a window frame, in the order of State::FrameChars. Fill is not drawn.
enum class FramePart : uint8_t {
  TopLeft, Top, TopRight,
  Left, Fill, Right,
  JoinLeft, Rule, JoinRight,  // a separator line
  BottomLeft, Bottom, BottomRight,
};

// What a menu or a grid shows of its help.
enum class HelpMode : uint8_t {
  None,      // nothing of its own
  ByColumn,  // a grid: the status line shows the help of the cursor's column
  ByLine,    // the status line shows the help of the bar's line (a grid's: of the cursor's row)
  OnF1,      // F1 opens the help window (OfferHelp)
};

// What reads the keys: a field opened under a menu is no wider than the room up to the menu
// window's right frame.
enum class InputContext : uint8_t { None, Menu, Grid };

struct State {
  // The help F1 opens, from when a screen offers it until a menu or a grid ends; while it is on
  // offer the status line begins with "F1=Help │".
  std::optional<std::vector<std::string>> F1Help;
  uint8_t MenuLevel = 0;

  // Colours and frame.
  ColourTable Colours = ColoursOf(ColourSet::ColourScreen);
  // ┌─┐│ │├─┤└─┘, one character per FramePart.
  std::string FrameChars = "\xDA\xC4\xBF\xB3 \xB3\xC3\xC4\xB4\xC0\xC4\xD9";

  // Window geometry of the last window drawn.
  uint8_t WindowLeft = 0, WindowTop = 0, WindowRight = 0, WindowBottom = 0;
  uint8_t LastLeft = 0, LastTop = 0;
  uint8_t ValueColumn = 0;

  // Keys. LastKey is the last key read; a menu, pick list or entry returns the key that ended it.
  uint8_t LastKey = KeyNone;
  uint8_t LastChar = 0;
  bool Leaving = false;  // the user chose to leave the program (Alt-X)

  // Nested whole-screen saves.
  int SaveDepth = 0;
  std::array<terminal::ScreenBuffer, 6> Saved{};
  std::array<uint8_t, 6> GeometryBackup{};
  uint8_t StartAttr = 0x07;

  // Value entry and grid.
  InputContext Input = InputContext::None;
  std::array<uint8_t, 32> GridColX{};
  std::array<uint8_t, 32> GridColWidth{};
  uint8_t GridLastCol = 2;
  uint8_t GridCol = 2;

  Hooks hooks;
};

State& state();

// The attribute byte of a colour slot in force.
inline uint8_t Attr(Colour c) { return state().Colours[static_cast<std::size_t>(c)]; }

}  // namespace ui
