#include "support/harness.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "terminal/screen.h"
#include "platform/text.h"

namespace testing_support {

platform::Key K(std::string_view n) {
  static const struct {
    const char* name;
    platform::Key key;
  } named[] = {
      {"Enter", {13, 0x1C}}, {"Esc", {27, 0x01}},    {"Tab", {9, 0x0F}},    {"BSpace", {8, 0x0E}},
      {"Up", {0, 0x48}},     {"Down", {0, 0x50}},    {"Left", {0, 0x4B}},   {"Right", {0, 0x4D}},
      {"PgUp", {0, 0x49}},   {"PgDn", {0, 0x51}},    {"Home", {0, 0x47}},   {"End", {0, 0x4F}},
      {"Ins", {0, 0x52}},    {"Del", {0, 0x53}},     {"F1", {0, 0x3B}},     {"F2", {0, 0x3C}},
      {"F3", {0, 0x3D}},     {"F4", {0, 0x3E}},      {"F5", {0, 0x3F}},     {"F6", {0, 0x40}},
      {"F7", {0, 0x41}},     {"F8", {0, 0x42}},      {"F9", {0, 0x43}},     {"F10", {0, 0x44}},
      {"AltX", {0, 0x2D}},   {"CtrlT", {20, 0x14}},    {"CtrlY", {25, 0x15}},  {"CtrlZ", {26, 0x2C}},
  };
  for (const auto& e : named)
    if (n == e.name) return e.key;
  std::string b = platform::Utf8ToCp437(n);
  EXPECT_EQ(b.size(), 1u) << "unknown key name " << n;
  return {static_cast<uint8_t>(b.empty() ? '?' : b[0]), 0};
}

void ScreenTest::SetUp() {
  platform::SetHost(&host);
  host.recordFrames(true);
  ResetAll();
}

void ScreenTest::TearDown() { platform::SetHost(nullptr); }

void ScreenTest::keys(std::string_view names) {
  std::istringstream in{std::string(names)};
  std::string w;
  while (in >> w) host.push(K(w));
}

void ScreenTest::text(std::string_view utf8) {
  for (char c : platform::Utf8ToCp437(utf8)) host.push({static_cast<uint8_t>(c), 0});
}

bool ScreenTest::run(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const terminal::HarnessStop& s) {
    if (s.scriptExhausted) {
      ADD_FAILURE() << "key script ran out; screen:\n" << dump();
      return false;
    }
    stopCode = s.code;
    return true;
  }
  return false;
}

std::string ScreenTest::row(int y) const { return terminal::RowUtf8(terminal::screen(), y); }
std::string ScreenTest::dump(bool attrs) const { return terminal::Dump(terminal::screen(), attrs); }
uint8_t ScreenTest::attr(int x, int y) const { return terminal::AttrAt(x, y); }

bool ScreenTest::seen(std::string_view utf8) const {
  if (dump().find(utf8) != std::string::npos) return true;
  for (const auto& f : host.frames())
    if (f.find(utf8) != std::string::npos) return true;
  return false;
}

void ScreenTest::expectGolden(const std::string& name) {
  std::string path = std::string(R40_GOLDEN_DIR) + "/" + name + ".txt";
  std::string actual = dump(true);
  if (const char* u = std::getenv("R40_UPDATE_GOLDEN"); u && *u == '1') {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "missing golden file " << path << " (make it with R40_UPDATE_GOLDEN=1)";
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), actual) << "screen differs from " << path;
}

}  // namespace testing_support
