// Printouts to printer ports and printer commands: what arrives, and that a device that fails
// or stops taking bytes never stops the program.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "base/settings.h"
#include "files/errors.h"
#include "platform/files.h"
#include "platform/host.h"
#include "print/print.h"
#include "print/print_support.h"

namespace {

using testing_support::PrintTest;

class Devices : public PrintTest {
 protected:
  void TearDown() override {
    platform::SetDeviceTimeout(10000);
    PrintTest::TearDown();
  }
  void setDevice(const std::string& name, const std::string& target) {
    platform::state().env["VELK_" + name] = target;
  }
};

TEST_F(Devices, APipeGetsTheSetupStringTheLinesAndTheResetCodes) {
  setDevice("LPT1", "|cat > '" + (root / "out.prn").string() + "'");
  auto& set = base::settings();
  set.PrintDest = print::kLpt1;
  set.PrinterType = print::kHpLaser;
  set.SetupString = "\\027&l1O";
  set.ResetString = "\\027&l0O";
  set.LeftMargin = 0;
  ASSERT_FALSE(run([] {
    print::BeginPrint();
    print::PrintLine("en rad");
    print::EjectAndReset();
    print::EndPrint();
  }));
  EXPECT_EQ(get("out.prn"), "\r\x1B&l1Oen rad\r\n\x0C\x1B" "E\x1B&l0O");
  EXPECT_FALSE(print::state().PrintAbort);
  EXPECT_FALSE(seen("FEL VID UTSKRIFT!"));
}

TEST_F(Devices, ASetupStringIsSentCutTo16Bytes) {
  setDevice("COM1", "|cat > '" + (root / "out.prn").string() + "'");
  auto& set = base::settings();
  set.PrintDest = print::kCom1;
  set.PrinterType = print::kNone;
  set.SetupString = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  ASSERT_FALSE(run([] {
    print::BeginPrint();
    print::EndPrint();
  }));
  EXPECT_EQ(get("out.prn"), "\rABCDEFGHIJKLMNOP");
}

TEST_F(Devices, ACommandThatFailsIsReportedWhenTheDeviceCloses) {
  // Alive while the lines go out, so the failure shows at the close.
  setDevice("LPT1", "|cat > /dev/null; sleep 0.3; exit 3");
  base::settings().PrintDest = print::kLpt1;
  answers("Enter");  // the file error window of the close
  ASSERT_FALSE(run([] {
    print::BeginPrint();
    print::PrintLine("en rad");
    print::EndPrint();
  }));
  EXPECT_TRUE(seen("Filen LPT1 kan inte behandlas"));
  EXPECT_TRUE(seen("Device write fault"));
  EXPECT_EQ(host.pending(), 0u);
}

TEST_F(Devices, EscWhileTheCloseWaitsForAStuckCommandCancelsAtOnce) {
  // Neither reads nor ends: the close would wait three device timeouts for it.
  setDevice("LPT1", "|exec sleep 1000");
  base::settings().PrintDest = print::kLpt1;
  testing_support::PollHost polls(host);
  platform::SetHost(&polls);
  std::chrono::steady_clock::duration took{};
  ASSERT_FALSE(run([&] {
    print::BeginPrint();
    print::PrintLine("en rad");
    polls.pressAfterPolls(3, {testing_support::K("Esc")});  // while the close waits
    const auto start = std::chrono::steady_clock::now();
    print::EndPrint();
    took = std::chrono::steady_clock::now() - start;
  }));
  platform::SetHost(&host);
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_TRUE(print::state().PrintAbort);
  EXPECT_FALSE(seen("Device write fault")) << "the Esc is no fault to report";
  EXPECT_FALSE(seen("FEL VID UTSKRIFT!")) << "taken by the close, not as an Esc while printing";
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(platform::OpenFileCount(), 0);
}

TEST_F(Devices, ACommandThatEndsAtOnceGivesTheErrorWindow) {
  setDevice("LPT1", "|exit 1");
  base::settings().PrintDest = print::kLpt1;
  answers("Esc");  // cancel in the printer error window
  ASSERT_FALSE(run([] {
    print::BeginPrint();
    usleep(300000);  // the command has gone: the next write finds no reader
    for (int i = 0; i < 5; ++i) print::PrintLine("en rad");
    print::EndPrint();
  }));
  EXPECT_TRUE(seen("FEL VID UTSKRIFT!"));
  EXPECT_TRUE(print::state().PrintAbort);
  EXPECT_EQ(host.pending(), 0u);
}

TEST_F(Devices, AMissingDevicePrintsNothingAndEnterTriesItAgain) {
  setDevice("LPT2", (root / "nodir" / "printer").string());
  base::settings().PrintDest = print::kLpt2;
  answers("Enter Esc");  // try again (still missing), then give up
  ASSERT_FALSE(run([] {
    print::BeginPrint();
    print::PrintLine("en rad");
    print::PrintLine("en rad till");
    print::EndPrint();
  }));
  EXPECT_TRUE(print::state().PrintAbort);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(platform::OpenFileCount(), 0);
}

// Enough lines (87 000 bytes) to fill a pipe's buffer.
constexpr int kManyLines = 1000;
void ManyLines() {
  print::BeginPrint();
  for (int i = 0; i < kManyLines && !print::state().PrintAbort; ++i) print::PrintLine(std::string(78, 'x'));
  print::EndPrint();
}

TEST_F(Devices, ACommandThatStopsReadingNeverHangsTheProgram) {
  platform::SetDeviceTimeout(200);
  setDevice("LPT1", "|sleep 30");
  auto& set = base::settings();
  set.PrintDest = print::kLpt1;
  set.PageLength = 250;
  set.LeftMargin = 7;
  answers("Esc");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_FALSE(run(ManyLines));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(seen("FEL VID UTSKRIFT!"));
  // About 1.5 s; the command alone would hold it for 30 s, and a loaded machine needs room.
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(platform::OpenFileCount(), 0);
}

TEST_F(Devices, ASerialPortThatBlocksNeverHangsTheProgramAndEnterResumes) {
  int master = -1, slave = -1;
  char name[256] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) GTEST_SKIP() << "no pseudo terminal";
  close(slave);
  platform::SetDeviceTimeout(200);
  setDevice("COM2", name);
  auto& set = base::settings();
  set.PrintDest = print::kCom2;
  set.PageLength = 250;
  // Nobody reads the port: the first stall asks; Enter waits once more, Esc gives up.
  answers("Enter Esc");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_FALSE(run(ManyLines));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(print::state().PrintAbort);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(platform::OpenFileCount(), 0);
  close(master);
}

TEST_F(Devices, AStalledCommandThatReadsAgainLosesNoByte) {
  auto& set = base::settings();
  set.PrintDest = print::kLpt1;
  set.PageLength = 250;
  setDevice("LPT1", "|cat > '" + (root / "whole.prn").string() + "'");
  ASSERT_FALSE(run(ManyLines));
  // The command reads nothing until the error window has been shown.
  const std::string go = (root / "go").string();
  setDevice("LPT1", "|while [ ! -e '" + go + "' ]; do sleep 0.02; done; cat > '" + (root / "out.prn").string() + "'");
  platform::SetDeviceTimeout(150);
  testing_support::PollHost host2(host);
  host2.onFlush = [&](const terminal::Screen& s) {
    if (terminal::Dump(s).find("FEL VID UTSKRIFT!") != std::string::npos) put("go", "");
  };
  platform::SetHost(&host2);
  for (int i = 0; i < 30; ++i) answers("Enter");  // as often as the port stalls
  ASSERT_FALSE(run(ManyLines));
  EXPECT_TRUE(seen("FEL VID UTSKRIFT!"));
  EXPECT_FALSE(print::state().PrintAbort);
  const std::string whole = get("whole.prn");
  EXPECT_GT(whole.size(), 80000u);
  EXPECT_TRUE(get("out.prn") == whole) << get("out.prn").size() << " bytes of " << whole.size();
}

}  // namespace
