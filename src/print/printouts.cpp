#include <algorithm>
#include <string>

#include "base/settings.h"
#include "base/current.h"
#include "print/print.h"
#include "print/texts.h"
#include "prom/prom.h"
#include "base/format.h"

// The PROM label sheet, the hex dump and the PROM-info box.
namespace print {

namespace {

// Box lines of the labels: code page 437 whatever the character set setting.
std::string Rule(char left, int inner, char right) {
  return std::string(1, left) + std::string(static_cast<std::size_t>(inner), '\xC4') + right;
}
constexpr char kV = '\xB3';

std::string Boxed(std::string_view inside) { return kV + std::string(inside) + kV; }

// The character column of a printout: control bytes would act on the printer, so they print
// as dots, as the bytes the image's character view already turns into dots do.
std::string Printable(std::string chars) {
  for (char& c : chars)
    if (static_cast<uint8_t>(c) < 0x20 || c == '\x7F') c = '.';
  return chars;
}

void HexHeading() {
  PrintBlankLines(3);
  PrintLine("Adress 0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F ASCII");
  PrintLine(SeparatorLine(70));
}

std::string HexLine(uint16_t address) {
  const auto& p = prom::state();
  const int cells = std::min(16, p.PromEnd - address + 1);
  std::string row;
  if (cells == 16) {
    row = prom::HexRow(base::Hex4(address));
  } else {
    // The image's last row is short: only its own cells are read.
    const std::string digits = prom::READ_DEC(address, cells * p.CellWidth);
    for (std::size_t at = 0; at + p.CellWidth <= digits.size(); at += p.CellWidth)
      row += std::string(p.CellWidth == 2 ? 1 : 2, ' ') + digits.substr(at, p.CellWidth);
    row.resize(48, ' ');
  }
  return base::Hex4(address) + " " + row + kV + Printable(prom::CellChars(address, cells, false));
}

}  // namespace

std::string ShortComment(std::string_view comment) {
  const std::size_t comma = comment.find(',');
  if (comma != std::string_view::npos && comma >= 1) comment = comment.substr(0, comma);
  return std::string(comment.substr(0, 22));
}

std::array<std::array<std::string, 4>, 6> LabelBlocks() {
  const auto& f = base::currentFile();
  const auto& set = base::settings();
  const std::string cs = prom::state().ChecksumText.str();
  const std::string shortComment = ShortComment(f.FileComment);
  const std::string file = base::PadRight(f.CurrentName + "." + f.FileExtension, 12);
  const std::string_view lastDate = f.CommentTable[std::min<std::size_t>(f.CommentCount, 20)].Date;
  const std::string date = ("Date: " + (lastDate.empty() ? base::DateText(base::DateForm::Iso) : std::string(lastDate))).substr(0, 22);
  using base::FitText;
  return {{
      {Rule('\xDA', 35, '\xBF'), Rule('\xDA', 22, '\xBF'), Rule('\xDA', 12, '\xBF'), Rule('\xDA', 8, '\xBF')},
      {Boxed(FitText("Morrenlund", 35)), Boxed(FitText(shortComment, 22)), Boxed(file),
       Boxed(FitText(f.CurrentName, 8))},
      {Boxed(FitText(f.FileComment, 35)), kV + ("File: " + file) + "    " + kV, Boxed(FitText(shortComment, 12)),
       Boxed(FitText(shortComment, 8))},
      {Boxed(FitText("File: " + file + " " + date, 35)), Boxed(FitText(date, 22)), kV + ("ChSum: " + cs) + " " + kV,
       kV + ("Ch: " + cs) + kV},
      {Boxed(FitText(f.FileComment, 35)), kV + ("CheckSum: " + cs) + ",   " + base::PadRight(set.ZPosition, 4) + kV,
       Rule('\xC0', 12, '\xD9'), Rule('\xC0', 8, '\xD9')},
      {Rule('\xC0', 35, '\xD9'), Rule('\xC0', 22, '\xD9'), "", ""},
  }};
}

void PrintLabel(bool inBatch) {
  auto& s = state();
  const auto& set = base::settings();
  if (set.Copies == 0) return;  // the copies loop would wrap to 256
  s.PageTotal = 0;  // a label sheet has no pages; an earlier plan's total is not its own
  if (inBatch)
    s.CopyNo = 0;
  else
    BeginPrint();
  PrintRaw(ControlEntry(kCondensedOn));
  PrintRaw(ControlEntry(kCloseSpacingOn));
  prom::Checksum(false);
  PrintProgressWindow();
  const auto blocks = LabelBlocks();
  const std::string margin(set.LeftMargin, ' ');
  // A sheet of labels is no page: a short page length must not put a header among the rows.
  s.NoPageBreak = true;
  do {
    NextCopy();
    ++s.LabelCount;
    for (const auto& line : blocks) {
      PrintRaw(margin + line[0]);
      PrintRaw("  " + line[1]);
      PrintRaw("  " + line[1]);
      PrintRaw("  " + line[2]);
      PrintRaw("  " + line[3]);
      PrintBlankLines(1);
    }
    PrintBlankLines(2);
    if (s.LabelCount == 8) s.LineNo = 10;
    if (s.LabelCount == 12) EjectAndReset();
  } while (s.CopyNo != set.Copies && !s.PrintAbort);
  s.NoPageBreak = false;
  PrintRaw(ControlEntry(kCondensedOff));
  PrintRaw(ControlEntry(kCloseSpacingOff));
  if (!inBatch) {
    FormFeed();
    EndPrint();
  }
}

void EnsureRoom(int n) {
  const auto& s = state();
  if (s.LineNo + n > base::settings().PageLength || s.LineNo == 0) PageHeader();
}

void PrintHexDump() {
  const auto& s = state();
  const auto& set = base::settings();
  const auto& p = prom::state();
  EnsureRoom(p.PromEnd / 16 + 5);
  HexHeading();
  const int first = prom::HTOD(set.HexPrintStart) / 16;
  // Rows beyond the image would stop the program at the address limit.
  const int last = std::min(prom::HTOD(set.HexPrintEnd) / 16, p.PromEnd / 16);
  for (int row = first; row <= last && !s.PrintAbort; ++row) {
    if (s.LineNo == set.PageLength) {
      PageHeader();
      HexHeading();
    }
    PrintLine(HexLine(static_cast<uint16_t>(row * 16)));
  }
}

void PromInfoBox() {
  const auto& s = state();
  const auto& set = base::settings();
  const auto& p = prom::state();
  if (!set.PromInfoPrintout) return;
  const int gap = set.PageLength - s.LineNo - 6;
  if (gap < 2) return;
  const PrintTexts& t = Texts();
  const std::string_view ref = set.DocNo1.empty() && set.DocNo2.empty() ? "" : t.refDoc;
  auto field = [](std::string_view label, std::string_view value) {
    return base::PadRight(std::string("\xB3 ") + std::string(label) + ":", 14) + base::PadRight(value, 17) + kV;
  };
  const std::string size = std::to_string(p.CellWidth * 4) + " * " + p.PromEndText;
  const std::string lines[6][2] = {
      {std::string(t.printedBy), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 PROM-info " + std::string(11, '\xC4') + "\xBF"},
      {"    " + set.Signature + " " + base::DateText(base::DateForm::Iso), field("Z-position", set.ZPosition)},
      {"", field("PROM size", size)},
      {std::string(ref), field("PROM type", set.PromType)},
      {"    " + set.DocNo1, field("Part no", set.PartNo)},
      {"    " + set.DocNo2, Rule('\xC0', 30, '\xD9')},
  };
  PrintBlankLines(gap);
  for (const auto& l : lines) PrintLine(base::PadRight(l[0], 37) + l[1]);
}

}  // namespace print
