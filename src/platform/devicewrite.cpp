#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "platform/files.h"
#include "platform/files_detail.h"
#include "platform/host.h"

// Writes to printer ports, serial ports and printer commands that give up instead of hanging:
// a device that takes no bytes for the device timeout, a command that stops reading, a serial
// port held by flow control. Bytes a stalled write could not deliver wait in the record's
// buffer and go first when the caller resumes the device.
namespace platform {

namespace {

using detail::NowMs;

void SetNonblock(int fd) {
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0 && !(fl & O_NONBLOCK)) fcntl(fd, F_SETFL, fl | O_NONBLOCK);
}

// A key waiting means the user may want to stop: the stall is reported at once.
bool KeyWaiting() { return state().host != nullptr && KeyAvailable(); }

bool Exited(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT: the child is reaped later by CloseFile.
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
  return info.si_pid == pid;
}

using GiveUp = std::function<bool()>;

// False when the time ran out, a stop was asked for or the caller gave up.
bool WaitExit(pid_t pid, int ms, const GiveUp& givenUp = {}) {
  const int64_t end = NowMs() + ms;
  while (!Exited(pid)) {
    if (NowMs() >= end || StopSignal() || (givenUp && givenUp())) return false;
    usleep(10000);
  }
  return true;
}

// Waits while a serial port's output queue drains; false when it stopped moving.
bool DrainTty(int fd, const GiveUp& givenUp) {
  int64_t last = NowMs();
  int before = -1;
  for (;;) {
    int queued = 0;
    if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0) return true;
    if (queued != before) {
      before = queued;
      last = NowMs();
    } else if (NowMs() - last >= detail::table().deviceTimeoutMs || StopSignal() || (givenUp && givenUp())) {
      return false;
    }
    usleep(10000);
  }
}

// A full disk may get room again: what could not be written is kept for a retry. Any other
// failure means the device is gone and nothing of it will arrive.
bool Retryable(IoCode code) { return code == kDiskWriteError; }

}  // namespace

namespace detail {

IoCode WriteDevice(OpenRecord& r, std::string_view bytes) {
  r.wbuf.append(bytes);
  SetNonblock(r.fd);
  int64_t progress = NowMs();
  while (!r.wbuf.empty()) {
    // A pending stop signal ends the wait; the program is on its way out.
    if (StopSignal()) return kDeviceWriteFault;
    ssize_t w = write(r.fd, r.wbuf.data(), r.wbuf.size());
    if (w > 0) {
      r.wbuf.erase(0, static_cast<std::size_t>(w));
      progress = NowMs();
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      const int64_t left = table().deviceTimeoutMs - (NowMs() - progress);
      if (left <= 0 || KeyWaiting()) return kDeviceWriteFault;
      pollfd p{r.fd, POLLOUT, 0};
      poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 100)));
      continue;
    }
    const IoCode code = DeviceWriteCode(errno);
    if (!Retryable(code)) r.wbuf.clear();
    return code;
  }
  return kIoOk;
}

void EndCommand(pid_t pid, int graceMs) {
  if (graceMs > 0) WaitExit(pid, graceMs);
  // The shell is not reaped yet, so its group's number still names this group.
  kill(-pid, SIGTERM);
  WaitExit(pid, StopSignal() ? 100 : 1000);
  kill(-pid, SIGKILL);  // whatever of the pipeline did not end on SIGTERM
}

int CommandGraceMs() { return 3 * table().deviceTimeoutMs; }

}  // namespace detail

using namespace detail;

void SetDeviceTimeout(int ms) { table().deviceTimeoutMs = std::max(ms, 1); }

IoCode ResumeDevice(File f) {
  OpenRecord* r = Find(f);
  if (!r) return kFileNotOpen;
  if (r->kind == OpenRecord::kDevice || r->kind == OpenRecord::kPipe) r->writeError = kIoOk;
  return kIoOk;
}

IoCode WriteThrough(File f) {
  OpenRecord* r = Find(f);
  if (!r || r->kind != OpenRecord::kFile) return kFileNotOpen;
  if (!r->output) return kNotOpenForOutput;
  if (const IoCode code = FlushFile(f); code != kIoOk) return code;
  // From here on it is written as a device is: unbuffered, kept on a full disk, resumable.
  r->kind = OpenRecord::kDevice;
  return kIoOk;
}

IoCode CloseDevice(File& f, bool cancel, const std::function<bool()>& given_up) {
  OpenRecord* r = Find(f);
  if (!r || (r->kind != OpenRecord::kDevice && r->kind != OpenRecord::kPipe)) return CloseFile(f);
  // Asked once per wait step until it says yes; from then on the close is a cancel.
  bool gaveUp = false;
  const GiveUp givenUp = [&] { return gaveUp = gaveUp || (given_up && given_up()); };
  IoCode code = kIoOk;
  if (cancel) {
    // The user has seen the fault and given up: what is still waiting is dropped.
    r->wbuf.clear();
    r->writeError = kIoOk;
    if (r->fd >= 0 && isatty(r->fd)) tcflush(r->fd, TCOFLUSH);
  } else {
    code = r->writeError;
    if (code == kIoOk && !r->wbuf.empty()) code = WriteDevice(*r, "");
    r->wbuf.clear();
    if (r->fd >= 0 && isatty(r->fd) && !DrainTty(r->fd, givenUp)) {
      tcflush(r->fd, TCOFLUSH);  // close would otherwise wait for a port that never drains
      if (code == kIoOk) code = kDeviceWriteFault;
    }
  }
  if (r->fd >= 0) {
    if (close(r->fd) != 0 && code == kIoOk && !cancel) code = DeviceWriteCode(errno);
    r->fd = -1;
  }
  // A command that neither reads nor ends is stopped, so closing never waits for ever; one
  // that is still at work on a whole printout gets three device timeouts. Given up, it is
  // stopped at once.
  if (r->pid > 0 && !WaitExit(r->pid, cancel ? 1000 : CommandGraceMs(), givenUp)) {
    EndCommand(r->pid, 0);
    if (!cancel) code = kDeviceWriteFault;
  }
  const IoCode closed = CloseFile(f);
  // After a cancel the user has seen the fault; how the command ended adds nothing.
  return cancel || gaveUp ? kIoOk : code != kIoOk ? code : closed;
}

}  // namespace platform
