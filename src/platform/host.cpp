#include "platform/host.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform {

State& state() {
  static State s;
  return s;
}

Host& host() { return *state().host; }
void SetHost(Host* h) { state().host = h; }

void Flush() { host().flush(state().screen); }

std::optional<Key> ReadKey(int timeoutMs) {
  Flush();
  return host().readKey(timeoutMs);
}

bool KeyAvailable() { return host().keyAvailable(); }

void Delay(int ms) {
  Flush();
  host().delay(ms);
}

void Terminate(int code) {
  host().terminate(code);
  std::abort();  // a host that returns from terminate is a bug
}

std::optional<std::string> GetEnv(const std::string& name) {
  auto it = state().env.find(name);
  if (it == state().env.end()) return std::nullopt;
  return it->second;
}

void LoadProcessEnvironment(char** envp) {
  for (char** e = envp; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq) state().env[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
  }
}

Date Today() {
  if (state().fixedDate) return *state().fixedDate;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  if (auto sde = GetEnv("SOURCE_DATE_EPOCH")) {
    char* end = nullptr;
    long long v = std::strtoll(sde->c_str(), &end, 10);
    if (end && *end == '\0' && !sde->empty()) {
      t = static_cast<std::time_t>(v);
      gmtime_r(&t, &tm);
      return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    }
  }
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// ---- headless host ----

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

std::optional<Key> HeadlessHost::readKey(int timeoutMs) {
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
  Key k = std::get<Key>(script_.front());
  script_.pop_front();
  return k;
}

bool HeadlessHost::keyAvailable() {
  return !script_.empty() && std::holds_alternative<Key>(script_.front());
}

void HeadlessHost::delay(int ms) { passTime(ms); }

void HeadlessHost::terminate(int code) { throw HarnessStop{code, false}; }

}  // namespace platform
