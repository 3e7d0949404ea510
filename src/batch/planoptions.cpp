#include "batch/planoptions.h"

#include <algorithm>

#include "base/format.h"
#include "base/settings.h"
#include "codec/hexrecord.h"
#include "base/current.h"
#include "radio/radio.h"

namespace batch::batchplan {

namespace {

// The PROM size table, smallest first within each width.
constexpr PromSize kSizes[] = {{"00FF", 1}, {"01FF", 1}, {"03FF", 1}, {"07FF", 1}, {"00FF", 2},
                               {"01FF", 2}, {"03FF", 2}, {"07FF", 2}, {"0FFF", 2}, {"1FFF", 2},
                               {"3FFF", 2}, {"7FFF", 2}, {"FFFF", 2}};

std::string Upper(std::string_view s) {
  std::string t(s);
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return t;
}

uint32_t Cells(const PromSize& s) {
  uint32_t v = 0;
  codec::hexrecord::Number(s.end, 0, 4, v);
  return v + 1;
}

}  // namespace

std::optional<uint8_t> RadioTypeByName(std::string_view name) {
  for (uint8_t row = 1; row < radio::kNoRadioType; ++row)
    if (Upper(name) == radio::kRadioTypes[row].Model) return row;
  return std::nullopt;
}

std::optional<uint8_t> SpacingByName(std::string_view kHz) {
  // Any decimal spelling of the value: "12.5", "12.50" as CHIRP writes TStep, "25", "25.0".
  const std::size_t point = kHz.find('.');
  const std::string_view whole = kHz.substr(0, point);
  const std::string_view part = point == std::string_view::npos ? std::string_view() : kHz.substr(point + 1);
  const auto digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() || whole.size() > 3 || part.size() > 6 || !digits(whole) || !digits(part) ||
      (point != std::string_view::npos && part.empty()))
    return std::nullopt;
  long hz = 0, scale = 1000;
  for (char c : whole) hz = hz * 10 + (c - '0');
  hz *= 1000;
  for (char c : part) {
    if (scale == 1) {
      if (c != '0') return std::nullopt;  // finer than a hertz: no spacing
      continue;
    }
    scale /= 10;
    hz += (c - '0') * scale;
  }
  for (uint8_t code = 1; code <= 5; ++code)
    if (hz == radio::StepHertz(code)) return code;
  return std::nullopt;
}

std::optional<PromSize> SizeByName(std::string_view name) {
  for (const PromSize& s : kSizes)
    for (const std::string& n : {std::string(s.end) + (s.width == 1 ? ":4" : ""), std::string(s.end) + (s.width == 1 ? ":4" : ":8")})
      if (Upper(name) == n) return s;
  return std::nullopt;
}

std::vector<std::string> SizeNames() {
  std::vector<std::string> names;
  for (const PromSize& s : kSizes) names.push_back(std::string(s.end) + (s.width == 1 ? ":4" : ""));
  return names;
}

PromSize SizeForBytes(uint64_t bytes) {
  const PromSize eight{"1FFF", 2};
  if (bytes <= Cells(eight)) return eight;
  for (const PromSize& s : kSizes)
    if (s.width == 2 && Cells(s) >= bytes) return s;
  return kSizes[std::size(kSizes) - 1];
}

void StampNewFile() {
  base::CurrentFile& f = base::currentFile();
  f.FileRevision = 1;
  f.CommentTable[1] = {base::DateText(base::DateForm::Iso), base::settings().Signature.str(), ""};
  f.CommentCount = std::max<uint8_t>(f.CommentCount, 1);
  f.FileComment = "";
}

void StampChange(std::string_view note) {
  base::CurrentFile& f = base::currentFile();
  f.FileRevision = static_cast<uint16_t>(f.FileRevision >= 999 ? 1 : f.FileRevision + 1);
  if (f.CommentCount == 0) f.CommentCount = 1;
  if (f.CommentCount < 20) ++f.CommentCount;
  f.CommentTable[f.CommentCount] = {base::DateText(base::DateForm::Iso), base::settings().Signature.str(), std::string(note)};
}

}  // namespace batch::batchplan
