#include "platform/host.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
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

bool KeyAvailable() { return state().host && host().keyAvailable(); }
std::optional<Key> PeekKey() { return state().host ? host().peekKey() : std::nullopt; }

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

namespace {
void OnSignal(int sig) { RequestStop(sig); }
}  // namespace

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a pending read or write returns so the flag is seen
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM})
    sigaction(sig, &sa, nullptr);
  // A printer command that stops reading, or a file size limit, must fail the write instead.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

void SetStopHook(void (*hook)(int sig)) { state().stopHook = hook; }

void RunStopHook(int sig) {
  if (auto* hook = state().stopHook) {
    state().stopHook = nullptr;
    hook(sig);
  }
}

void KeepStandardStreamsOpen() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int dev = open(fd == 1 ? "/dev/full" : "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (dev == -1 && fd == 1) dev = open("/dev/null", O_WRONLY);
    // The lowest free descriptor is fd itself; any other is moved there.
    if (dev != -1 && dev != fd) {
      dup2(dev, fd);
      close(dev);
    }
  }
}

StartProblems TakeProcessContext(const std::vector<std::string>& args, char** envp) {
  StartProblems out;
  State& s = state();
  s.env.clear();
  s.args.clear();
  std::vector<std::string> homeless;
  auto unfit = [&](const std::string& what) {
    if (out.error.empty()) out.error = what + ": the name holds characters that code page 437 cannot hold";
  };
  for (char** e = envp; e && *e; ++e) {
    // Only these are ever asked for: the rest of a large environment is not copied at each start.
    if (std::strncmp(*e, "VELK", 4) != 0 && std::strncmp(*e, "SOURCE_DATE_EPOCH=", 18) != 0 &&
        std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0)
      continue;
    const char* eq = std::strchr(*e, '=');
    if (!eq) continue;
    std::string name(*e, static_cast<std::size_t>(eq - *e)), value(eq + 1);
    if (name == "HOME" || name == "XDG_CONFIG_HOME") {
      // They matter only while VELK names no setup folder; then one without a code page 437
      // form leaves the settings in the current folder, as VELK="" did before.
      auto cp = HostToCp437(value);
      if (!cp) {
        homeless.push_back(name + "=" + value);
        continue;
      }
      value = *cp;
    } else if (NamesFolder(name)) {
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
    s.env.insert_or_assign(std::move(name), std::move(value));
  }
  if (!homeless.empty()) {
    s.env.erase("HOME");
    s.env.erase("XDG_CONFIG_HOME");
    if (GetEnv("VELK").value_or("").empty())
      out.warnings.push_back(homeless.front() +
                             ": the name holds characters that code page 437 cannot hold; the settings are "
                             "kept in the current folder (VELK names another)");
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

}  // namespace platform
