#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/files_detail.h"
#include "platform/host.h"

namespace platform {

namespace {

using detail::NowMs;
using detail::SpawnInGroup;

// What a stop by a signal must clean up: the group running now and the folders alive now.
struct Running {
  pid_t group = 0;
  std::vector<std::string> folders;
};
Running& running() {
  static Running r;
  return r;
}

void RemoveFolder(const std::string& path) {
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") unlink((path + "/" + n).c_str());
    }
    closedir(d);
  }
  rmdir(path.c_str());
}

bool LeaderExited(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT: the leader stays a zombie, so its group number cannot be reused before the group
  // is killed.
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
  return info.si_pid == pid;
}

}  // namespace

RunResult RunProgram(const std::vector<std::string>& argv, const RunLimits& limits, const RunPoll& poll) {
  RunResult r;
  if (argv.empty() || argv[0].empty()) {
    r.status = ENOENT;
    return r;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    r.status = errno;
    return r;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
  std::vector<std::string> args = argv;
  std::vector<char*> cargs;
  for (auto& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  pid_t pid = -1;
  const int err = SpawnInGroup(args[0].c_str(), cargs.data(), &fa, {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ},
                               true, pid);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  if (err != 0) {
    close(fds[0]);
    r.status = err;
    return r;
  }
  running().group = pid;
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  // The leader's end wakes the waits below at once where the kernel gives a process descriptor;
  // elsewhere they look again after their time.
#ifdef SYS_pidfd_open
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  const int ended = -1;
#endif
  const int64_t start = NowMs();
  std::size_t total = 0;
  bool open = true;
  RunEnd stop = RunEnd::Exited;
  bool stopped = false;
  char buf[4096];
  for (;;) {
    if (open) {
      pollfd p[2] = {{fds[0], POLLIN, 0}, {ended, POLLIN, 0}};
      ::poll(p, ended >= 0 ? 2 : 1, 100);
      for (;;) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) {
          total += static_cast<std::size_t>(n);
          r.output.append(buf, static_cast<std::size_t>(n));
          if (r.output.size() > limits.keepOutput) r.output.erase(0, r.output.size() - limits.keepOutput);
          if (total > limits.maxOutput) break;
          continue;
        }
        if (n == 0) open = false;
        break;
      }
    } else if (ended >= 0) {
      pollfd p{ended, POLLIN, 0};
      ::poll(&p, 1, 20);
    } else {
      usleep(20000);
    }
    r.elapsedMs = NowMs() - start;
    if (LeaderExited(pid)) break;
    if (total > limits.maxOutput) stop = RunEnd::OutputFlood, stopped = true;
    else if (StopSignal() || (poll && poll(r.elapsedMs))) stop = RunEnd::Cancelled, stopped = true;
    else if (r.elapsedMs >= limits.timeoutMs) stop = RunEnd::TimedOut, stopped = true;
    if (stopped) break;
  }
  // What the program wrote just before it ended is still in the pipe.
  while (open && !stopped) {
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    r.output.append(buf, static_cast<std::size_t>(n));
    if (r.output.size() > limits.keepOutput) r.output.erase(0, r.output.size() - limits.keepOutput);
  }
  // The whole group at once, as a printer command's is: SIGTERM, then SIGKILL for what stays.
  if (stopped) detail::EndCommand(pid, 0);
  // Helpers the program left behind in its group go with it.
  kill(-pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  running().group = 0;
  close(fds[0]);
  if (ended >= 0) close(ended);
  r.elapsedMs = NowMs() - start;
  if (stopped) {
    r.end = stop;
  } else if (WIFEXITED(status)) {
    r.end = RunEnd::Exited;
    r.status = WEXITSTATUS(status);
  } else {
    r.end = RunEnd::Signalled;
    r.status = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return r;
}

PrivateFolder::PrivateFolder() {
  const char* t = std::getenv("TMPDIR");
  std::string tmpl = std::string(t && *t ? t : "/tmp") + "/r40-XXXXXX";
  if (mkdtemp(tmpl.data())) {
    path_ = tmpl;
    running().folders.push_back(path_);
  }
}

PrivateFolder::~PrivateFolder() {
  if (path_.empty()) return;
  RemoveFolder(path_);
  auto& f = running().folders;
  f.erase(std::remove(f.begin(), f.end(), path_), f.end());
}

bool PrivateFolder::write(std::string_view name, std::string_view bytes) const {
  if (!ok()) return false;
  const int fd = open(file(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  return close(fd) == 0 && done == bytes.size();
}

std::optional<std::string> PrivateFolder::read(std::string_view name, std::size_t max) const {
  if (!ok()) return std::nullopt;
  const int fd = open(file(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > max) {
      out.resize(max + 1);
      break;
    }
  }
  close(fd);
  return out;
}

void AbortProcesses() {
  if (running().group > 0) kill(-running().group, SIGKILL);
  running().group = 0;
  for (const std::string& f : running().folders) RemoveFolder(f);
  running().folders.clear();
}

}  // namespace platform
