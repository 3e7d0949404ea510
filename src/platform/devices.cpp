#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files.h"
#include "platform/files_detail.h"
#include "platform/host.h"

// Output devices: NUL, the printer and serial ports, and printer commands fed through a pipe.
namespace platform {

namespace detail {

IoCode WaitChild(pid_t pid) {
  int status = 0;
  // A printer command that does not end must not hold the program when it is asked to stop.
  for (;;) {
    pid_t got = waitpid(pid, &status, StopSignal() ? WNOHANG : 0);
    if (got == pid) break;
    if (got == 0 || errno != EINTR || StopSignal()) return kDeviceWriteFault;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kIoOk : kDeviceWriteFault;
}

int SpawnInGroup(const char* path, char* const argv[], const posix_spawn_file_actions_t* fa,
                 std::initializer_list<int> defaults, bool search, pid_t& pid) {
  posix_spawnattr_t at;
  posix_spawnattr_init(&at);
  sigset_t def;
  sigemptyset(&def);
  for (int sig : defaults) sigaddset(&def, sig);
  posix_spawnattr_setsigdefault(&at, &def);
  posix_spawnattr_setpgroup(&at, 0);
  posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  const int err = search ? posix_spawnp(&pid, path, fa, &at, argv, environ)
                         : posix_spawn(&pid, path, fa, &at, argv, environ);
  posix_spawnattr_destroy(&at);
  return err;
}

}  // namespace detail

using namespace detail;

namespace {

IoCode SpawnPipe(const std::string& command, OpenRecord& rec) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return ErrnoToIoCode(errno, IoOp::Open);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[0], 0);
  // The command's own output would land on the program's screen.
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  std::string sh = "sh", dashC = "-c", cmd = command;
  char* argv[] = {sh.data(), dashC.data(), cmd.data(), nullptr};
  pid_t pid = -1;
  // Its own group: ending the command also ends every process of its pipeline.
  const int err = SpawnInGroup("/bin/sh", argv, &fa, {SIGPIPE, SIGXFSZ}, false, pid);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[0]);
  if (err != 0) {
    close(fds[1]);
    return kDriveNotReady;
  }
  // A command that stops reading must give a write error, not end the program (the terminal
  // host ignores SIGPIPE already; a program without it still must not die here).
  signal(SIGPIPE, SIG_IGN);
  rec.fd = fds[1];
  rec.pid = pid;
  return kIoOk;
}

}  // namespace

std::optional<std::string> DeviceTarget(std::string_view name) {
  static const struct {
    const char* name;
    const char* fallback;
  } devices[] = {{"LPT1", "|lp"}, {"LPT2", nullptr},         {"LPT3", nullptr},
                 {"COM1", "/dev/ttyS0"}, {"COM2", "/dev/ttyS1"}};
  std::string n = DosUpper(Trim(name));
  if (!n.empty() && n.back() == ':') n.pop_back();
  for (const auto& d : devices) {
    if (n != d.name) continue;
    if (auto v = GetEnv("VELK_" + n)) {
      if (v->empty()) return std::nullopt;
      return *v;
    }
    if (d.fallback) return std::string(d.fallback);
    return std::nullopt;
  }
  return std::nullopt;
}

IoCode OpenDevice(File& f, std::string_view name) {
  f = {};
  std::string n = DosUpper(Trim(name));
  if (!n.empty() && n.back() == ':') n.pop_back();
  OpenRecord rec;
  rec.output = true;
  if (n == "NUL") {
    rec.kind = OpenRecord::kNul;
    return Register(f, std::move(rec));
  }
  static const char* const known[] = {"LPT1", "LPT2", "LPT3", "COM1", "COM2"};
  if (std::find(std::begin(known), std::end(known), n) == std::end(known))
    return kUnknownUnit;
  auto target = DeviceTarget(n);
  if (!target) return kDriveNotReady;
  if ((*target)[0] == '|') {
    std::string cmd(Trim(std::string_view(*target).substr(1)));
    if (cmd.empty()) return kDriveNotReady;
    rec.kind = OpenRecord::kPipe;
    if (const IoCode c = SpawnPipe(cmd, rec); c != kIoOk) return c;
    return Register(f, std::move(rec));
  }
  // A device node is never created; any other path is a file written from the start.
  bool node = target->rfind("/dev/", 0) == 0;
  int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (node ? 0 : O_CREAT | O_TRUNC);
  int fd = open(target->c_str(), flags, 0666);
  if (fd < 0) return node && errno == ENOENT ? kDriveNotReady : OpenCode(errno, *target);
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return kAccessDenied;
  }
  ClearNonblock(fd);
  rec.kind = OpenRecord::kDevice;
  rec.fd = fd;
  return Register(f, std::move(rec));
}

}  // namespace platform
