#include "chip/chip.h"

#include <filesystem>
#include <string>
#include <vector>

#include "chip/command.h"
#include "chip/chip_fixture.h"
#include "prom/prom.h"

namespace {

using Args = std::vector<std::string>;

TEST(SplitCommand, QuotesBlanksAndErrors) {
  const struct {
    const char* line;
    Args args;
    bool ok;
  } cases[] = {
      {"prog -p {device} -w {file}", {"prog", "-p", "{device}", "-w", "{file}"}, true},
      {"  prog\t -x  ", {"prog", "-x"}, true},
      {"'my prog' \"a b\" c\\ d", {"my prog", "a b", "c d"}, true},
      {"prog \"say \\\"hi\\\"\" 'it''s'", {"prog", "say \"hi\"", "its"}, true},
      {"prog --out=\"{file}\"", {"prog", "--out={file}"}, true},
      // A shell's signs are ordinary characters here.
      {"prog ; rm -rf x | y $(z) `w` &", {"prog", ";", "rm", "-rf", "x", "|", "y", "$(z)", "`w`", "&"}, true},
      {"prog 'open", {}, false},
      {"prog \"open", {}, false},
      {"   ", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const chip::Split s = chip::SplitCommand(c.line);
    EXPECT_EQ(s.error.empty(), c.ok) << s.error;
    if (c.ok) {
      EXPECT_EQ(s.args, c.args);
    }
  }
}

TEST(Substitute, EachValueStaysOneArgument) {
  const Args args = {"prog", "-p", "{device}", "-w", "{file}", "--both={device}:{file}"};
  const struct {
    const char* file;
    const char* device;
  } cases[] = {
      {"/tmp/a b/image.bin", "AT27C512R@DIP28"},
      {"x'y\"z", "dev ice"},
      {"f; rm -rf /", "d && reboot"},
      {"$(touch pwned)", "`id`"},
      {"{device}", "{file}"},  // a value holding a placeholder is not looked at again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Args out = chip::Substitute(args, c.file, c.device);
    EXPECT_EQ(out, (Args{"prog", "-p", c.device, "-w", c.file,
                         std::string("--both=") + c.device + ":" + c.file}));
  }
}

TEST(Compare, CellsBeyondAndFourBit) {
  const std::string image = "\x01\x02\x03\x04";
  const struct {
    const char* name;
    std::string read;
    bool fourBit;
    uint32_t differing, beyond;
    uint32_t firstAddress;
  } cases[] = {
      {"equal", image, false, 0, 0, 0},
      {"one cell", std::string("\x01\x02\x07\x04", 4), false, 1, 0, 2},
      {"longer, erased beyond", image + "\xFF\xFF", false, 0, 0, 0},
      {"longer, not erased beyond", image + std::string("\xFF\x00", 2), false, 0, 1, 5},
      {"4-bit cells compare their low digit", std::string("\xF1\xF2\x03\x14", 4), true, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const chip::Comparison r = chip::Compare(image, c.read, c.fourBit, 0xFF);
    EXPECT_EQ(r.differing, c.differing);
    EXPECT_EQ(r.beyondNotErased, c.beyond);
    if (c.differing) {
      EXPECT_EQ(r.first[0].address, c.firstAddress);
    }
    if (c.beyond) {
      EXPECT_EQ(r.firstBeyond[0].address, c.firstAddress);
    }
  }
}

TEST(SizeForRead, OnlyRowsOfTheSizeTable) {
  EXPECT_EQ(chip::SizeForRead(8192, 2)->end, "1FFF");
  EXPECT_EQ(chip::SizeForRead(65536, 2)->end, "FFFF");
  EXPECT_EQ(chip::SizeForRead(2048, 1)->width, 1);  // a 4-bit image stays 4-bit
  EXPECT_EQ(chip::SizeForRead(2048, 2)->width, 2);
  EXPECT_EQ(chip::SizeForRead(4096, 1)->width, 2);  // no 4-bit row that large
  for (std::size_t n : {0u, 100u, 8191u, 8193u, 65537u}) EXPECT_FALSE(chip::SizeForRead(n, 2)) << n;
}

class ChipRun : public testing_support::ChipTest {};

TEST_F(ChipRun, ProgramVerifyAndRead) {
  const std::string before = chip::ImageBytes();
  chip::Report r = chip::Run(chip::Action::Program, {});
  EXPECT_EQ(r.outcome, chip::Outcome::Done);
  EXPECT_EQ(read("chip.bin"), before);
  EXPECT_EQ(chip::Run(chip::Action::Verify, {}).outcome, chip::Outcome::Done);

  std::string chipBytes = before;
  chipBytes[0x1ABC] = '\x42';
  write("chip.bin", chipBytes);
  r = chip::Run(chip::Action::Verify, {});
  ASSERT_EQ(r.outcome, chip::Outcome::Mismatch);
  EXPECT_EQ(r.comparison.differing, 1u);
  EXPECT_EQ(r.comparison.first[0].address, 0x1ABCu);
  EXPECT_EQ(r.comparison.first[0].expected, 0xFF);
  EXPECT_EQ(r.comparison.first[0].read, 0x42);
  EXPECT_EQ(chip::ImageBytes(), before);

  r = chip::Run(chip::Action::Read, {});
  EXPECT_EQ(r.outcome, chip::Outcome::Done);
  EXPECT_EQ(chip::ImageBytes(), chipBytes);
  EXPECT_FALSE(prom::state().Saved);
  EXPECT_EQ(base::currentFile().CurrentName.str(), "NONAME");
  expectNothingLeft();
}

TEST_F(ChipRun, ALargerChipIsComparedOverTheImageAndItsRestMustBeErased) {
  base::settings().PromType = "27C256";
  ASSERT_EQ(chip::Run(chip::Action::Program, {}).outcome, chip::Outcome::Done);
  std::string chipBytes = read("chip.bin");
  ASSERT_EQ(chipBytes.size(), 32768u);
  chipBytes[0x4000] = '\x00';
  write("chip.bin", chipBytes);
  const chip::Report r = chip::Run(chip::Action::Verify, {});
  ASSERT_EQ(r.outcome, chip::Outcome::Mismatch);
  EXPECT_EQ(r.comparison.differing, 0u);
  EXPECT_EQ(r.comparison.beyondNotErased, 1u);
  EXPECT_EQ(r.comparison.firstBeyond[0].address, 0x4000u);
  // Read takes the chip's own size.
  ASSERT_EQ(chip::Run(chip::Action::Read, {}).outcome, chip::Outcome::Done);
  EXPECT_EQ(prom::state().PromEndText.str(), "7FFF");
}

TEST_F(ChipRun, AFourBitImageGoesAsItsLowDigitsAndStaysFourBit) {
  base::settings().PromType = "27C16";
  prom::MAKE_PROM("07FF", 1, "FF", true);
  prom::WRITE_DEC(0x0001, "A", 1);
  ASSERT_EQ(chip::Run(chip::Action::Program, {}).outcome, chip::Outcome::Done);
  const std::string chipBytes = read("chip.bin");
  ASSERT_EQ(chipBytes.size(), 2048u);
  EXPECT_EQ(chipBytes.substr(0, 3), "\x0F\x0A\x0F");
  // A chip that gives the high digits set still reads as the same cells.
  write("chip.bin", std::string(2048, '\xF5'));
  ASSERT_EQ(chip::Run(chip::Action::Read, {}).outcome, chip::Outcome::Done);
  EXPECT_EQ(prom::state().CellWidth, 1);
  EXPECT_EQ(prom::state().PromEndText.str(), "07FF");
  EXPECT_EQ(prom::READ_DEC(0x07FF, 1), "5");
}

TEST_F(ChipRun, FaultsEndWithTheImageUnchangedAndNothingLeft) {
  auto& env = platform::state().env;
  const struct {
    const char* name;
    chip::Action action;
    const char* fault;
    const char* write;  // nullptr: as set up
    const char* read;
    const char* blank;
    const char* device;
    chip::Outcome outcome;
    chip::Step step;
    int status;
  } cases[] = {
      {"wrong device", chip::Action::Program, "", nullptr, nullptr, nullptr, "27C999", chip::Outcome::ExitStatus,
       chip::Step::Write, 1},
      {"write failure", chip::Action::Program, "write-fail", nullptr, nullptr, nullptr, nullptr,
       chip::Outcome::ExitStatus, chip::Step::Write, 3},
      {"cells left unprogrammed", chip::Action::Program, "stuck", nullptr, nullptr, nullptr, nullptr,
       chip::Outcome::Mismatch, chip::Step::Read, 0},
      {"hang ends by the time-out", chip::Action::Program, "hang", nullptr, nullptr, nullptr, nullptr,
       chip::Outcome::TimedOut, chip::Step::Write, 0},
      {"endless output", chip::Action::Verify, "flood", nullptr, nullptr, nullptr, nullptr,
       chip::Outcome::OutputFlood, chip::Step::Read, 0},
      {"short read-back", chip::Action::Verify, "short", nullptr, nullptr, nullptr, nullptr,
       chip::Outcome::ShortRead, chip::Step::Read, 0},
      {"short read into the image", chip::Action::Read, "short", nullptr, nullptr, nullptr, nullptr,
       chip::Outcome::BadSize, chip::Step::Read, 0},
      {"blank check fails", chip::Action::Program, "not-blank", nullptr, nullptr, "fakeprog.sh -p {device} -b",
       nullptr, chip::Outcome::ExitStatus, chip::Step::Blank, 4},
      {"no such program", chip::Action::Program, "", "no-such-programmer -w {file}", nullptr, nullptr, nullptr,
       chip::Outcome::NotStarted, chip::Step::Write, 2},
      {"write command unset", chip::Action::Program, "", "", nullptr, nullptr, nullptr, chip::Outcome::NoCommand,
       chip::Step::Write, 0},
      {"read command unset", chip::Action::Read, "", nullptr, "", nullptr, nullptr, chip::Outcome::NoCommand,
       chip::Step::Read, 0},
      {"no {file}", chip::Action::Program, "", "fakeprog.sh -p {device}", nullptr, nullptr, nullptr,
       chip::Outcome::BadCommand, chip::Step::Write, 0},
      {"unclosed quote", chip::Action::Verify, "", nullptr, "fakeprog.sh 'x {file}", nullptr, nullptr,
       chip::Outcome::BadCommand, chip::Step::Read, 0},
      {"helpers in other sessions and deaf to SIGTERM, time-out", chip::Action::Program, "escape", nullptr, nullptr,
       nullptr, nullptr, chip::Outcome::TimedOut, chip::Step::Write, 0},
      {"helpers left behind by a good run", chip::Action::Program, "escape-exit", nullptr, nullptr, nullptr, nullptr,
       chip::Outcome::Done, chip::Step::Read, 0},
      {"folders made in the temporary folder, the file a folder", chip::Action::Verify, "folders", nullptr, nullptr,
       nullptr, nullptr, chip::Outcome::NoReadBack, chip::Step::Read, 0},
  };
  env["VELK_PROG_TIMEOUT"] = "1";
  const std::string before = chip::ImageBytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    env["VELK_PROG_WRITE"] = c.write ? c.write : "fakeprog.sh -p {device} -w {file}";
    env["VELK_PROG_READ"] = c.read ? c.read : "fakeprog.sh -p {device} -r {file}";
    env["VELK_PROG_BLANK"] = c.blank ? c.blank : "";
    env["VELK_PROG_DEVICE"] = c.device ? c.device : "";
    fault(c.fault);
    std::filesystem::remove(dir / "log.pids");
    const chip::Report r = chip::Run(c.action, {});
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.step, c.step);
    if (c.outcome == chip::Outcome::ExitStatus || c.outcome == chip::Outcome::NotStarted) {
      EXPECT_EQ(r.status, c.status);
    }
    EXPECT_EQ(chip::ImageBytes(), before);
    EXPECT_TRUE(prom::state().Saved);
    expectNothingLeft();
  }
}

TEST_F(ChipRun, CancelEndsTheWholeGroupAtOnce) {
  for (const char* f : {"hang", "escape"}) {
    SCOPED_TRACE(f);
    fault(f);
    std::filesystem::remove(dir / "log.pids");
    const chip::Report r = chip::Run(chip::Action::Verify, [](chip::Step, int64_t ms) { return ms >= 200; });
    EXPECT_EQ(r.outcome, chip::Outcome::Cancelled);
    EXPECT_LT(r.elapsedMs, 2500);
    ASSERT_FALSE(read("log.pids").empty());
    expectNothingLeft();
  }
}

TEST_F(ChipRun, NamesWithShellSignsReachTheCommandAsOneArgumentAndRunNothing) {
  const std::string mark = (dir / "pwned").string();
  const std::string device = "27C64; touch " + mark + " $(touch " + mark + ") 'q\" x";
  platform::state().env["VELK_PROG_DEVICE"] = device;
  const chip::Report r = chip::Run(chip::Action::Program, {});
  EXPECT_EQ(r.outcome, chip::Outcome::ExitStatus);  // the simulated programmer knows no such device
  EXPECT_EQ(read("log"), "-p\n" + device + "\n-w\n" + read("log").substr(device.size() + 7));
  EXPECT_FALSE(std::filesystem::exists(mark));
  // The file placeholder was one argument: the private file's whole name.
  const std::string log = read("log");
  EXPECT_NE(log.find("/image.bin\n"), std::string::npos);
  expectNothingLeft();
}

}  // namespace
