#include "setup/config.h"

#include <algorithm>
#include <cstdint>

#include "base/version.h"
#include "base/format.h"

namespace setup {

namespace {

using Getter = std::string (*)(const base::Settings&, int number);
using Setter = void (*)(base::Settings&, int number, std::string_view value);

enum class Scope { Both, OwnOnly };

struct Entry {
  char group;
  int number;
  std::string_view label;
  Scope scope;
  bool blankAfter;
  Getter get;
  Setter set;  // nullptr: written, never read
  bool hostPath = false;  // may hold a host path: written and read whole, not cut to kMaxValue
};

template <std::size_t N>
std::string Name(const char* const (&names)[N], uint8_t index) {
  return index < N ? names[index] : "";
}

// The index whose name equals the value exactly; anything else leaves the field as it was.
template <std::size_t N>
void SetByName(uint8_t& field, const char* const (&names)[N], std::string_view value) {
  for (std::size_t i = 0; i < N; ++i)
    if (value == names[i]) field = static_cast<uint8_t>(i);
}

std::string YesNo(bool v) { return v ? "Yes" : "No "; }
bool IsYes(std::string_view v) { return v.substr(0, 3) == "Yes"; }

// A decimal number with blanks around it; anything else, or a number beyond 8 bits, gives 0
// (so the asterisks of a value that was too wide read back as 0).
uint8_t ReadNumber(std::string_view v) {
  uint32_t n = 0;
  if (base::TrimText(v).size() > 3 || !base::DecimalValue(v, 256, n)) return 0;
  return n <= 255 ? static_cast<uint8_t>(n) : 0;
}

#define GET(expr) []([[maybe_unused]] const base::Settings& s, int) -> std::string { return expr; }
#define SET(stmt) [](base::Settings& s, int, std::string_view v) { stmt; }

const std::string kFrame = "\xDA\xC4\xBF\xB3 \xB3\xC3\xC4\xB4\xC0\xC4\xD9";

// In the order they are written; F:06 and S:04 are not used.
const Entry kEntries[] = {
    {'V', 1, "Version", Scope::Both, true, GET(std::string(base::kProgramVersion)), nullptr},
    {'P', 1, "Print dest", Scope::Both, false, GET(Name(base::kDestNames, s.PrintDest)),
     SET(SetByName(s.PrintDest, base::kDestNames, v))},
    {'P', 2, "LM", Scope::Both, false, GET(base::FormatNumber(s.LeftMargin < 100 ? "##" : "###", s.LeftMargin)),
     SET(s.LeftMargin = ReadNumber(v))},
    {'P', 3, "Language", Scope::Both, false, GET(Name(base::kLanguageNames, s.PrintLanguage)),
     SET(s.PrintLanguage = v == "English" ? 1 : 0)},
    {'P', 4, "Printer", Scope::Both, false, GET(Name(base::kPrinterTypeNames, s.PrinterType)),
     SET(SetByName(s.PrinterType, base::kPrinterTypeNames, v))},
    {'P', 5, "Charset", Scope::Both, false, GET(Name(base::kCharsetNames, s.Charset)),
     SET(SetByName(s.Charset, base::kCharsetNames, v))},
    {'P', 6, "Set", Scope::Both, false, GET(s.SetupString.str()), SET(s.SetupString = v)},
    {'P', 7, "ReSet", Scope::Both, false, GET(s.ResetString.str()), SET(s.ResetString = v)},
    {'P', 8, "PageLen", Scope::Both, false, GET(base::FormatNumber("###", s.PageLength)),
     SET(s.PageLength = ReadNumber(v))},
    {'P', 9, "Printer1", Scope::Both, false, GET(Name(base::kPrinterTypeNames, s.Printer1)),
     SET(SetByName(s.Printer1, base::kPrinterTypeNames, v))},
    {'P', 10, "Printer2", Scope::Both, false, GET(Name(base::kPrinterTypeNames, s.Printer2)),
     SET(SetByName(s.Printer2, base::kPrinterTypeNames, v))},
    {'P', 11, "Print dest1", Scope::Both, false, GET(Name(base::kDestNames, s.PrintDest1)),
     SET(SetByName(s.PrintDest1, base::kDestNames, v))},
    {'P', 12, "Print dest2", Scope::Both, true, GET(Name(base::kDestNames, s.PrintDest2)),
     SET(SetByName(s.PrintDest2, base::kDestNames, v))},
    {'R', 7, "Long chsum", Scope::Both, true, GET(YesNo(s.LongChecksum)), SET(s.LongChecksum = IsYes(v))},
    {'F', 1, "Autostart filnamn", Scope::OwnOnly, false, GET(s.AutostartFile.str()),
     SET(s.AutostartFile = v), true},
    {'F', 2, "Standardmapp", Scope::Both, false, GET(s.DefaultFolder.str()), SET(s.DefaultFolder = v)},
    {'F', 3, "Spara filhistorik", Scope::Both, false, GET(YesNo(s.SaveFileHistory)),
     SET(s.SaveFileHistory = IsYes(v))},
    {'F', 4, "Utskriftsmapp", Scope::Both, false, GET(s.PrintFolder.str()), SET(s.PrintFolder = v)},
    {'F', 5, "Filfilter", Scope::OwnOnly, false, GET(s.FileFilter.str()), SET(s.FileFilter = v)},
    {'F', 7, "Visa extra kommentarer", Scope::Both, false, GET(YesNo(s.ShowExtraComments)),
     SET(s.ShowExtraComments = IsYes(v))},
    {'F', 8, "Loggfilnamn", Scope::Both, false, GET(s.LogFileName.str()), SET(s.LogFileName = v), true},
    {'F', 9, "Exportmapp", Scope::Both, false, GET(s.ExportFolder.str()), SET(s.ExportFolder = v)},
    {'F', 10, "Tracemapp", Scope::Both, false, GET(s.TraceFolder.str()), SET(s.TraceFolder = v)},
    {'F', 11, "Tempmapp", Scope::Both, false, GET(s.TempFolder.str()), SET(s.TempFolder = v)},
    {'F', 12, "Importmapp", Scope::Both, false, GET(s.ImportFolder.str()), SET(s.ImportFolder = v)},
    {'F', 13, "Komprimera filer", Scope::Both, true, GET(YesNo(s.CompressFiles)),
     SET(s.CompressFiles = IsYes(v))},
    // An empty background character would leave no background: the old one stays.
    {'S', 1, "Back_Ch", Scope::Both, false, GET(std::string(1, static_cast<char>(s.BackChar))),
     SET(if (!v.empty()) s.BackChar = static_cast<uint8_t>(v[0]))},
    {'S', 2, "Sound", Scope::Both, false, GET(YesNo(s.Sound)), SET(s.Sound = IsYes(v))},
    {'S', 3, "Relief", Scope::Both, false, GET(YesNo(s.Relief)), SET(s.Relief = IsYes(v))},
    {'S', 5, "Frame", Scope::Both, true, GET(kFrame), nullptr},
    {'Q', 1, "File history", Scope::OwnOnly, false, nullptr, nullptr},
    {'Q', 2, "File history", Scope::OwnOnly, false, nullptr, nullptr},
    {'Q', 3, "File history", Scope::OwnOnly, false, nullptr, nullptr},
    {'Q', 4, "File history", Scope::OwnOnly, false, nullptr, nullptr},
    {'Q', 5, "File history", Scope::OwnOnly, false, nullptr, nullptr},
    {'Q', 6, "File history", Scope::OwnOnly, false, nullptr, nullptr},
    {'Q', 7, "File history", Scope::OwnOnly, false, nullptr, nullptr},
    {'Q', 8, "File history", Scope::OwnOnly, false, nullptr, nullptr},
    {'Q', 9, "File history", Scope::OwnOnly, true, nullptr, nullptr},
    {'O', 1, "Egen signatur", Scope::Both, true, GET(s.Signature.str()), SET(s.Signature = v)},
    {'T', 1, "Trace destination", Scope::Both, false, GET(Name(base::kDestNames, s.TraceDest)),
     SET(SetByName(s.TraceDest, base::kDestNames, v))},
    {'T', 2, "Trace prefix string", Scope::Both, false, GET(s.TracePrefix.str()),
     SET(s.TracePrefix = v)},
    {'I', 1, "Printout", Scope::OwnOnly, false, GET(YesNo(s.PromInfoPrintout)),
     SET(s.PromInfoPrintout = IsYes(v))},
    {'I', 2, "Z-position", Scope::OwnOnly, false, GET(s.ZPosition.str()), SET(s.ZPosition = v)},
    {'I', 3, "PROM type", Scope::OwnOnly, false, GET(s.PromType.str()), SET(s.PromType = v)},
    {'I', 4, "Part no", Scope::OwnOnly, false, GET(s.PartNo.str()), SET(s.PartNo = v)},
    // Only written when set, and read whole: older readers skip it.
    {'I', 5, "Programmer device", Scope::OwnOnly, false, GET(s.ProgDevice.str()), SET(s.ProgDevice = v), true},
};

#undef GET
#undef SET

std::string History(const base::Settings& s, int number) {
  return s.FileHistory[static_cast<std::size_t>(number - 1)].str();
}

}  // namespace

std::string EntryLine(char group, int number, std::string_view label, std::string_view value,
                      std::size_t maxValue) {
  std::string line(1, group);
  line += ':';
  line += base::FormatNumber("@@", number);
  line += "  ";
  // The label and its colon padded to 23 columns, built in place: a configuration is some forty
  // such lines.
  const std::size_t labelAt = line.size();
  line += label.substr(0, std::min<std::size_t>(label.size(), 20));
  line += ':';
  line.append(labelAt + 23 - line.size(), ' ');
  line += value.substr(0, std::min(value.size(), maxValue));
  return line;
}

std::vector<std::string> ConfigLines(const base::Settings& s, bool common, std::string_view programName,
                                     std::string_view date) {
  std::vector<std::string> lines = {
      "Morrenlund",
      "Config file for " + std::string(programName) + "-Program",
      std::string(date),
      "",
  };
  for (const Entry& e : kEntries) {
    if (common && e.scope == Scope::OwnOnly) continue;
    // A trace file is never named again at the next start: tracing then starts off.
    if (e.group == 'T' && e.number == 1 && s.TraceDest == base::kFile) continue;
    if (e.group == 'I' && e.number == 1) lines.emplace_back();
    if (e.group == 'I' && e.number == 5 && s.ProgDevice.empty()) continue;
    const std::string value = e.group == 'Q' ? History(s, e.number) : e.get(s, e.number);
    lines.push_back(EntryLine(e.group, e.number, e.label, value, e.hostPath ? kMaxHostPath : kMaxValue));
    if (e.blankAfter) lines.emplace_back();
  }
  return lines;
}

LineResult ApplyConfigLine(std::string_view line, bool readHistory, base::Settings& s,
                           ui::ColourTable& colours) {
  if (line.size() <= 4 || line[1] != ':') return LineResult::Skipped;
  const std::string digits = base::TrimText(line.substr(2, 2));
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return LineResult::Stop;
  int number = 0;
  for (char c : digits) number = number * 10 + (c - '0');
  std::string_view whole;
  if (line.size() >= kValueColumn) whole = line.substr(kValueColumn - 1);
  const std::string_view value = whole.substr(0, std::min(whole.size(), kMaxValue));
  const char group = line[0];

  if (group == 'C') {
    if (number < 1 || number > ui::kConfigColours) return LineResult::Skipped;
    colours[static_cast<std::size_t>(number - 1)] = ReadNumber(value);
    return LineResult::Taken;
  }
  if (group == 'Q') {
    if (!readHistory || number < 1 || number > base::kHistoryEntries) return LineResult::Skipped;
    s.FileHistory[static_cast<std::size_t>(number - 1)] = value;
    return LineResult::Taken;
  }
  for (const Entry& e : kEntries) {
    if (e.group != group || e.number != number) continue;
    if (!e.set) return LineResult::Skipped;
    e.set(s, number, e.hostPath ? whole : value);
    return LineResult::Taken;
  }
  return LineResult::Skipped;
}

}  // namespace setup
