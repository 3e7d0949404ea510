#include "platform/host.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/text.h"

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
std::optional<Key> PeekKey() { return host().peekKey(); }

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

namespace {

volatile std::sig_atomic_t g_stop = 0;

// Variables whose values name folders, and so are names in the program.
bool NamesFolder(std::string_view name) {
  if (name == "VELK") return true;
  return name.size() == 6 && name.substr(0, 5) == "VELK_" && name[5] >= 'A' && name[5] <= 'S';
}

}  // namespace

int StopSignal() { return g_stop; }
void RequestStop(int sig) { g_stop = sig; }

void SetStopHook(void (*hook)(int sig)) { state().stopHook = hook; }

void RunStopHook(int sig) {
  if (auto* hook = state().stopHook) {
    state().stopHook = nullptr;
    hook(sig);
  }
}

StartProblems TakeProcessContext(const std::vector<std::string>& args, char** envp) {
  StartProblems out;
  State& s = state();
  s.env.clear();
  s.args.clear();
  auto unfit = [&](const std::string& what) {
    if (out.error.empty()) out.error = what + ": the name holds characters that code page 437 cannot hold";
  };
  for (char** e = envp; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (!eq) continue;
    std::string name(*e, static_cast<std::size_t>(eq - *e)), value(eq + 1);
    if (NamesFolder(name)) {
      auto cp = HostToCp437(value);
      if (!cp) {
        unfit(name + "=" + value);
        continue;
      }
      value = *cp;
    }
    if (name == "SOURCE_DATE_EPOCH" && !EpochDate(value)) {
      if (!value.empty())
        out.warnings.push_back("SOURCE_DATE_EPOCH=" + value + " is not a date; the system clock is used");
      continue;
    }
    s.env[name] = value;
  }
  for (const auto& a : args) {
    auto cp = HostToCp437(a);
    if (!cp) {
      unfit("\"" + a + "\"");
      continue;
    }
    s.args.push_back(*cp);
  }
  return out;
}

std::optional<Date> EpochDate(std::string_view value) {
  std::size_t i = value.size() > 0 && value[0] == '-' ? 1 : 0;
  // Up to 18 digits cannot overflow, and the year 9999 ends well before that.
  if (i == value.size() || value.size() - i > 18) return std::nullopt;
  long long n = 0;
  for (; i < value.size(); ++i) {
    if (value[i] < '0' || value[i] > '9') return std::nullopt;
    n = n * 10 + (value[i] - '0');
  }
  if (value[0] == '-') n = -n;
  const auto t = static_cast<std::time_t>(n);
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return std::nullopt;
  const long year = tm.tm_year + 1900L;
  if (year < 1 || year > 9999) return std::nullopt;
  return Date{static_cast<int>(year), tm.tm_mon + 1, tm.tm_mday};
}

Date Today() {
  if (state().fixedDate) return *state().fixedDate;
  if (auto sde = GetEnv("SOURCE_DATE_EPOCH"))
    if (auto d = EpochDate(*sde)) return *d;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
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

std::optional<Key> HeadlessHost::peekKey() {
  if (!keyAvailable()) return std::nullopt;
  return std::get<Key>(script_.front());
}

void HeadlessHost::delay(int ms) { passTime(ms); }

void HeadlessHost::terminate(int code) { throw HarnessStop{code, false}; }

}  // namespace platform
