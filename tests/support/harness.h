// Test fixture: every module reset, the headless host installed, keys scripted by name.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "terminal/headless.h"
#include "support/reset.h"

namespace testing_support {


// Key by name: "Enter", "Esc", "Tab", "BSpace", "Up", "Down", "Left", "Right", "PgUp", "PgDn",
// "Home", "End", "Ins", "Del", "F1".."F10", "AltX", "CtrlT", "CtrlY", "CtrlZ"; any other text is one
// UTF-8 character.
platform::Key K(std::string_view name);

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Queue keys: names as for K(), separated by blanks; text("…") queues literal characters.
  void keys(std::string_view names);
  void text(std::string_view utf8);
  void pause(int ms) { host.pause(ms); }

  // Runs fn; returns true when the host ended the run (the fatal error report's stop; exit code
  // in stopCode). A program that is left returns from RunProgram instead.
  // Fails the test when the key script ran out.
  bool run(const std::function<void()>& fn);

  // The screen as drawn now (not only as last flushed).
  std::string row(int y) const;         // UTF-8, 80 columns
  std::string dump(bool attrs = false) const;
  uint8_t attr(int x, int y) const;
  // True when some flushed screen (or the screen now) showed the UTF-8 text.
  bool seen(std::string_view utf8) const;
  // Compares the screen (text and attributes) with tests/golden/<name>.txt;
  // R40_UPDATE_GOLDEN=1 rewrites the file instead.
  void expectGolden(const std::string& name);

  terminal::HeadlessHost host;
  int stopCode = -1;
};

}  // namespace testing_support
