// The test host: keys come from a script, time is virtual, the screen is kept.
#pragma once
#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/host.h"
#include "terminal/screen.h"

namespace terminal {

// Thrown only by the headless host: the scripted run has ended (the host's stop or no more keys).
struct HarnessStop {
  int code;
  bool scriptExhausted;
};

class HeadlessHost : public platform::Host {
 public:
  struct Pause {
    int ms;
  };
  using Step = std::variant<platform::Key, Pause>;

  void push(platform::Key k) { script_.push_back(k); }
  void pause(int ms) { script_.push_back(Pause{ms}); }
  std::size_t pending() const { return script_.size(); }

  void flush(const Screen& s) override;
  std::optional<platform::Key> readKey(int timeoutMs) override;
  bool keyAvailable() override;
  std::optional<platform::Key> peekKey() override;
  void delay(int ms) override;
  int64_t nowMs() override { return now_; }
  [[noreturn]] void terminate(int code) override;

  const Screen& shown() const { return shown_; }
  // Every flushed screen as text, so a test can see a window that has gone again.
  void recordFrames(bool on) { record_ = on; }
  const std::vector<std::string>& frames() const { return frames_; }
  int flushes() const { return flushes_; }
  int smallFontRows() override { return smallRows_; }
  void setSmallFontRows(int r) { smallRows_ = r; }

 private:
  void passTime(int ms);
  std::deque<Step> script_;
  Screen shown_;
  int64_t now_ = 0;
  int flushes_ = 0;
  int smallRows_ = kRows;
  bool record_ = false;
  std::vector<std::string> frames_;
};

}  // namespace terminal
