// How the program ends on signals and lost terminals, and that blocked writes give way. Each
// case runs in a child process, since it ends the process or changes its signal handling.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>

#include "platform/files.h"
#include "platform/files_detail.h"
#include "platform/host.h"
#include "terminal/terminal.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;
using namespace terminal;

struct Child {
  pid_t pid = -1;
  int ready = -1;  // the child writes one byte here when it has got where the test wants it
};

// Starts body in a child; body gets the descriptor to signal readiness on.
template <class Body>
Child Start(Body body) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::fflush(nullptr);  // nothing buffered is written twice
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    _exit(body(fds[1]));
  }
  close(fds[1]);
  return {pid, fds[0]};
}

bool WaitReady(const Child& c, int ms = 5000) {
  pollfd p{c.ready, POLLIN, 0};
  char b = 0;
  return poll(&p, 1, ms) == 1 && read(c.ready, &b, 1) == 1;
}

void Ready(int fd) { (void)!write(fd, "r", 1); }

// The child's exit code, -signal when a signal ended it, or 1000 when it did not end in time
// (it is then killed).
int Finish(Child& c, int ms = 5000) {
  int status = 0;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (waitpid(c.pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(c.pid, SIGKILL);
      waitpid(c.pid, &status, 0);
      close(c.ready);
      return 1000;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  close(c.ready);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A pseudo terminal whose slave the child uses as its terminal, without making it the
// controlling one (so closing the master sends no SIGHUP).
struct Pty {
  int master = -1;
  std::string slave;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slave = ptsname(master);
    winsize ws{25, 80, 0, 0};
    if (master >= 0) ioctl(master, TIOCSWINSZ, &ws);
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
  // Everything the child wrote so far.
  std::string drain() {
    std::string out;
    char buf[4096];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 50) == 1 && (p.revents & POLLIN)) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
};

// In the child: a terminal host on the slave, as main() sets it up.
TerminalHost* HostOn(Pty& pty) {
  close(pty.master);  // the parent's copy alone decides when the terminal goes
  int fd = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return nullptr;
  FILE* io = fdopen(fd, "r+");
  auto* host = new TerminalHost(io, io, "xterm-256color");
  if (!host->ok()) return nullptr;
  InstallSignalHandlers();
  SetHost(host);
  return host;
}

class StopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::state() = {};
    fileState() = {};
    RequestStop(0);
    std::string tmpl = (fs::temp_directory_path() / "r40stop.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    platform::state().env["VELK_C"] = root.string();
  }
  void TearDown() override { fs::remove_all(root); }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(root)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path root;
};

TEST_F(StopTest, ASignalRestoresTheTerminalAndLeavesNoTemporaryFile) {
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};
  for (int sig : signals) {
    SCOPED_TRACE(sig);
    std::FILE* old = std::fopen((root / "BASE12.R40").c_str(), "w");
    std::fputs("OLD\r\n", old);
    std::fclose(old);
    Pty pty;
    ASSERT_FALSE(pty.slave.empty());
    // A named temporary, so there is a name to remove (where unnamed ones are used, nothing
    // is left even after kill -9).
    detail::table().unnamedTemps = false;
    Child c = Start([&](int ready) {
      TerminalHost* host = HostOn(pty);
      if (!host) return 90;
      File f;
      if (OpenFile(f, "C:\\BASE12.R40", Mode::Replace) != kIoOk) return 91;
      (void)WriteLine(f, std::string(100000, 'N'));
      Ready(ready);
      ReadKey();  // waits for a key; the signal ends the run here
      return 92;
    });
    detail::table().unnamedTemps = true;
    ASSERT_TRUE(WaitReady(c));
    EXPECT_EQ(names().size(), 2u);
    kill(c.pid, sig);
    std::string out;
    int code = 1000;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      out += pty.drain();
      int status = 0;
      if (waitpid(c.pid, &status, WNOHANG) == c.pid) {
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (code == 1000) {
      kill(c.pid, SIGKILL);
      waitpid(c.pid, nullptr, 0);
    }
    out += pty.drain();
    close(c.ready);
    EXPECT_EQ(code, 128 + sig);
    EXPECT_EQ(names(), (std::vector<std::string>{"BASE12.R40"}));
    // The alternate screen was left and the cursor shown again after it was entered.
    auto entered = out.rfind("\033[?1049h"), left = out.rfind("\033[?1049l");
    ASSERT_NE(entered, std::string::npos);
    ASSERT_NE(left, std::string::npos);
    EXPECT_GT(left, entered);
    EXPECT_NE(out.find("\033[?25h", entered), std::string::npos);
  }
}

TEST_F(StopTest, ALostTerminalIsAHangUp) {
  Pty pty;
  ASSERT_FALSE(pty.slave.empty());
  Child c = Start([&](int ready) {
    if (!HostOn(pty)) return 90;
    Ready(ready);
    for (;;) ReadKey();  // no key ever comes; the terminal goes
  });
  ASSERT_TRUE(WaitReady(c));
  pty.drain();
  close(pty.master);
  pty.master = -1;
  EXPECT_EQ(Finish(c, 3000), 129);
}

TEST_F(StopTest, BlockedWritesGiveWayToAStop) {
  // A printer that takes nothing more (a pipe nobody reads), and a printer command that never
  // ends: both end on SIGTERM with a device write fault instead of holding the program.
  const std::string fifo = (root / "printer").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  struct Case {
    const char* name;
    std::string target;
    std::size_t bytes;
  } cases[] = {{"full pipe", fifo, 1 << 20}, {"command", "|exec sleep 5", 10}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    platform::state().env["VELK_LPT2"] = k.target;
    Child c = Start([&](int ready) {
      InstallSignalHandlers();
      File f;
      if (OpenDevice(f, "LPT2") != kIoOk) return 90;
      Ready(ready);
      const IoCode code = WriteBytes(f, std::string(k.bytes, 'x'));
      const IoCode closed = CloseFile(f);
      return CodeNumber(code != kIoOk ? code : closed);
    });
    ASSERT_TRUE(WaitReady(c));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(c.pid, SIGTERM);
    EXPECT_EQ(Finish(c, 3000), CodeNumber(kDeviceWriteFault));
  }
  close(reader);
}

TEST(TerminalStart, ATerminalThatCannotPlaceTheCursorIsRefused) {
  std::string locale = setlocale(LC_ALL, nullptr);
  std::FILE* out = std::fopen("/dev/null", "w");
  struct Case {
    const char* term;
    const char* error;
  } cases[] = {
      {"dumb", "the terminal (TERM=dumb) cannot place the cursor; a full-screen terminal is needed"},
      {"no-such-terminal", "cannot start the terminal (TERM unknown?)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    TerminalHost host(out, stdin, c.term);
    EXPECT_FALSE(host.ok());
    EXPECT_EQ(host.error(), c.error);
  }
  std::fclose(out);
  setlocale(LC_ALL, locale.c_str());
}

}  // namespace
