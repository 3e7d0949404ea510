#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/files.h"
#include "platform/files_detail.h"
#include "platform/lock.h"
#include "platform/process.h"
#include "platform/host.h"

// Open files: buffered line and byte I/O, and the written-beside replace of a file.
namespace platform {

namespace detail {

Table& table() {
  static Table t;
  return t;
}

OpenRecord* Find(File f) {
  auto it = table().files.find(f.id);
  return it == table().files.end() ? nullptr : &it->second;
}

IoCode Register(File& f, OpenRecord rec) {
  int id = table().nextId++;
  table().files.emplace(id, std::move(rec));
  f.id = id;
  return kIoOk;
}

IoCode DeviceWriteCode(int err) {
  if (err == ENOSPC || err == EDQUOT || err == EFBIG) return kDiskWriteError;
  return kDeviceWriteFault;
}

// Writes everything; a write that makes no progress counts as a full disk.
IoCode WriteAll(OpenRecord& r, const char* p, std::size_t n) {
  // A device may block for good; once a stop is asked for, nothing more is sent to it. Files
  // never block, so a trace file still gets its last lines on the way out.
  if (r.kind != OpenRecord::kFile && StopSignal() && n > 0) return kDeviceWriteFault;
  while (n > 0) {
    ssize_t w = write(r.fd, p, n);
    if (w < 0) {
      // A blocked printer or serial port gives way when the program is asked to stop.
      if (errno == EINTR && !StopSignal()) continue;
      int err = errno;
      return r.kind == OpenRecord::kFile ? ErrnoToIoCode(err, IoOp::Write) : DeviceWriteCode(err);
    }
    if (w == 0) return kDiskWriteError;
    p += w;
    n -= static_cast<std::size_t>(w);
    // A signal cuts a blocked device write short; the next one would block again.
    if (n > 0 && r.kind != OpenRecord::kFile && StopSignal()) return kDeviceWriteFault;
  }
  return kIoOk;
}

void ClearNonblock(int fd) {
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
}

}  // namespace detail

using namespace detail;

namespace {

IoCode Flush(OpenRecord& r) {
  if (r.writeError != kIoOk || r.wbuf.empty()) return r.writeError;
  r.writeError = WriteAll(r, r.wbuf.data(), r.wbuf.size());
  r.wbuf.clear();
  return r.writeError;
}

// One read of up to n bytes into p: how many came, 0 at the end (noted), or -1 with the error
// noted for the reader.
ssize_t ReadSome(OpenRecord& r, char* p, std::size_t n) {
  ssize_t k;
  do k = read(r.fd, p, n);
  while (k < 0 && errno == EINTR && !StopSignal());
  if (k < 0)
    r.readError = r.kind == OpenRecord::kFile ? ErrnoToIoCode(errno, IoOp::Read) : kDeviceReadFault;
  else if (k == 0)
    r.atEnd = true;
  return k;
}

void Fill(OpenRecord& r) {
  // A small first fill: most files read by lines (settings, plans) are small, and a buffer is
  // only worth its pages once a file is found to be larger, by a fill that came back full. The
  // read that finds the end of a small file needs no more than the small buffer.
  r.rbuf.resize(r.rbuf.size() >= kFirstFill ? kBufferSize : kFirstFill);
  r.rpos = 0;
  const ssize_t n = ReadSome(r, r.rbuf.data(), r.rbuf.size());
  r.rbuf.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
}

// The pending read error, handed out once.
IoCode TakeReadError(OpenRecord& r) {
  r.readErrorGiven = true;
  return r.readError;
}

// Where the file system allows, the new contents of a Replace have no name until they are
// complete, so no end of the program (not even kill -9) leaves a partial file behind.
int OpenUnnamed(const std::string& dir) {
  if (!table().unnamedTemps) return -1;
  // Asked once: a lookup in /proc is slow, and the answer does not change while the program runs.
  if (table().procFds < 0) table().procFds = access("/proc/self/fd", X_OK) == 0 ? 1 : 0;
  if (table().procFds == 0) return -1;
  return open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Links the open file fd at name: by its descriptor where the process is allowed to (it saves a
// walk through /proc), else through /proc. -1 with errno when neither works.
int LinkOpen(int fd, const std::string& proc, const std::string& name) {
  if (linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  // Without the privilege the link by descriptor gives ENOENT (or EPERM): the way through /proc
  // tells the true cause.
  if (errno != ENOENT && errno != EPERM) return -1;
  return linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
}

// A file system that lives in memory only (tmpfs, ramfs): nothing on it survives a power loss,
// so a sync there buys no safety and is left out.
bool InMemory(int fd) {
  constexpr long kTmpfs = 0x01021994, kRamfs = 0x858458f6;
  struct statfs fs {};
  if (fstatfs(fd, &fs) != 0) return false;
  const auto type = static_cast<long>(fs.f_type);
  return type == kTmpfs || type == kRamfs;
}

// A fresh name beside the target for a temporary, ".NAME.XXXXXX".
std::string TempName(const std::string& target, unsigned salt) {
  static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  auto seed = static_cast<unsigned long long>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  seed ^= (static_cast<unsigned long long>(getpid()) << 20) ^ (salt * 0x9E3779B97F4A7C15ull);
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    suffix += digits[seed % 36];
    seed = seed / 36 * 6364136223846793005ull + 1442695040888963407ull;
  }
  return TempPrefix(target) + suffix;
}

// Gives the complete unnamed file its place: linked straight to a missing target, else linked
// to a fresh temporary name that is then renamed over the target.
IoCode NameUnnamed(OpenRecord& r) {
  const std::string proc = ProcPath(r.fd);
  // A target that was there at the open is not tried: that link would only fail.
  if (!r.targetExisted) {
    if (LinkOpen(r.fd, proc, r.target) == 0) return kIoOk;
    if (errno != EEXIST) return ErrnoToIoCode(errno, IoOp::Write);
  }
  for (unsigned k = 0; k < 100; ++k) {
    std::string temp = TempName(r.target, k);
    if (LinkOpen(r.fd, proc, temp) != 0) {
      if (errno == EEXIST) continue;
      return ErrnoToIoCode(errno, IoOp::Write);
    }
    if (rename(temp.c_str(), r.target.c_str()) != 0) {
      const IoCode code = ErrnoToIoCode(errno, IoOp::Write);
      unlink(temp.c_str());
      return code;
    }
    return kIoOk;
  }
  return kDiskWriteError;
}

// Where a Replace puts the new contents: the file at the end of a chain of links, so the links
// stay and a missing file at their end is created. The folder the chain ends in must exist.
IoCode LinkEnd(const std::string& path, std::string& out) {
  std::string cur = path;
  for (int hops = 0;; ++hops) {
    struct stat lst {};
    if (lstat(cur.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode)) break;
    if (hops == 40) return kPathNotFound;  // a loop, or a chain too long to follow
    std::string to(PATH_MAX, '\0');
    const ssize_t n = readlink(cur.c_str(), to.data(), to.size());
    if (n < 0) return ErrnoToIoCode(errno, IoOp::Open);
    to.resize(static_cast<std::size_t>(n));
    cur = !to.empty() && to[0] == '/' ? to : Join(Parent(cur), to);
  }
  // The folder in its real form, so the temporary and the rename meet in one place.
  char* dir = realpath(Parent(cur).c_str(), nullptr);
  if (!dir) return kPathNotFound;
  out = Join(dir, BaseName(cur));
  std::free(dir);
  return kIoOk;
}

// A fresh temporary beside target, ".NAME.XXXXXX", with its owner lock held; -1 with errno when
// none can be made.
int OpenNamedTemp(const std::string& target, std::string& name) {
  for (int tries = 0; tries < 100; ++tries) {
    std::string tmpl = TempPrefix(target) + "XXXXXX";
    const int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // Another program's cleaning may have taken the new name before its lock was held here: the
    // file is then gone or going, and another is made. Where no locks are kept, no cleaning
    // takes it.
    struct stat st {};
    if (TakeOwnerLock(fd) != OwnerLock::Held && fstat(fd, &st) == 0 && st.st_nlink > 0) {
      name = tmpl;
      return fd;
    }
    close(fd);
  }
  errno = EEXIST;
  return -1;
}

int LinksBeside(const std::string& host) {
  struct stat st {};
  if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink < 2) return 0;
  return static_cast<int>(st.st_nlink - 1);
}

// A name the program can list again: a DOS 8.3 name that does not begin with a dot.
bool CreatableName(const std::string& hostName) {
  auto cp = HostNameToCp437(hostName);
  return cp && !cp->empty() && (*cp)[0] != '.' && Fits83(*cp);
}

}  // namespace

IoCode OpenFile(File& f, std::string_view path, Mode mode, Naming naming) {
  f = {};
  std::string_view p = Trim(path);
  if (p.empty()) return kFileNotFound;
  Resolved r = Resolve(p, naming);
  if (r.code != kIoOk) return r.code;
  if (IsSep(p.back())) return r.exists && IsDir(r.host) ? kAccessDenied : kPathNotFound;
  struct stat st {};
  bool have = stat(r.host.c_str(), &st) == 0;
  if (have && S_ISDIR(st.st_mode)) return kAccessDenied;
  if (mode != Mode::Read) {
    // Mode bits, not access(): root may write anything, but a read-only file stays read-only.
    if (have && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) return kAccessDenied;
    if (!r.exists && naming == Naming::Dos && !CreatableName(BaseName(r.host))) return kInvalidName;
  }

  OpenRecord rec;
  if (mode == Mode::Replace && (!have || S_ISREG(st.st_mode))) {
    if (have && access(r.host.c_str(), W_OK) != 0) return ErrnoToIoCode(errno, IoOp::Open);
    rec.target = r.host;
    struct stat lst {};
    if (lstat(r.host.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
      // Replace the file the link points at, not the link, also when that file is missing.
      if (const IoCode code = LinkEnd(r.host, rec.target); code != kIoOk) return code;
    }
    // What an earlier replace of this file left behind (an end between its link and its rename)
    // goes, unless a running program is writing it.
    RemoveLeftoverTemps(rec.target);
    int fd = OpenUnnamed(Parent(rec.target));
    if (fd >= 0) {
      // Held before the file has a name, so no cleaning takes it for a leftover once it has one.
      (void)TakeOwnerLock(fd);
      rec.unnamed = true;
    } else {
      fd = OpenNamedTemp(rec.target, rec.temp);
      if (fd < 0) return OpenCode(errno, rec.target);
      mode_t mask = umask(0);
      umask(mask);
      fchmod(fd, 0666 & ~mask);
    }
    if (have) {
      fchmod(fd, st.st_mode & 07777);
      if (geteuid() == 0 && fchown(fd, st.st_uid, st.st_gid) != 0) {
        // keeping root's ownership is acceptable
      }
    }
    rec.fd = fd;
    rec.replace = true;
    rec.output = true;
    rec.targetExisted = have && rec.target == r.host;
    return Register(f, std::move(rec));
  }

  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (mode) {
    case Mode::Read:
      flags |= O_RDONLY;
      break;
    case Mode::Write:
    case Mode::Replace:  // a device or other special file is written in place
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case Mode::Append:
      flags |= O_WRONLY | O_CREAT | O_APPEND;
      break;
  }
  int fd = open(r.host.c_str(), flags, 0666);
  if (fd < 0) return OpenCode(errno, r.host);
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (mode == Mode::Read && !S_ISREG(st.st_mode))) {
    const bool special = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    close(fd);
    return special ? kNotRegularFile : kAccessDenied;
  }
  // The flag only kept a FIFO or a device from blocking the open; a file's reads and writes never wait.
  if (!S_ISREG(st.st_mode)) ClearNonblock(fd);
  rec.fd = fd;
  rec.input = mode == Mode::Read;
  rec.output = !rec.input;
  return Register(f, std::move(rec));
}

bool IsOpen(File f) { return Find(f) != nullptr; }

int OtherLinks(File f) {
  const OpenRecord* r = Find(f);
  return r && r->replace ? LinksBeside(r->target) : 0;
}

int OtherLinks(std::string_view path) {
  const Resolved r = Resolve(Trim(path));
  return r.code == kIoOk && r.exists ? LinksBeside(r.host) : 0;
}

bool Eof(File f) {
  OpenRecord* r = Find(f);
  if (!r || !r->input) return true;  // a read tells why
  if (r->rpos < r->rbuf.size()) return false;
  if (r->readError != kIoOk) return r->readErrorGiven;
  if (r->atEnd) return true;
  Fill(*r);
  if (r->readError != kIoOk) return false;  // the next read reports it
  return r->rpos >= r->rbuf.size();
}

IoCode ReadLine(File f, std::string& line, std::size_t keep) {
  line.clear();
  OpenRecord* r = Find(f);
  if (!r) return kFileNotOpen;
  if (!r->input) return kNotOpenForInput;
  if (Eof(f)) return r->readError;  // past the end: an empty line, as Eof tells the end
  bool cr = false;
  while (true) {
    if (r->rpos >= r->rbuf.size()) {
      if (r->readError != kIoOk) return TakeReadError(*r);
      if (r->atEnd) break;
      Fill(*r);
      continue;
    }
    // Old Macintosh tools and some programmers end lines with a lone CR.
    auto end = r->rbuf.find_first_of("\r\n", r->rpos);
    if (end != std::string::npos) {
      line.append(r->rbuf, r->rpos, std::min(end - r->rpos, keep - line.size()));
      r->rpos = end + 1;
      cr = r->rbuf[end] == '\r';
      break;
    }
    line.append(r->rbuf, r->rpos, keep - line.size());
    r->rpos = r->rbuf.size();
  }
  // The LF of a CR LF belongs to the same line end, also when it comes with the next fill.
  if (cr) {
    if (r->rpos >= r->rbuf.size() && !r->atEnd && r->readError == kIoOk) Fill(*r);
    if (r->rpos < r->rbuf.size() && r->rbuf[r->rpos] == '\n') ++r->rpos;
  }
  return kIoOk;
}

IoCode ReadBytes(File f, void* buf, std::size_t n, std::size_t& got) {
  got = 0;
  OpenRecord* r = Find(f);
  if (!r) return kFileNotOpen;
  if (!r->input) return kNotOpenForInput;
  auto* out = static_cast<char*>(buf);
  while (got < n) {
    if (r->rpos >= r->rbuf.size()) {
      if (r->readError != kIoOk) return TakeReadError(*r);
      if (r->atEnd) break;
      if (n - got >= kDirectRead) {
        // A large read goes straight to the caller's buffer: no copy, no buffer to fill.
        const ssize_t k = ReadSome(*r, out + got, n - got);
        if (k > 0) got += static_cast<std::size_t>(k);
        continue;
      }
      Fill(*r);
      continue;
    }
    std::size_t k = std::min(n - got, r->rbuf.size() - r->rpos);
    std::copy_n(r->rbuf.data() + r->rpos, k, out + got);
    r->rpos += k;
    got += k;
  }
  return kIoOk;
}

IoCode WriteBytes(File f, std::string_view bytes) {
  OpenRecord* r = Find(f);
  if (!r) return kFileNotOpen;
  if (!r->output) return kNotOpenForOutput;
  if (r->writeError != kIoOk) return r->writeError;
  switch (r->kind) {
    case OpenRecord::kNul:
      return kIoOk;
    case OpenRecord::kFile:
      if (r->wbuf.empty() && bytes.size() >= kDirectWrite) {
        // A large piece goes to the file as it is, without a copy into the buffer.
        r->writeError = WriteAll(*r, bytes.data(), bytes.size());
        return r->writeError;
      }
      r->wbuf.append(bytes);
      if (r->wbuf.size() >= kBufferSize) return Flush(*r);
      return kIoOk;
    case OpenRecord::kDevice:
    case OpenRecord::kPipe:
      // Unbuffered, so a failing printer shows at the line that failed.
      r->writeError = WriteDevice(*r, bytes);
      return r->writeError;
  }
  return kIoOk;
}

IoCode WriteLine(File f, std::string_view line) {
  std::string s(line);
  s += "\r\n";
  return WriteBytes(f, s);
}

IoCode FlushFile(File f) {
  OpenRecord* r = Find(f);
  if (!r) return kFileNotOpen;
  if (!r->output) return kNotOpenForOutput;
  return Flush(*r);
}

IoCode CloseFile(File& f) {
  auto it = table().files.find(f.id);
  f = {};
  if (it == table().files.end()) return kFileNotOpen;
  OpenRecord r = std::move(it->second);
  table().files.erase(it);
  IoCode code = r.output ? Flush(r) : kIoOk;
  const bool sync = r.replace && !InMemory(r.fd);
  if (code == kIoOk && sync && fsync(r.fd) != 0) code = ErrnoToIoCode(errno, IoOp::Write);
  // The unnamed file is named while its descriptor is still open.
  if (code == kIoOk && r.unnamed) code = NameUnnamed(r);
  if (r.fd >= 0 && close(r.fd) != 0 && code == kIoOk && r.output)
    code = r.kind == OpenRecord::kFile ? ErrnoToIoCode(errno, IoOp::Write) : DeviceWriteCode(errno);
  if (r.pid > 0) {
    const IoCode c = WaitChild(r.pid);
    if (code == kIoOk) code = c;
  }
  if (!r.temp.empty()) {
    if (code != kIoOk) {
      unlink(r.temp.c_str());
    } else if (rename(r.temp.c_str(), r.target.c_str()) != 0) {
      code = ErrnoToIoCode(errno, IoOp::Write);
      unlink(r.temp.c_str());
    }
  }
  if (code == kIoOk && sync) {
    int dfd = open(Parent(r.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      fsync(dfd);
      close(dfd);
    }
  }
  return code;
}

void AbortFile(File& f) {
  auto it = table().files.find(f.id);
  f = {};
  if (it == table().files.end()) return;
  OpenRecord r = std::move(it->second);
  table().files.erase(it);
  // A plain file keeps what was written; an abort has no one to tell of a failure.
  if (!r.replace && r.output) (void)Flush(r);
  if (r.fd >= 0) close(r.fd);  // an unnamed replacement vanishes with its descriptor
  if (r.pid > 0) {
    // Nothing a printer command started outlives the program: no wait once a stop is asked for.
    EndCommand(r.pid, StopSignal() ? 0 : CommandGraceMs());
    (void)WaitChild(r.pid);  // reaped only: it was stopped
  }
  if (!r.temp.empty()) unlink(r.temp.c_str());
}

void AbortOpenFiles() {
  // A programmer command and its files go too: this is the way out after a signal.
  AbortProcesses();
  while (!table().files.empty()) {
    File f{table().files.begin()->first};
    AbortFile(f);
  }
}

int OpenFileCount() { return static_cast<int>(table().files.size()); }

void ResetOpenFiles() {
  AbortOpenFiles();
  table() = {};
}

}  // namespace platform
