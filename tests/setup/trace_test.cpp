#include <chrono>
#include <string>

#include "base/settings.h"
#include "platform/files.h"
#include "prom/prom.h"
#include "setup/normal.h"
#include "setup/setup.h"
#include "setup/setup_fixture.h"
#include "ui/state.h"

namespace {

using testing_support::Lines;

class TraceTest : public testing_support::SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    prom::MAKE_PROM("1FFF", 2, "FF", true);
    prom::state().Saved = true;
  }
  // Runs the destination pick list with the keys given (the list starts on the current one:
  // Down from NUL gives LPT1, Up wraps to FILE).
  void choose(const char* keyNames) {
    keys(keyNames);
    EXPECT_FALSE(run([] { setup::ChooseTraceDest(); }));
    EXPECT_EQ(host.pending(), 0u) << "keys left over";
  }
  void write(uint16_t address, const char* text) {
    EXPECT_FALSE(run([&] { prom::WRITE_DEC(address, text, static_cast<int>(std::string(text).size())); }));
  }
};

TEST_F(TraceTest, CellWritesTracedToAFile) {
  auto& s = base::settings();
  s.TracePrefix = "T;";
  choose("Up Enter Enter");  // FILE, then OK in the name entry (C:\TRACE.TXT)
  EXPECT_EQ(s.TraceDest, 7);
  EXPECT_TRUE(s.TraceOn);
  EXPECT_EQ(prom::state().TraceLine.str(), "FILE");

  write(0x0010, "A1B2C3");
  write(0x1FFF, "5A");
  EXPECT_FALSE(run([] { prom::FillCells("0020", "0021", "00"); }));
  // Each line is in the file as soon as it is written.
  const std::string first = Lines({"TA:QNBTEST;", "T;A=0010,D=A1 B2 C3;", "T;A=1FFF,D=5A;",
                                   "T;A=0020,D=00;", "T;A=0021,D=00;"});
  EXPECT_EQ(get("TRACE.TXT"), first);
  EXPECT_EQ(prom::READ_DEC(0x0010, 6), "A1B2C3");

  // FILE again: the same file goes on, no name is asked.
  choose("Enter");
  s.TracePrefix = "";
  write(0x0030, "0F");
  EXPECT_EQ(get("TRACE.TXT"), first + Lines({"A=0030,D=0F;"}));

  // The normal settings close the file and switch tracing off.
  EXPECT_FALSE(run([] { setup::NormalSettings(); }));
  EXPECT_EQ(s.TraceDest, 0);
  EXPECT_FALSE(s.TraceOn);
  EXPECT_EQ(platform::OpenFileCount(), 0);
  EXPECT_FALSE(seen("FELMEDDELANDE"));
}

TEST_F(TraceTest, FromADeviceToAFileTheDeviceGetsAFormFeed) {
  platform::state().env["VELK_LPT1"] = (root / "lpt1.out").string();
  put("TRACE.TXT", "old");
  choose("Down Enter");  // LPT1
  EXPECT_EQ(base::settings().TraceDest, 1);
  write(0x0100, "42");
  choose("Up Up Enter Enter Enter");  // FILE, OK, overwrite the old trace file
  EXPECT_EQ(get("lpt1.out"), Lines({"A=0100,D=42;"}) + "\x0C");
  EXPECT_EQ(get("TRACE.TXT"), Lines({"TA:QNBTEST;"}));
  EXPECT_EQ(base::settings().TraceDest, 7);
  setup::CloseTraceFile();
  EXPECT_EQ(platform::OpenFileCount(), 0);
}

TEST_F(TraceTest, DeclinedOverwriteLeavesNul) {
  put("TRACE.TXT", "old");
  prom::state().TraceLine = "last line";
  choose("Up Enter Enter Esc");  // FILE, OK, Esc at the overwrite warning
  EXPECT_EQ(base::settings().TraceDest, 0);
  EXPECT_FALSE(base::settings().TraceOn);
  EXPECT_EQ(prom::state().TraceLine.str(), "last line");
  EXPECT_EQ(get("TRACE.TXT"), "old");

  choose("Up Enter Esc");  // FILE, Esc in the name entry
  EXPECT_EQ(base::settings().TraceDest, 0);
  EXPECT_EQ(platform::OpenFileCount(), 0);
}

TEST_F(TraceTest, DeviceThatCannotBeOpenedIsToldAndLeavesNul) {
  // LPT2 has no target unless VELK_LPT2 names one.
  choose("Down Down Enter Enter");
  EXPECT_TRUE(seen("Filen LPT2 kan inte behandlas"));
  EXPECT_TRUE(seen("Felorsak: Drive not ready"));
  EXPECT_EQ(base::settings().TraceDest, 0);
  EXPECT_FALSE(base::settings().TraceOn);

  // The same from a configuration file, at start-up.
  putCfg("R40.CFG", Lines({"T:01  Trace destination:     LPT2"}));
  keys("Enter");
  EXPECT_FALSE(run([] { setup::ReadConfig(true); }));
  EXPECT_EQ(base::settings().TraceDest, 0);
  EXPECT_FALSE(base::settings().TraceOn);
  EXPECT_EQ(platform::OpenFileCount(), 0);
  EXPECT_EQ(host.pending(), 0u);
}

TEST_F(TraceTest, DeviceFromTheConfigurationStartsTracing) {
  platform::state().env["VELK_LPT1"] = (root / "lpt1.out").string();
  putCfg("R40.CFG", Lines({"T:01  Trace destination:     LPT1", "T:02  Trace prefix string:   >"}));
  setup::ReadConfig(true);
  EXPECT_TRUE(base::settings().TraceOn);
  write(0x0000, "00");
  // Read again with another destination: the device is closed with a form feed.
  putCfg("R40.CFG", Lines({"T:01  Trace destination:     CON "}));
  setup::ReadConfig(true);
  EXPECT_EQ(get("lpt1.out"), Lines({">A=0000,D=00;"}) + "\x0C");
  EXPECT_EQ(platform::OpenFileCount(), 0);
}

// A reading that stops at a bad entry keeps the entries before it, the trace destination among
// them: its device is opened, or told and left for NUL, and an output of another destination is
// closed. Tracing is not switched on by such a read.
TEST_F(TraceTest, ADestinationBeforeABadEntryGetsItsOutput) {
  auto& s = base::settings();
  platform::state().env["VELK_LPT1"] = (root / "lpt1.out").string();
  const std::string bad = "X:1a  Broken:                whatever";
  putCfg("R40.CFG", Lines({"T:01  Trace destination:     LPT1", bad}));
  EXPECT_FALSE(run([] { setup::ReadConfig(true); }));
  EXPECT_EQ(s.TraceDest, 1);
  EXPECT_FALSE(s.TraceOn);
  s.TraceOn = true;  // Ctrl-T
  write(0x0000, "42");
  EXPECT_EQ(get("lpt1.out"), Lines({"A=0000,D=42;"}));

  // Another destination: the device gets its form feed and is closed.
  putCfg("R40.CFG", Lines({"T:01  Trace destination:     CON ", bad}));
  EXPECT_FALSE(run([] { setup::ReadConfig(true); }));
  EXPECT_EQ(s.TraceDest, 6);
  EXPECT_EQ(get("lpt1.out"), Lines({"A=0000,D=42;"}) + "\x0C");
  EXPECT_EQ(platform::OpenFileCount(), 0);

  // A device that cannot be opened is told and leaves NUL.
  putCfg("R40.CFG", Lines({"T:01  Trace destination:     LPT2", bad}));
  keys("Enter");
  EXPECT_FALSE(run([] { setup::ReadConfig(true); }));
  EXPECT_TRUE(seen("Filen LPT2 kan inte behandlas"));
  EXPECT_EQ(s.TraceDest, 0);
  EXPECT_EQ(platform::OpenFileCount(), 0);
  EXPECT_EQ(host.pending(), 0u);
}

// A printer command that takes the lines but never ends is stopped when tracing leaves it, after
// three device timeouts, and the fault is told. Keys typed while the close waits are dropped,
// and an Esc among them ends the wait at once, the fault then not told.
TEST_F(TraceTest, LeavingADeviceNeverWaitsForEver) {
  platform::SetDeviceTimeout(200);
  platform::state().env["VELK_LPT1"] = "|sleep 30";
  choose("Down Enter");
  write(0x0100, "42");
  pause(1);  // typed once the close has given up
  keys("Enter");  // the error window
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(run([] { setup::StopTrace(); }));
  const auto took = std::chrono::steady_clock::now() - start;
  platform::SetDeviceTimeout(10000);
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_TRUE(seen("Felorsak: Device write fault"));
  EXPECT_EQ(platform::OpenFileCount(), 0);
  EXPECT_EQ(host.pending(), 0u);

  testing_support::ResetAll();
  setup::InitSetUp();
  prom::MAKE_PROM("1FFF", 2, "FF", true);
  platform::state().env["VELK_LPT1"] = "|sleep 30";
  choose("Down Enter");
  write(0x0100, "42");
  keys("x Esc");
  const auto escaped = std::chrono::steady_clock::now();
  EXPECT_FALSE(run([] { setup::CloseTraceOnLeaving(); }));
  EXPECT_LT(std::chrono::steady_clock::now() - escaped, std::chrono::seconds(2));  // no error window either
  EXPECT_EQ(platform::OpenFileCount(), 0);
  EXPECT_EQ(host.pending(), 0u);
}

TEST_F(TraceTest, EscWaitingOrAFailingOutputDropsTheWrite) {
  auto& s = base::settings();
  s.TraceOn = true;  // NUL: the line is only shown
  keys("Esc Enter");  // Esc waiting when the write comes; Enter closes the error window
  write(0x0000, "12");
  EXPECT_TRUE(seen("Felorsak: You pressed [Esc] key"));
  EXPECT_EQ(prom::READ_DEC(0x0000, 2), "FF");
  EXPECT_TRUE(prom::state().Saved);
  write(0x0000, "12");
  EXPECT_EQ(prom::READ_DEC(0x0000, 2), "12");

  // A device that fails while tracing: every write is told and dropped, tracing stays on.
  platform::state().env["VELK_LPT1"] = "/dev/full";
  choose("Down Enter");
  pause(100);  // the Enter comes once the window shows
  keys("Enter");
  write(0x0001, "34");
  EXPECT_TRUE(seen("Felorsak: Disk write error (disk full)"));
  EXPECT_EQ(prom::READ_DEC(0x0001, 2), "FF");
  EXPECT_TRUE(s.TraceOn);
  // Leaving it: the form feed fails too, told once, and the device is let go.
  pause(100);
  keys("Enter");
  EXPECT_FALSE(run([] { setup::StopTrace(); }));
  EXPECT_EQ(platform::OpenFileCount(), 0);
  EXPECT_EQ(host.pending(), 0u);
}

}  // namespace
