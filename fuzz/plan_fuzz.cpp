// libFuzzer target of the channel plan reader: any bytes as a CSV plan for a radio type and
// default spacing chosen by the first byte. Reading in two pieces must give what reading at once
// gives, every record it takes lies in the band and on the grid of its spacing, and a plan it
// takes, once coded into an empty image, writes out and reads back onto that image leaving every
// record as it is, and into another empty image giving the same frequencies.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/format.h"
#include "plan/plan.h"
#include "platform/host.h"
#include "prom/prom.h"
#include "radio/radio.h"
#include "support/reset.h"
#include "terminal/headless.h"

extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool SameProblems(const std::vector<plan::Problem>& a, const std::vector<plan::Problem>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].line != b[i].line || a[i].text != b[i].text) return false;
  return true;
}

std::string Banks() { return prom::READ_DEC(0x0000, 2 * 0x0630) + prom::READ_DEC(0x0800, 2 * 0x0630); }

void EmptyImage(uint8_t type, uint8_t spacing) {
  testing_support::ResetAll();
  radio::InitRadioTypes();
  prom::WRITE_DEC(radio::kRadioTypeCell, base::Hex2(type), 2);
  prom::WRITE_DEC(radio::kDefaultSpacingCell, base::Hex2(spacing), 2);
  radio::ReadTypeAndSpacing();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static terminal::HeadlessHost host;
  platform::SetHost(&host);
  if (size == 0) return 0;
  const auto type = static_cast<uint8_t>(1 + data[0] % 10);
  const auto spacing = static_cast<uint8_t>(1 + data[0] / 10 % 6);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const plan::Plan whole = plan::Read(bytes, type, spacing);

  const std::size_t cut = data[size - 1] % size;
  plan::Reader pieces(type, spacing);
  pieces.Feed(bytes.substr(0, cut));
  if (!pieces.stopped()) pieces.Feed(bytes.substr(cut));
  pieces.Finish();
  const plan::Plan& p = pieces.result();
  Check(SameProblems(p.bad, whole.bad) && SameProblems(p.notes, whole.notes) && p.rows.size() == whole.rows.size() &&
        p.listed == whole.listed && p.otherSpacing == whole.otherSpacing);
  if (!whole.ok()) return 0;

  const radio::RadioTypeRow& t = radio::kRadioTypes[type];
  for (const plan::Row& r : whole.rows)
    for (const auto& [f, code] : {std::pair{r.tx, r.txCode}, std::pair{r.rx, r.rxCode}})
      Check(!r.keep && f >= radio::ToHertz(t.BandLow) && f <= radio::ToHertz(t.BandHigh) && code >= 1 && code <= 5 &&
            f % radio::StepHertz(code) == 0);

  // Its own export, applied onto the image it came from, leaves every record as it is.
  EmptyImage(type, spacing);
  plan::Apply(whole, false);
  const std::string coded = Banks();
  const std::vector<plan::Held> held = plan::Holdings();
  const std::string csv = plan::Write();
  const plan::Plan same = plan::Read(csv, type, spacing, held);
  Check(same.ok() && same.notes.empty() &&
        std::all_of(same.rows.begin(), same.rows.end(), [](const plan::Row& r) { return r.keep; }));
  plan::Apply(same, true);
  Check(Banks() == coded);

  // Applied onto an empty image, it gives every channel the same frequencies.
  EmptyImage(type, spacing);
  const plan::Plan again = plan::Read(csv, type, spacing);
  Check(again.ok());
  plan::Apply(again, false);
  const std::vector<plan::Held> back = plan::Holdings();
  for (std::size_t n = 0; n < held.size(); ++n)
    Check(held[n].set == back[n].set && held[n].tx == back[n].tx && held[n].rx == back[n].rx);
  return 0;
}
