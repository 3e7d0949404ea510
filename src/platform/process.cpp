#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/files_detail.h"
#include "platform/host.h"

// Programs run under a supervisor: a copy of this process forked at the first run, which asks
// for a signal when its parent dies, is the subreaper of all the programs start, and ends a
// program's group and every process below it when the program ends, is stopped, or the parent
// dies. So nothing a program started (a shell's children, a helper that called setsid, one that
// ignores SIGTERM) outlives its run, even when this process is killed with SIGKILL.
namespace platform {

namespace {

using detail::NowMs;
using detail::SpawnInGroup;

// What a stop by a signal must clean up: the run going on now and the folders alive now.
struct Running {
  pid_t group = 0;       // the program running, leader of its group
  uint32_t run = 0;      // its run's number
  uint32_t runs = 0;     // runs sent so far
  pid_t supervisor = 0;
  int socket = -1;       // this process's end of the socket pair to the supervisor
  std::vector<std::string> folders;
  std::vector<int> locks;  // each folder's lock, held while this process runs
};
Running& running() {
  static Running r;
  return r;
}

// ---- folders ----

constexpr std::string_view kFolderPrefix = "r40-";

std::string TempRoot() {
  const char* t = std::getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}

// Every entry below the folder open as dfd goes. A folder that cannot be listed or changed is
// given rwx first (it is this user's); links are removed, never followed.
void EmptyFolder(int dfd, int depth) {
  for (bool removed = true; removed;) {
    removed = false;
    const int listFd = dup(dfd);
    if (listFd < 0) return;
    DIR* d = fdopendir(listFd);
    if (!d) {
      close(listFd);
      return;
    }
    while (dirent* e = readdir(d)) {
      const char* n = e->d_name;
      if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
      if (unlinkat(dfd, n, 0) == 0) {
        removed = true;
        continue;
      }
      if (errno != EISDIR && errno != EPERM) continue;
      if (depth >= 64) continue;  // deeper than any programmer makes: left to the next run
      // A folder its owner cannot search is opened to it first; one gone meanwhile is passed.
      if (fchmodat(dfd, n, 0700, 0) != 0 && errno == ENOENT) continue;
      const int sub = openat(dfd, n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) continue;
      EmptyFolder(sub, depth + 1);
      close(sub);
      if (unlinkat(dfd, n, AT_REMOVEDIR) == 0) removed = true;
    }
    closedir(d);
  }
}

void RemoveFolder(const std::string& path) {
  chmod(path.c_str(), 0700);
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    EmptyFolder(fd, 0);
    close(fd);
  }
  rmdir(path.c_str());
}

// A name mkdtemp makes from the prefix: six characters of [A-Za-z0-9] after it.
bool IsFolderName(std::string_view n) {
  if (n.size() != kFolderPrefix.size() + 6 || n.substr(0, kFolderPrefix.size()) != kFolderPrefix) return false;
  for (char c : n.substr(kFolderPrefix.size()))
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// ---- the supervisor ----
//
// One supervisor serves every program this process runs: it is forked at the first run and
// lives until this process ends, so a run costs a message, not a copy of this process. The two
// talk over a socket pair: this process sends a run (its number, the arguments, the folders to
// remove should this process die, and the write end of the output pipe) or a stop; the
// supervisor answers started, not started or ended, with the run's number.

enum MessageKind : uint32_t { kRun = 1, kStop, kStarted, kNotStarted, kEnded };
struct Header {
  uint32_t kind = 0;
  uint32_t run = 0;
  int32_t value = 0;  // kStarted: the program's pid; kNotStarted: errno; kEnded: the wait status
};
// A run's message: the header, then NUL-ended strings in three runs, each ended by an empty
// one: the arguments, the folders, the environment (this process's as it is now, which the
// supervisor's copy from its fork may no longer be).
constexpr std::size_t kMaxMessage = 256 * 1024;

volatile sig_atomic_t gTermed = 0;
void OnTerm(int) { gTermed = 1; }

bool Send(int sock, Header h, std::string_view body = {}, int fd = -1) {
  std::string buf(reinterpret_cast<const char*>(&h), sizeof h);
  buf.append(body);
  iovec iov{buf.data(), buf.size()};
  msghdr m{};
  m.msg_iov = &iov;
  m.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (fd >= 0) {
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
  }
  for (;;) {
    const ssize_t n = sendmsg(sock, &m, MSG_NOSIGNAL);
    if (n == static_cast<ssize_t>(buf.size())) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

// One message; false at the end of the socket or on an error. A descriptor sent with it lands
// in fd (else -1).
bool Receive(int sock, Header& h, std::string& body, int& fd) {
  fd = -1;
  std::string buf(kMaxMessage, '\0');
  iovec iov{buf.data(), buf.size()};
  msghdr m{};
  m.msg_iov = &iov;
  m.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  m.msg_control = control;
  m.msg_controllen = sizeof control;
  ssize_t n;
  while ((n = recvmsg(sock, &m, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  for (cmsghdr* c = CMSG_FIRSTHDR(&m); n > 0 && c; c = CMSG_NXTHDR(&m, c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
  if (n < static_cast<ssize_t>(sizeof h)) {
    if (fd >= 0) close(fd), fd = -1;
    return false;
  }
  std::memcpy(&h, buf.data(), sizeof h);
  body.assign(buf, sizeof h, static_cast<std::size_t>(n) - sizeof h);
  return true;
}

struct Proc {
  pid_t pid, ppid;
  bool zombie;
};

// The processes below root, from /proc: children, their children, and so on.
std::vector<Proc> Below(pid_t root) {
  std::vector<Proc> all;
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
      if (pid <= 0) continue;
      char path[64], buf[512];
      std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
      const int fd = open(path, O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      const ssize_t n = read(fd, buf, sizeof buf - 1);
      close(fd);
      if (n <= 0) continue;
      buf[n] = 0;
      // "pid (name) S ppid ...": the name may hold anything, so the fields follow its last ')'.
      const char* close = std::strrchr(buf, ')');
      if (!close) continue;
      char st = 0;
      int ppid = 0;
      if (std::sscanf(close + 1, " %c %d", &st, &ppid) != 2) continue;
      all.push_back({pid, static_cast<pid_t>(ppid), st == 'Z' || st == 'X'});
    }
    closedir(d);
  }
  std::vector<Proc> below;
  std::vector<pid_t> parents{root};
  while (!parents.empty()) {
    const pid_t p = parents.back();
    parents.pop_back();
    for (const Proc& q : all)
      if (q.ppid == p) {
        below.push_back(q);
        parents.push_back(q.pid);
      }
  }
  return below;
}

// The supervisor's own children that have ended are reaped; the program's wait status is kept.
void Reap(pid_t program, int& status, bool& reaped) {
  for (;;) {
    int st = 0;
    const pid_t got = waitpid(-1, &st, WNOHANG);
    if (got <= 0) return;
    if (got == program) status = st, reaped = true;
  }
}

// The signal to the program's group and to every process below the supervisor.
void SignalAll(pid_t program, int sig) {
  kill(-program, sig);
  for (const Proc& p : Below(getpid()))
    if (!p.zombie) kill(p.pid, sig);
}

// Whether anything is left below the supervisor. Every process below it that still runs has its
// topmost living ancestor below the supervisor as a child of the supervisor (the subreaper), so
// no children means nothing below, and this costs no look at /proc.
bool AnyBelow(pid_t program, int& status, bool& reaped) {
  Reap(program, status, reaped);
  siginfo_t info{};
  return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// Everything below the supervisor ended: SIGTERM and up to graceMs to go, then SIGKILL until
// nothing is left (what a killed process started comes up to the supervisor, its subreaper).
// The group goes first; /proc is searched only for what outlives it.
void EndAll(pid_t program, int graceMs, int& status, bool& reaped) {
  if (graceMs > 0) {
    SignalAll(program, SIGTERM);
    for (const int64_t end = NowMs() + graceMs; NowMs() < end && AnyBelow(program, status, reaped);) usleep(5000);
  }
  kill(-program, SIGKILL);
  const int64_t start = NowMs();
  for (int round = 0; NowMs() - start < 2000 && AnyBelow(program, status, reaped); ++round) {
    // A moment for the group to die before its survivors are looked for.
    if (round >= 5) SignalAll(program, SIGKILL);
    usleep(1000);
  }
  if (!reaped && waitpid(program, &status, 0) == program) reaped = true;
}

// The NUL-ended strings of a message body from at, up to an empty one or the end.
std::vector<std::string> Strings(const std::string& body, std::size_t& at) {
  std::vector<std::string> out;
  while (at < body.size()) {
    const std::size_t end = body.find('\0', at);
    if (end == std::string::npos || end == at) {
      at = end == std::string::npos ? body.size() : end + 1;
      break;
    }
    out.push_back(body.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// The supervisor's life, in the forked copy: runs what it is sent, one program at a time,
// watches it and this process's parent, and ends all of it. Never returns.
[[noreturn]] void Supervise(int sock, pid_t parent) {
  // Out of the terminal's process group: its signals are the parent's to act on.
  setpgid(0, 0);
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  struct sigaction term {};
  term.sa_handler = OnTerm;
  sigemptyset(&term.sa_mask);
  sigaction(SIGTERM, &term, nullptr);
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM}) signal(sig, SIG_IGN);
  signal(SIGCHLD, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGTERM);

  std::vector<std::string> folders;  // of the last run: removed when the parent dies
  std::vector<std::string> env;      // of the last run, which environ points into
  std::vector<char*> envp;
  pid_t program = 0;                 // the program running, 0 when none
  uint32_t run = 0;
  int ended = -1;                    // a process descriptor of the program, where there is one
  int status = 0;
  bool reaped = false;
  auto finish = [&](int graceMs) {
    EndAll(program, graceMs, status, reaped);
    Send(sock, {kEnded, run, status});
    if (ended >= 0) close(ended);
    program = 0, ended = -1;
  };
  for (;;) {
    // The parent may have gone before the death signal was asked for, or at any moment since.
    if (getppid() != parent || gTermed) {
      if (program > 0) EndAll(program, 500, status, reaped);
      // No one is left to remove the folders handed to the programs.
      for (const std::string& f : folders) RemoveFolder(f);
      _exit(0);
    }
    pollfd p[2] = {{sock, POLLIN, 0}, {ended, POLLIN, 0}};
    if (::poll(p, ended >= 0 ? 2 : 1, 50) > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      Header h;
      std::string body;
      int fd = -1;
      if (!Receive(sock, h, body, fd)) {
        gTermed = 1;  // the parent's end of the socket is gone: as its death
        continue;
      }
      if (h.kind == kRun && program == 0) {
        std::size_t at = 0;
        std::vector<std::string> args = Strings(body, at);
        folders = Strings(body, at);
        env = Strings(body, at);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        envp.clear();
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        int err = EINVAL;
        pid_t pid = -1;
        if (!args.empty() && fd >= 0) {
          posix_spawn_file_actions_t fa;
          posix_spawn_file_actions_init(&fa);
          posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
          posix_spawn_file_actions_adddup2(&fa, fd, 1);
          posix_spawn_file_actions_adddup2(&fa, fd, 2);
          // The program is looked up on the PATH it is given, as the parent would look it up.
          environ = envp.data();
          err = SpawnInGroup(argv[0], argv.data(), &fa,
                             {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGUSR1, SIGUSR2, SIGALRM}, true, pid);
          posix_spawn_file_actions_destroy(&fa);
        }
        if (fd >= 0) close(fd);
        if (err != 0) {
          Send(sock, {kNotStarted, h.run, err});
        } else {
          program = pid, run = h.run, status = 0, reaped = false;
#ifdef SYS_pidfd_open
          // The program's end wakes the wait at once where the kernel gives a process descriptor.
          ended = static_cast<int>(syscall(SYS_pidfd_open, program, 0));
#endif
          Send(sock, {kStarted, run, program});
        }
      } else if (h.kind == kRun) {
        if (fd >= 0) close(fd);
        Send(sock, {kNotStarted, h.run, EBUSY});
      } else if (h.kind == kStop && program > 0 && h.run == run) {
        // Asked to stop: the program gets a second to end, as a printer command does.
        finish(1000);
      } else if (fd >= 0) {
        close(fd);
      }
    }
    if (program > 0) {
      siginfo_t info{};
      // WNOWAIT: the leader stays a zombie, so its group's number cannot be reused before the
      // group is killed. Helpers the program left behind go with it.
      if (waitid(P_PID, static_cast<id_t>(program), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == program)
        finish(0);
    }
    // Orphans that came up to the supervisor and ended.
    for (;;) {
      siginfo_t other{};
      if (waitid(P_ALL, 0, &other, WEXITED | WNOHANG | WNOWAIT) != 0 || other.si_pid == 0 || other.si_pid == program)
        break;
      waitpid(other.si_pid, nullptr, 0);
    }
  }
}

// Every descriptor but the standard ones and keep is closed.
void CloseAllBut(int keep) {
  std::vector<int> open;
  if (DIR* d = opendir("/proc/self/fd")) {
    const int own = dirfd(d);
    while (dirent* e = readdir(d)) {
      const int fd = std::atoi(e->d_name);
      if (e->d_name[0] >= '0' && e->d_name[0] <= '9' && fd != own) open.push_back(fd);
    }
    closedir(d);
  } else {
    for (int fd = 3; fd < 1024; ++fd) open.push_back(fd);
  }
  for (int fd : open)
    if (fd > 2 && fd != keep) close(fd);
}

// The supervisor, forked at the first need; -1 when it cannot be had.
int Supervisor() {
  Running& r = running();
  if (r.socket >= 0) return r.socket;
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return -1;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    CloseAllBut(pair[1]);
    // The terminal stays the parent's.
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0), dup2(null, 1), dup2(null, 2);
      if (null > 2) close(null);
    }
    Supervise(pair[1], parent);
  }
  close(pair[1]);
  if (pid < 0) {
    close(pair[0]);
    return -1;
  }
  r.supervisor = pid;
  r.socket = pair[0];
  return r.socket;
}

// The supervisor is let go: its end of the socket sees the end, and it ends what is left.
void DropSupervisor() {
  Running& r = running();
  if (r.socket >= 0) close(r.socket);
  r.socket = -1;
  if (r.supervisor > 0) {
    while (waitpid(r.supervisor, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  r.supervisor = 0;
}

// The next message of the run; false when the supervisor has gone.
bool AwaitReply(int sock, uint32_t run, Header& h, int timeoutMs) {
  for (;;) {
    pollfd p{sock, POLLIN, 0};
    const int got = ::poll(&p, 1, timeoutMs);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    std::string body;
    int fd = -1;
    if (!Receive(sock, h, body, fd)) return false;
    if (fd >= 0) close(fd);
    if (h.run == run) return true;  // replies to an earlier run that was let go are passed over
  }
}

// What the pipe holds now, its end kept; true at the end of the pipe.
bool ReadSome(int fd, RunResult& r, const RunLimits& limits, std::size_t& total) {
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    total += static_cast<std::size_t>(n);
    r.output.append(buf, static_cast<std::size_t>(n));
    if (r.output.size() > limits.keepOutput) r.output.erase(0, r.output.size() - limits.keepOutput);
    if (total > limits.maxOutput) return false;
  }
}

}  // namespace

RunResult RunProgram(const std::vector<std::string>& argv, const RunLimits& limits, const RunPoll& poll) {
  if (auto* fake = state().runProgram) return fake(argv, limits, poll);
  RunResult r;
  if (argv.empty() || argv[0].empty()) {
    r.status = ENOENT;
    return r;
  }
  Running& rr = running();
  const int sock = Supervisor();
  int out[2];
  if (sock < 0 || pipe2(out, O_CLOEXEC) != 0) {
    r.status = errno ? errno : ECHILD;
    return r;
  }
  std::string body;
  for (const std::string& a : argv) body.append(a).push_back('\0');
  body.push_back('\0');
  for (const std::string& f : rr.folders) body.append(f).push_back('\0');
  body.push_back('\0');
  for (char** e = environ; e && *e; ++e) body.append(*e).push_back('\0');
  const uint32_t run = ++rr.runs;
  Header h;
  const bool sent = Send(sock, {kRun, run, 0}, body, out[1]);
  close(out[1]);
  if (!sent || !AwaitReply(sock, run, h, 10000) || h.kind != kStarted) {
    r.status = sent && h.kind == kNotStarted ? h.value : ECHILD;
    if (h.kind != kNotStarted) DropSupervisor();  // it did not answer as it should: a new one next time
    close(out[0]);
    return r;
  }
  const pid_t pid = h.value;
  rr.group = pid;
  rr.run = run;
  fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);
  const int64_t start = NowMs();
  std::size_t total = 0;
  RunEnd stop = RunEnd::Exited;
  bool stopped = false, gone = false;
  int64_t stoppedAt = 0;
  int status = 0;
  for (;;) {
    pollfd p[2] = {{out[0], POLLIN, 0}, {sock, POLLIN, 0}};
    ::poll(p, 2, 100);
    if (p[0].revents & (POLLIN | POLLHUP)) (void)ReadSome(out[0], r, limits, total);
    if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      std::string ignored;
      int fd = -1;
      if (!Receive(sock, h, ignored, fd)) {
        // A supervisor that went without a word counts as killed, and its group with it.
        kill(-pid, SIGKILL);
        status = SIGKILL;
        gone = true;
        break;
      }
      if (fd >= 0) close(fd);
      if (h.run == run && h.kind == kEnded) {
        status = h.value;
        break;
      }
    }
    r.elapsedMs = NowMs() - start;
    if (stopped) {
      // A supervisor that does not report: it and the group go at once.
      if (NowMs() - stoppedAt > 4000) {
        kill(-pid, SIGKILL);
        if (rr.supervisor > 0) kill(rr.supervisor, SIGKILL);
      }
      continue;
    }
    if (total > limits.maxOutput) stop = RunEnd::OutputFlood, stopped = true;
    else if (StopSignal() || (poll && poll(r.elapsedMs))) stop = RunEnd::Cancelled, stopped = true;
    else if (r.elapsedMs >= limits.timeoutMs) stop = RunEnd::TimedOut, stopped = true;
    if (stopped) {
      stoppedAt = NowMs();
      Send(sock, {kStop, run, 0});
    }
  }
  if (gone) DropSupervisor();
  rr.group = 0;
  rr.run = 0;
  // What the program wrote just before it ended is still in the pipe; all who held it are gone,
  // but one that could not be ended must not hold this read.
  for (const int64_t until = NowMs() + 1000; !stopped && NowMs() < until;) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, 100) > 0 && ReadSome(out[0], r, limits, total)) break;
  }
  close(out[0]);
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
  const std::string root = TempRoot();
  // The lock says the folder is in use. A start that finds it unheld removes it, so a folder
  // that another start locked between its making and its lock is given up for a new one.
  for (int attempt = 0; attempt < 5 && path_.empty(); ++attempt) {
    std::string tmpl = root + "/" + std::string(kFolderPrefix) + "XXXXXX";
    if (!mkdtemp(tmpl.data())) return;
    const int fd = open(tmpl.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;  // removed already
    // A file system without locks keeps the folder unlocked: only the supervisor removes it then.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      close(fd);
      continue;
    }
    path_ = tmpl;
    lock_ = fd;
    running().folders.push_back(path_);
    running().locks.push_back(lock_);
  }
}

PrivateFolder::~PrivateFolder() {
  if (path_.empty()) return;
  RemoveFolder(path_);
  auto& f = running().folders;
  f.erase(std::remove(f.begin(), f.end(), path_), f.end());
  auto& l = running().locks;
  l.erase(std::remove(l.begin(), l.end(), lock_), l.end());
  close(lock_);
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

StartFault WhyNotStarted(std::string_view program, int err) {
  if (err == ENOEXEC) return StartFault::NoInterpreterLine;
  if (err == EACCES || err == EPERM || err == EISDIR) return StartFault::NotExecutable;
  if (err != ENOENT && err != ENOTDIR) return StartFault::Other;
  // ENOENT also stands for a missing interpreter: is the program itself there?
  auto there = [](const std::string& path) { return access(path.c_str(), F_OK) == 0; };
  bool found = false;
  if (program.find('/') != std::string_view::npos) {
    found = there(std::string(program));
  } else if (const char* path = std::getenv("PATH")) {
    std::string_view dirs = path;
    while (!found) {
      const std::size_t colon = dirs.find(':');
      const std::string_view dir = dirs.substr(0, colon);
      found = there((dir.empty() ? std::string(".") : std::string(dir)) + "/" + std::string(program));
      if (colon == std::string_view::npos) break;
      dirs.remove_prefix(colon + 1);
    }
  }
  return found ? StartFault::InterpreterNotFound : StartFault::NotFound;
}

int RemoveStaleFolders() {
  int removed = 0;
  const std::string root = TempRoot();
  DIR* d = opendir(root.c_str());
  if (!d) return 0;
  const int rfd = dirfd(d);
  while (dirent* e = readdir(d)) {
    if (!IsFolderName(e->d_name)) continue;
    struct stat st {};
    if (fstatat(rfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
      continue;
    const int fd = openat(rfd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // Held: a running program (or its supervisor) uses it. Unheld, it stays locked here while it
    // goes, so a start that has just made it gives it up (see PrivateFolder).
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      RemoveFolder(root + "/" + e->d_name);
      ++removed;
    }
    close(fd);
  }
  closedir(d);
  return removed;
}

void AbortProcesses() {
  // The program's group goes at once; the supervisor is told to end what is left below it and
  // stays for the next run (this process is most often on its way out, which ends it too).
  Running& r = running();
  if (r.group > 0) {
    kill(-r.group, SIGKILL);
    if (r.socket >= 0) Send(r.socket, {kStop, r.run, 0});
  }
  r.group = 0;
  r.run = 0;
  for (const std::string& f : r.folders) RemoveFolder(f);
  r.folders.clear();
}

}  // namespace platform
