#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/prctl.h>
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

// A program runs under a supervisor: a copy of this process forked before the program starts,
// which asks for a signal when its parent dies, is the subreaper of all the program starts, and
// ends the program's group and every process below it before it exits. So nothing the program
// started (a shell's children, a helper that called setsid, one that ignores SIGTERM) outlives
// the run, whether it ends, is cancelled, times out, or this process is killed with SIGKILL.
namespace platform {

namespace {

using detail::NowMs;
using detail::SpawnInGroup;

// What a stop by a signal must clean up: the run going on now and the folders alive now.
struct Running {
  pid_t group = 0;       // the program, leader of its group
  pid_t supervisor = 0;
  int life = -1;         // this process's end of the supervisor's life line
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

enum ReportKind : int { kStarted = 1, kNotStarted, kEnded };
struct Report {
  int kind = 0;
  int value = 0;  // kStarted: the program's pid; kNotStarted: errno; kEnded: the wait status
};

volatile sig_atomic_t gTermed = 0;
void OnTerm(int) { gTermed = 1; }

bool WriteReport(int fd, Report r) {
  for (;;) {
    const ssize_t w = write(fd, &r, sizeof r);
    if (w == static_cast<ssize_t>(sizeof r)) return true;
    if (w < 0 && errno == EINTR) continue;
    return false;
  }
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

// The supervisor's life, in the forked copy: starts the program, watches it and this process's
// parent, and ends all of it. Never returns.
[[noreturn]] void Supervise(char* const argv[], int out, int life, int report, pid_t parent,
                            const std::vector<std::string>& folders) {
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
  // The parent may have gone before the death signal was asked for.
  bool parentGone = getppid() != parent;

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, out, 1);
  posix_spawn_file_actions_adddup2(&fa, out, 2);
  pid_t program = -1;
  const int err = parentGone ? ECANCELED
                             : SpawnInGroup(argv[0], argv, &fa, {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ},
                                            true, program);
  posix_spawn_file_actions_destroy(&fa);
  close(out);
  if (err != 0) {
    WriteReport(report, {kNotStarted, err});
    _exit(0);
  }
  WriteReport(report, {kStarted, program});

  // The program's end wakes the wait at once where the kernel gives a process descriptor;
  // elsewhere it is seen after the poll's time.
#ifdef SYS_pidfd_open
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, program, 0));
#else
  const int ended = -1;
#endif
  int status = 0;
  bool reaped = false;
  for (;;) {
    pollfd p[2] = {{life, POLLIN, 0}, {ended, POLLIN, 0}};
    if (::poll(p, ended >= 0 ? 2 : 1, 50) > 0 && (p[0].revents & (POLLIN | POLLHUP))) {
      char c = 0;
      const ssize_t n = read(life, &c, 1);
      if (n == 1) {
        // Asked to stop: the program gets a second to end, as a printer command does.
        EndAll(program, 1000, status, reaped);
        break;
      }
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) parentGone = true;
    }
    if (getppid() != parent) parentGone = true;
    if (gTermed && !parentGone) {
      // Told to end by someone else: as a stop.
      EndAll(program, 1000, status, reaped);
      break;
    }
    if (parentGone) {
      EndAll(program, 500, status, reaped);
      // No one is left to remove the folders handed to the program.
      for (const std::string& f : folders) RemoveFolder(f);
      _exit(0);
    }
    siginfo_t info{};
    // WNOWAIT: the leader stays a zombie, so its group's number cannot be reused before the
    // group is killed.
    if (waitid(P_PID, static_cast<id_t>(program), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == program) {
      // Helpers the program left behind go with it.
      EndAll(program, 0, status, reaped);
      break;
    }
    // Orphans that came up to the supervisor and ended.
    for (;;) {
      siginfo_t other{};
      if (waitid(P_ALL, 0, &other, WEXITED | WNOHANG | WNOWAIT) != 0 || other.si_pid == 0 ||
          other.si_pid == program)
        break;
      waitpid(other.si_pid, nullptr, 0);
    }
  }
  WriteReport(report, {kEnded, status});
  _exit(0);
}

// Every descriptor but the standard ones and those in keep is closed.
void CloseAllBut(const std::vector<int>& keep) {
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
    if (fd > 2 && std::find(keep.begin(), keep.end(), fd) == keep.end()) close(fd);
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

bool ReadReport(int fd, Report& r) {
  for (;;) {
    const ssize_t n = read(fd, &r, sizeof r);
    if (n == static_cast<ssize_t>(sizeof r)) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

}  // namespace

RunResult RunProgram(const std::vector<std::string>& argv, const RunLimits& limits, const RunPoll& poll) {
  RunResult r;
  if (argv.empty() || argv[0].empty()) {
    r.status = ENOENT;
    return r;
  }
  int out[2], life[2], rep[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    r.status = errno;
    return r;
  }
  if (pipe2(life, O_CLOEXEC) != 0 || pipe2(rep, O_CLOEXEC) != 0) {
    r.status = errno;
    close(out[0]), close(out[1]);
    return r;
  }
  std::vector<std::string> args = argv;
  std::vector<char*> cargs;
  for (auto& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t sup = fork();
  if (sup == 0) {
    std::vector<int> keep{out[1], life[0], rep[1]};
    keep.insert(keep.end(), running().locks.begin(), running().locks.end());
    CloseAllBut(keep);
    // The terminal stays the parent's.
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0), dup2(null, 1), dup2(null, 2);
      if (null > 2) close(null);
    }
    Supervise(cargs.data(), out[1], life[0], rep[1], parent, running().folders);
  }
  close(out[1]);
  close(life[0]);
  close(rep[1]);
  auto finish = [&] {
    close(out[0]);
    close(life[1]);
    close(rep[0]);
    while (sup > 0 && waitpid(sup, nullptr, 0) < 0 && errno == EINTR) {
    }
    running().group = running().supervisor = 0;
    running().life = -1;
  };
  Report started;
  if (sup < 0 || !ReadReport(rep[0], started) || started.kind != kStarted) {
    r.status = sup < 0 ? errno : started.kind == kNotStarted ? started.value : ECHILD;
    finish();
    return r;
  }
  const pid_t pid = started.value;
  running().group = pid;
  running().supervisor = sup;
  running().life = life[1];
  fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);
  const int64_t start = NowMs();
  std::size_t total = 0;
  RunEnd stop = RunEnd::Exited;
  bool stopped = false, ended = false;
  int64_t stoppedAt = 0;
  Report end;
  while (!ended) {
    pollfd p[2] = {{out[0], POLLIN, 0}, {rep[0], POLLIN, 0}};
    ::poll(p, 2, 100);
    if (p[0].revents & (POLLIN | POLLHUP)) (void)ReadSome(out[0], r, limits, total);
    if (p[1].revents & (POLLIN | POLLHUP)) {
      ended = true;
      // A supervisor that went without a word counts as killed.
      if (!ReadReport(rep[0], end)) end = {kEnded, SIGKILL};
      break;
    }
    r.elapsedMs = NowMs() - start;
    if (stopped) {
      // A supervisor that does not report: its group and it go at once.
      if (NowMs() - stoppedAt > 4000) {
        kill(-pid, SIGKILL);
        kill(sup, SIGKILL);
      }
      continue;
    }
    if (total > limits.maxOutput) stop = RunEnd::OutputFlood, stopped = true;
    else if (StopSignal() || (poll && poll(r.elapsedMs))) stop = RunEnd::Cancelled, stopped = true;
    else if (r.elapsedMs >= limits.timeoutMs) stop = RunEnd::TimedOut, stopped = true;
    if (stopped) {
      stoppedAt = NowMs();
      const char c = 'T';
      (void)!write(life[1], &c, 1);
    }
  }
  // What the program wrote just before it ended is still in the pipe; all who held it are gone,
  // but one that could not be ended must not hold this read.
  for (const int64_t until = NowMs() + 1000; !stopped && NowMs() < until;) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, 100) > 0 && ReadSome(out[0], r, limits, total)) break;
  }
  finish();
  r.elapsedMs = NowMs() - start;
  const int status = end.value;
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
  // The supervisor sees its life line end and ends what is left below it.
  if (running().group > 0) kill(-running().group, SIGKILL);
  if (running().life >= 0) close(running().life);
  running().life = -1;
  running().group = 0;
  for (const std::string& f : running().folders) RemoveFolder(f);
  running().folders.clear();
}

}  // namespace platform
