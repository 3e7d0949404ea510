#include <array>
#include <string>

#include "base/settings.h"
#include "radio/radio.h"
#include "files/comments.h"
#include "files/filemenu.h"
#include "files/promfile.h"
#include "print/print.h"
#include "prom/prom.h"
#include "base/format.h"
#include "ui/window.h"

// The plain-text channel plan and the batch printouts over the files marked in the picker.
namespace print {

namespace {

constexpr int kTableRows = 34;

// A record beyond the image would stop the program at the address limit: such a channel is
// not in use.
bool RecordInImage(int channel) {
  const auto& p = prom::state();
  const uint32_t last = radio::ChannelAddress(channel, radio::TX) + 16u / p.CellWidth - 1;
  return last <= p.PromEnd;
}

}  // namespace

std::vector<std::string> ChannelTableRows() {
  std::array<std::string, kTableRows + 1> rows{};
  int row = 0;
  for (int ch = 1; ch <= radio::kChannelsPerBank; ++ch) {
    if (!RecordInImage(ch)) continue;
    const double rx = radio::Decode(ch, radio::RX);
    if (!radio::InBand(rx)) continue;
    row = row == kTableRows ? 1 : row + 1;
    std::string& text = rows[static_cast<std::size_t>(row)];
    text += base::FormatNumber("@@", ch) + "  " + base::FormatNumber("###.####", radio::Decode(ch, radio::TX)) + " " +
            base::FormatNumber("###.####", rx) + " \xB3 ";
    text = text.substr(0, 70);
  }
  std::vector<std::string> out;
  for (int r = 1; r <= kTableRows; ++r)
    if (!rows[static_cast<std::size_t>(r)].empty()) out.push_back(rows[static_cast<std::size_t>(r)]);
  return out;
}

void ChannelPlanBody() {
  const auto& r = radio::state();
  const radio::RadioType& t = r.RadioTypeTable[r.CurrentRadioType <= radio::kNoRadioType ? r.CurrentRadioType
                                                                                       : radio::kNoRadioType];
  const double spacing = radio::kSpacingTable[r.DefaultSpacing >= 1 && r.DefaultSpacing <= radio::kNoSpacing
                                                 ? r.DefaultSpacing
                                                 : radio::kNoSpacing]
                             .Spacing;
  PageHeader();
  PrintBlankLines(2);
  PrintLine("Radiotyp: " + t.Family + "  " + t.Model);
  PrintLine("Frekvens: " + base::FormatNumber("###.#", t.BandLow) + " - " + base::FormatNumber("###.#", t.BandHigh) +
            "MHz");
  PrintLine("Kanaldelning: " + base::FormatNumber("###.#", spacing) + " kHz");
  PrintLine("Kanalbank: " + std::string(radio::kBankLabels[r.CurrentBank == 1 ? 1 : 0]));
  PrintBlankLines(2);
  PrintLine("Kan Sändare  Mottagare  Kan Sändare  Mottagare  Kan Sändare  Mottagare"_cp);
  PrintLine(std::string(22, '\xC4') + '\xC2' + std::string(23, '\xC4') + '\xC2' + std::string(23, '\xC4'));
  for (const std::string& row : ChannelTableRows()) PrintLine(row);
}

void PrintChannelPlan() {
  auto& s = state();
  auto& set = base::settings();
  if (set.Copies == 0) return;  // the copies loop would wrap to 256
  // A dry run to the null device counts the pages for the page headers.
  const uint8_t dest = set.PrintDest;
  set.PrintDest = kNul;
  s.CopyNo = 0;
  BeginPrint();
  ChannelPlanBody();
  const bool cancelled = s.PrintAbort;
  EndPrint();
  s.PageTotal = s.PageNo;
  set.PrintDest = dest;
  if (cancelled) return;  // the user cancelled already: no real job behind his back
  BeginPrint();
  do {
    NextCopy();
    ChannelPlanBody();
    PromInfoBox();
    EjectAndReset();
  } while (s.CopyNo != set.Copies && !s.PrintAbort);
  EndPrint();
}

void PrintBatch(bool labels) {
  auto& s = state();
  const auto& set = base::settings();
  const std::vector<std::string> paths = s.hooks.markedFiles();
  if (paths.empty() || set.Copies == 0) return;
  // Every marked file replaces the image: unsaved work is offered a save first.
  if (!prom::state().Saved && files::SaveWarning() == files::kWarnGoBack) return;
  s.BatchRunning = true;
  files::commentsState().BatchPrinting = true;
  s.PageTotal = 0;  // each channel plan counts its own
  bool cancelled = false;
  if (labels) BeginPrint();
  for (const std::string& path : paths) {
    // A user who left the program (Alt-X) in a window of the batch ends it.
    if (ui::Leaving()) {
      s.PrintAbort = cancelled = true;
      break;
    }
    // A file that does not load is skipped (the loader has said why), so nothing is printed
    // with the contents of the file before it.
    if (!files::LoadPromFile(path, true)) continue;
    radio::ReadTypeAndSpacing();
    if (labels) {
      PrintLabel(true);
    } else {
      PrintChannelPlan();
      cancelled = cancelled || s.PrintAbort;
    }
  }
  if (labels) {
    EjectAndReset();
    EndPrint();
    cancelled = s.PrintAbort;  // one job: a cancel anywhere in it stays set
  }
  files::commentsState().BatchPrinting = false;
  s.BatchRunning = false;
  // A completed batch is done with its marks; after a cancel they stay for the next try.
  if (!cancelled) s.hooks.clearMarks();
}

}  // namespace print
