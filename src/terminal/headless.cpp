#include "terminal/headless.h"

#include <algorithm>

namespace terminal {

void HeadlessHost::flush(const Screen& s) {
  shown_ = s;
  ++flushes_;
  if (record_ && (frames_.empty() || frames_.back() != Dump(s))) frames_.push_back(Dump(s));
}

void HeadlessHost::passTime(int ms) {
  now_ += ms;
  while (ms > 0 && !script_.empty() && std::holds_alternative<Pause>(script_.front())) {
    auto& p = std::get<Pause>(script_.front());
    int used = std::min(ms, p.ms);
    p.ms -= used;
    ms -= used;
    if (p.ms <= 0) script_.pop_front();
  }
}

std::optional<platform::Key> HeadlessHost::readKey(int timeoutMs) {
  // A pause at the front stands for time without keys; a blocking read waits it out.
  while (!script_.empty() && std::holds_alternative<Pause>(script_.front())) {
    int left = std::get<Pause>(script_.front()).ms;
    if (timeoutMs >= 0 && timeoutMs < left) {
      passTime(timeoutMs);
      return std::nullopt;
    }
    passTime(left);
    if (timeoutMs >= 0) timeoutMs -= left;
  }
  if (script_.empty()) {
    if (timeoutMs >= 0) {
      now_ += timeoutMs;
      return std::nullopt;
    }
    throw HarnessStop{0, true};
  }
  platform::Key k = std::get<platform::Key>(script_.front());
  script_.pop_front();
  return k;
}

bool HeadlessHost::keyAvailable() {
  return !script_.empty() && std::holds_alternative<platform::Key>(script_.front());
}

std::optional<platform::Key> HeadlessHost::peekKey() {
  if (!keyAvailable()) return std::nullopt;
  return std::get<platform::Key>(script_.front());
}

void HeadlessHost::delay(int ms) { passTime(ms); }

void HeadlessHost::terminate(int code) { throw HarnessStop{code, false}; }

}  // namespace terminal
