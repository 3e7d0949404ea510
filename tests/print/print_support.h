// Printout tests: drive C: in a temporary folder, a channel plan image, printouts to a file
// compared byte for byte with files in tests/print/expected/.
#pragma once
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/settings.h"
#include "radio/radio.h"
#include "base/current.h"
#include "files/temp_drive.h"
#include "platform/host.h"
#include "terminal/headless.h"
#include "print/print.h"
#include "prom/prom.h"
#include "base/format.h"

namespace testing_support {

// Forwards to the test's headless host and, once the key script is empty, presses keys after a
// number of keyboard polls (the polls of the print engine between its outputs).
class PollHost : public platform::Host {
 public:
  explicit PollHost(terminal::HeadlessHost& inner) : inner_(inner) {}
  void pressAfterPolls(int polls, std::vector<platform::Key> keys) {
    countdown_ = polls;
    keys_ = std::move(keys);
  }
  int polls() const { return polls_; }

  std::function<void(const terminal::Screen&)> onFlush;

  void flush(const terminal::Screen& s) override {
    if (onFlush) onFlush(s);
    inner_.flush(s);
  }
  std::optional<platform::Key> readKey(int timeoutMs) override { return inner_.readKey(timeoutMs); }
  bool keyAvailable() override {
    if (inner_.pending() == 0) {
      ++polls_;
      if (countdown_ > 0 && --countdown_ == 0)
        for (const auto& k : keys_) inner_.push(k);
    }
    return inner_.keyAvailable();
  }
  std::optional<platform::Key> peekKey() override { return inner_.peekKey(); }
  void delay(int ms) override { inner_.delay(ms); }
  int64_t nowMs() override { return inner_.nowMs(); }
  int smallFontRows() override { return inner_.smallFontRows(); }
  [[noreturn]] void terminate(int code) override {
    inner_.terminate(code);
    std::abort();
  }

 private:
  terminal::HeadlessHost& inner_;
  int countdown_ = 0;
  int polls_ = 0;
  std::vector<platform::Key> keys_;
};

class PrintTest : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    radio::InitRadioTypes();
    auto& set = base::settings();
    set.PrintFolder = "C:\\";
    set.Signature = "TEKNIKER";
    set.ZPosition = "Z12";
    set.PartNo = "RK 123 456/1";
    set.DocNo1 = "1/1056-RKB 123 45";
    auto& f = base::currentFile();
    f.CurrentName = "BASE12";
    f.SavedName = "BASE12";
    f.FileComment = "Bas 12 G\x94teborg, kanalplan 1";
    f.FileRevision = 3;
    f.CommentTable[1] = {"2026-12-01", "TEKNIKER", f.FileComment.str()};
    f.CommentTable[2] = {"2026-12-20", "ANNA", "Kanal 5 flyttad"};
    f.CommentCount = 2;
    prom::state().Saved = true;
  }

  // The radio type (1..10) and spacing (1..5) in their cells, read back as a load does.
  static void SetType(uint8_t type, uint8_t spacing) {
    prom::WRITE_DEC(radio::kRadioTypeCell, base::Hex2(type), 2);
    prom::WRITE_DEC(radio::kDefaultSpacingCell, base::Hex2(spacing), 2);
  }
  static void SetChannel(int channel, double txMHz, double rxMHz) {
    radio::EncodeHertz(channel, radio::TX, radio::ToHertz(txMHz), 3);
    radio::EncodeHertz(channel, radio::RX, radio::ToHertz(rxMHz), 3);
  }
  // VR412-15B at 12.5 kHz; the first `count` channels in use, unless `skip` leaves some out.
  static void BuildPlan(int count, const std::set<int>& skip = {}) {
    SetType(4, 3);
    for (int ch = 1; ch <= count; ++ch)
      if (!skip.count(ch)) SetChannel(ch, 146.0 + 0.0125 * (ch - 1), 150.6 + 0.025 * (ch - 1));
    radio::ReadTypeAndSpacing();
  }

  // Runs a printout to FILE (the name dialog accepted as proposed) and returns the file.
  std::string printToFile(const std::function<void()>& printout, const std::string& name = "BASE12.TXT") {
    base::settings().PrintDest = print::kFile;
    answers("Enter");  // the name dialog
    EXPECT_FALSE(run(printout));
    return get(name);
  }

  // Keys for windows that come up during a job: each after a pause, so the engine's polls
  // between outputs do not take it for a key pressed while printing.
  void answers(std::string_view names) {
    std::istringstream in{std::string(names)};
    std::string w;
    while (in >> w) {
      pause(1);
      keys(w);
    }
  }

  // Compares bytes with tests/print/expected/<name>; R40_UPDATE_GOLDEN=1 rewrites the file.
  static void expectPrintout(const std::string& actual, const std::string& name) {
    const std::string path = std::string(R40_GOLDEN_DIR) + "/../print/expected/" + name;
    if (const char* u = std::getenv("R40_UPDATE_GOLDEN"); u && *u == '1') {
      std::ofstream(path, std::ios::binary) << actual;
      return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing expected printout " << path;
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_TRUE(ss.str() == actual) << "printout differs from " << path
                                    << " (R40_UPDATE_GOLDEN=1 rewrites it; review the diff)";
  }
};

}  // namespace testing_support
