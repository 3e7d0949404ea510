#include "core/kodning.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/settings.h"
#include "core/radiomenus.h"
#include "prom/prom.h"
#include "base/format.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/window.h"

namespace core {

namespace {

constexpr int kGridLeft = 3;   // screen column of the grid's left edge
constexpr int kGridTop = 2;    // screen row of the grid
constexpr int kRowsPerColumn = 20;
constexpr int kLastColumn = 6;

const std::vector<std::string> kListHelp = {
    "[Enter]  = Edit RX/TX frequency",     "[F1]     = Read this help message",
    "[F2]     = Step up from previous channel", "[F3]     = Toggle between RX and TX",
    "[Del]    = Delete channel",            "[Esc]    = Exit any screen",
};

std::string SpacingText(uint8_t code) {
  return base::FormatNumber("##.#", radio::kSpacingTable[code].Spacing) + " KHz";
}

// Both records of a channel, erased.
constexpr std::array<uint8_t, 16> kErasedChannel = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

bool ChannelUsed(int channel) {
  // A read cut short at the address limit counts as in use, as its text is not FF.
  uint8_t first = 0;
  (void)prom::ReadBytes(radio::ChannelAddress(channel, radio::RX), {&first, 1});
  return first != 0xFF;
}

// A PROM smaller than the channel layout (a header or a new PROM said so) has no room for what
// would go at first..last: say so rather than read or write beyond the image, which stops the
// program with the internal error report.
bool LayoutFits(uint32_t first, uint32_t last, std::string_view what) {
  const auto& p = prom::state();
  if (p.ImageExists && last <= p.PromEnd) return true;
  std::string cells = base::Hex4(static_cast<uint16_t>(first));
  if (last != first) cells += " - " + base::Hex4(static_cast<uint16_t>(last));
  ui::MessageBox("PROM too small for the channel layout",
                 std::string(what) + " " + cells + (last != first ? " lie" : " lies") +
                     " beyond the last address " + p.PromEndText,
                 30, ui::Colour::Warning);
  return false;
}

// The cells of the current bank, from channel 1's RX record to channel 99's TX record.
bool BankFits() {
  const uint32_t last = uint32_t{radio::ChannelAddress(radio::kChannelsPerBank, radio::TX)} + 16u / prom::state().CellWidth - 1;
  return LayoutFits(radio::ChannelAddress(1, radio::RX), last, "Bank " + std::to_string(radio::state().CurrentBank) + " channels");
}

bool SpacingCellFits() {
  const uint32_t last = uint32_t{radio::kDefaultSpacingCell} + 2u / prom::state().CellWidth - 1;
  return LayoutFits(radio::kDefaultSpacingCell, last, "Default spacing");
}

void WriteDefaultSpacing() {
  if (!SpacingCellFits()) return;
  const uint8_t s = radio::state().DefaultSpacing, cell = s >= 1 && s <= 5 ? s : 0xFF;
  prom::WriteBytes(radio::kDefaultSpacingCell, {&cell, 1});
}

void SetUpGrid() {
  auto& u = ui::state();
  u.GridLastCol = kLastColumn;
  for (int c = 2; c <= kLastColumn; ++c) {
    u.GridColX[c] = static_cast<uint8_t>(2 + 15 * (c - 2));
    u.GridColWidth[c] = 12;  // label, blank and ###.####
  }
}

}  // namespace

KodningState& kodning() {
  static KodningState s;
  return s;
}

void KodningMenu() {
  radio::ReadTypeAndSpacing();
  KodningState& k = kodning();
  k.MenuChoice = 5;
  for (;;) {
    radio::State& r = radio::state();
    const ui::Menu menu{.title = "Kodning " + base::settingsState().ProgramName,
                        .rows = {{.text = "Radiotyp", .value = r.RadioTypeTable[r.CurrentRadioType].Model.str()},
                                 {.text = "Default split", .value = SpacingText(r.DefaultSpacing)},
                                 {.text = "Kanalbank", .value = radio::kBankLabels[r.CurrentBank]},
                                 {.text = "TX Frekvenser"},
                                 {.text = "RX Frekvenser"},
                                 {}},
                        .mode = ui::MenuMode::HotKeys,
                        .level = 2,
                        .x = 45,
                        .y = 14};
    ui::MenuSelect(menu, k.MenuChoice);
    switch (k.MenuChoice) {
      case 1:
        SelectRadioType();
        break;
      case 2:
        if (!SpacingCellFits()) break;
        r.DefaultSpacing = SelectSpacing(r.DefaultSpacing).value_or(r.DefaultSpacing);
        WriteDefaultSpacing();
        break;
      case 3:
        r.CurrentBank = static_cast<uint8_t>(1 - r.CurrentBank);
        break;
      case 4:
        ChannelList(radio::TX);
        break;
      case 5:
        ChannelList(radio::RX);
        break;
      default:
        return;
    }
  }
}

void DrawChannelList(radio::Direction direction, int column, int row) {
  auto& u = ui::state();
  radio::State& r = radio::state();
  SetUpGrid();
  const std::string columns = "\xB3" + std::string() +
                              "              \xB3              \xB3              \xB3              \xB3              \xB3";
  int gridRow = row;
  ui::DrawGrid(kGridLeft, kGridTop, columns, 1, kRowsPerColumn, true, gridRow);
  const radio::RadioType& t = r.RadioTypeTable[r.CurrentRadioType];
  std::string title = std::string(direction == radio::TX ? " S\x84ndar" : " Mottagar") + "frekvenser " + t.Family +
                      " " + base::FormatNumber("###.#", t.BandLow) + " - " +
                      base::FormatNumber("###.#", t.BandHigh) + "MHz, Bank " +
                      base::FormatNumber("#", r.CurrentBank) + " ";
  terminal::WriteText(17, kGridTop, title, ui::Attr(ui::Colour::Help));
  for (int ch = 1; ch <= radio::kChannelsPerBank; ++ch) {
    int col = (ch - 1) / kRowsPerColumn, rr = (ch - 1) % kRowsPerColumn + 1;
    int x = kGridLeft + 2 + 15 * col, y = rr + 3;
    std::string label = std::string(r.CurrentBank == 1 ? "1" : " ") + base::FormatNumber("@@", ch);
    if (ChannelUsed(ch))
      terminal::WriteText(x, y, label + " " + base::FormatNumber("###.####", radio::Decode(ch, direction)), ui::Attr(ui::Colour::Grid));
    else
      terminal::WriteText(x, y, label, ui::Attr(ui::Colour::Field));
  }
  u.GridCol = static_cast<uint8_t>(column);
}

void ChannelList(radio::Direction direction) {
  radio::State& r = radio::state();
  KodningState& k = kodning();
  k.ListDirection = direction;
  if (!BankFits()) return;
  if (r.CurrentRadioType < 1 || r.CurrentRadioType > 10) SelectRadioType();
  if (r.DefaultSpacing < 1 || r.DefaultSpacing > 5) {
    r.DefaultSpacing = SelectSpacing(1).value_or(1);
    WriteDefaultSpacing();
  }
  int column = 2, row = 1;
  DrawChannelList(k.ListDirection, column, row);
  auto& u = ui::state();
  for (;;) {
    u.GridCol = static_cast<uint8_t>(column);
    const ui::KeyCode key =
        ui::GridCursor(kGridLeft, kGridTop + 1, kRowsPerColumn, kLastColumn, row, ui::HelpMode::OnF1, kListHelp);
    column = u.GridCol;
    int channel = kRowsPerColumn * (column - 2) + row;
    if (channel <= 0 || channel > radio::kChannelsPerBank) return;
    switch (key) {
      case ui::KeyEnter:
        ChannelWindow(channel);
        break;
      case ui::KeyF2:
        if (channel > 1) {
          uint8_t code = radio::ChannelSpacingCode(channel - 1, radio::RX);
          // Without a recognised spacing there is no step to take: say so, change nothing.
          if (code < 1 || code > 5) {
            ui::MessageBox("Kanal " + base::TrimText(base::FormatNumber("##", channel - 1)) +
                               " har inget k\x84nt kanalavst\x86nd",
                           "Kanalen kan inte stegas", 20, ui::Colour::Note);
            break;
          }
          for (radio::Direction d : {radio::RX, radio::TX})
            radio::EncodeHertz(channel, d, radio::ToHertz(radio::Decode(channel - 1, d)) + radio::StepHertz(code), code);
        }
        break;
      case ui::KeyF3:
        k.ListDirection = k.ListDirection == radio::TX ? radio::RX : radio::TX;
        if (row > 1) --row;
        break;
      case ui::KeyDel:
        prom::WriteBytes(static_cast<uint16_t>(radio::kBankBase[r.CurrentBank] + 16 * (channel - 1)), kErasedChannel);
        break;
      default:
        break;
    }
    DrawChannelList(k.ListDirection, column, row);
    if (row < kRowsPerColumn) {
      ++row;
    } else if (column < kLastColumn) {
      row = 1;
      ++column;
    }
  }
}

void ChannelWindow(int channel) {
  uint8_t choice = 1;
  for (;;) {
    uint8_t code = radio::ChannelSpacingCode(channel, radio::RX);
    if (code == radio::kNoSpacing) code = radio::state().DefaultSpacing;
    const ui::Menu menu{.title = "Kanal " + base::FormatNumber("##", channel),
                        .rows = {{.text = "Frekvens TX", .value = base::FormatNumber("###.####", radio::Decode(channel, radio::TX))},
                                 {.text = "Frekvens RX", .value = base::FormatNumber("###.####", radio::Decode(channel, radio::RX))},
                                 {.text = "Kanalavst\x86nd", .value = SpacingText(code)},
                                 {}},
                        .level = 2};
    ui::MenuSelect(menu, choice);
    switch (choice) {
      case 1:
        EditFrequency(channel, code, radio::TX);
        break;
      case 2:
        EditFrequency(channel, code, radio::RX);
        break;
      case 3:
        // Only a spacing chosen with Enter recodes: Esc must not turn an empty channel into a used one.
        if (const auto chosen = SelectSpacing(code); chosen && *chosen >= 1 && *chosen <= 5) {
          code = *chosen;
          radio::Encode(channel, radio::RX, radio::Decode(channel, radio::RX), code);
          radio::Encode(channel, radio::TX, radio::Decode(channel, radio::TX), code);
        }
        break;
      default:
        return;
    }
  }
}

std::optional<int64_t> ParseFrequencyEntry(std::string_view entered) {
  std::string t(entered);
  if (t.empty()) return std::nullopt;
  std::size_t point;
  switch (t[0]) {
    case '1': case '3': case '4': case '5': point = 3; break;
    case '6': case '7': case '8': point = 2; break;
    default: return std::nullopt;
  }
  if (t.size() <= point || t[point] != '.') {
    t.insert(std::min(point, t.size()), ".");  // a short text gets the point at its end
    if (t.size() > 8) t.resize(8);
  }
  // Digits, one point, digits, read in whole hertz: a typed step or half step stays exact.
  int64_t mhz = 0, hertz = 0, place = 100'000;  // place: worth of the next decimal in hertz
  bool fraction = false, up = false;
  for (char c : t) {
    if (c == '.' && !fraction) {
      fraction = true;
      continue;
    }
    if (c < '0' || c > '9') return 0;
    const int digit = c - '0';
    if (!fraction) {
      mhz = std::min<int64_t>(mhz * 10 + digit, 1'000'000'000);
    } else if (place > 0) {
      hertz += digit * place;
      place /= 10;
    } else if (place == 0) {
      up = digit >= 5;  // the first digit below a hertz rounds, the rest do not count
      place = -1;
    }
  }
  return mhz * 1'000'000 + hertz + (up ? 1 : 0);
}

void EditFrequency(int channel, uint8_t code, radio::Direction direction) {
  radio::Direction other = direction == radio::TX ? radio::RX : radio::TX;
  double f = radio::Decode(channel, direction);
  if (!radio::InBand(f)) f = radio::Decode(channel, other);
  if (!radio::InBand(f)) f = 0;
  const ui::Entry entered = ui::EditValue(40, 15, 8, 6, base::TrimText(base::FormatNumber("###.####", f)),
                                          "Frekvens kanal " + base::FormatNumber("@@", channel));
  // Esc leaves the record as it was, also when the offered text came from the other direction.
  if (entered.cancelled()) return;
  auto parsed = ParseFrequencyEntry(entered.text);
  if (!parsed) return;
  f = static_cast<double>(*parsed) / 1e6;
  if (radio::InBand(f)) {
    // The window may offer a channel without a recognised spacing; code it with the default.
    if (code < 1 || code > 5) code = radio::state().DefaultSpacing;
    if (code >= 1 && code <= 5) radio::EncodeHertz(channel, direction, *parsed, code);
    return;
  }
  const radio::RadioType& t = radio::state().RadioTypeTable[radio::state().CurrentRadioType];
  ui::MessageBox(base::FormatNumber("###.####", f) + " MHz",
                 "Utanf\x94r bandet " + base::FormatNumber("###", t.BandLow) + " - " +
                     base::FormatNumber("###", t.BandHigh) + " MHz",
                 33, ui::Colour::Note);
}

}  // namespace core
