#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <map>

#include "platform/host.h"
#include "platform/text.h"

namespace platform {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

struct OpenRecord {
  enum Kind { kFile, kNul, kDevice, kPipe } kind = kFile;
  int fd = -1;
  bool input = false;
  bool output = false;
  std::string rbuf;
  std::size_t rpos = 0;
  bool atEnd = false;
  int readError = 0;
  bool readErrorGiven = false;
  std::string wbuf;
  int writeError = 0;  // the first failure; the file stays failed
  std::string temp;    // Replace: the new contents until CloseFile
  std::string target;
  pid_t pid = -1;
};

// OS handles live here, outside the copyable FileState.
struct Table {
  std::map<int, OpenRecord> files;
  int nextId = 1;
};
Table& table() {
  static Table t;
  return t;
}

int Set(int code) {
  fileState().lastResult = code;
  return code;
}

OpenRecord* Find(File f) {
  auto it = table().files.find(f.id);
  return it == table().files.end() ? nullptr : &it->second;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool IsSep(char c) { return c == '\\' || c == '/'; }

bool IsDir(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string Parent(const std::string& p) {
  auto pos = p.rfind('/');
  if (pos == std::string::npos) return ".";
  return pos == 0 ? "/" : p.substr(0, pos);
}

std::string BaseName(const std::string& p) {
  auto pos = p.rfind('/');
  return pos == std::string::npos ? p : p.substr(pos + 1);
}

// A host (UTF-8) name in code page 437, or nothing when a character has no printable form.
std::optional<std::string> HostNameToCp437(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = DecodeUtf8(utf8, i);
    if (cp < 0x20 || cp == 0xFFFD) return std::nullopt;
    auto b = Cp437FromUnicode(cp);
    if (!b || *b < 0x20) return std::nullopt;
    out += static_cast<char>(*b);
  }
  return out;
}

// The host name of dir's entry for a code page 437 name: the exact spelling when it exists,
// else the first (by host name) entry equal ignoring case; empty when there is none.
std::string FindEntry(const std::string& dir, const std::string& cpName) {
  std::string exact = Cp437ToUtf8(cpName);
  struct stat st {};
  if (lstat(Join(dir, exact).c_str(), &st) == 0) return exact;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string want = DosUpper(cpName), best;
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    auto cp = HostNameToCp437(n);
    if (cp && DosUpper(*cp) == want && (best.empty() || n < best)) best = n;
  }
  closedir(d);
  return best;
}

std::vector<std::string> SplitDos(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t j = i;
    while (j < s.size() && !IsSep(s[j])) ++j;
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

struct Resolved {
  int code = 0;
  std::string host;
  char drive = 0;  // 0 for a host path
  std::vector<std::string> dos;
  bool exists = false;  // the last component was found
};

Resolved Resolve(std::string_view path) {
  Resolved r;
  std::string_view s = Trim(path);
  std::string root;
  std::vector<std::string> parts;
  if (!s.empty() && s[0] == '/') {
    root = "/";
  } else {
    char letter = CurrentDrive();
    if (s.size() >= 2 && s[1] == ':') {
      letter = DosUpper(s[0]);
      s.remove_prefix(2);
    }
    auto folder = DriveFolder(letter);
    if (!folder || !IsDir(*folder)) {
      r.code = kDriveNotReady;
      return r;
    }
    root = *folder;
    r.drive = letter;
    if (s.empty() || !IsSep(s[0])) parts = SplitDos(fileState().folders[letter - 'A']);
  }
  for (auto& p : SplitDos(s)) {
    if (p == ".") continue;
    if (p == "..") {
      if (!parts.empty()) parts.pop_back();  // the root of a drive has no parent
      continue;
    }
    parts.push_back(p);
  }
  for (const auto& p : parts)
    for (char c : p)
      if (static_cast<unsigned char>(c) < 0x20) {
        r.code = kPathNotFound;
        return r;
      }
  r.dos = parts;
  std::string cur = root;
  r.exists = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    std::string name = FindEntry(cur, parts[i]);
    if (name.empty()) {
      if (!last) {
        r.code = kPathNotFound;
        return r;
      }
      cur = Join(cur, Cp437ToUtf8(parts[i]));
      r.exists = false;
    } else {
      cur = Join(cur, name);
      if (!last && !IsDir(cur)) {
        r.code = kPathNotFound;
        return r;
      }
    }
  }
  r.host = cur;
  return r;
}

int OpenCode(int err, const std::string& host) {
  if (err == ENOENT && !IsDir(Parent(host))) return kPathNotFound;
  return ErrnoToIoCode(err, IoOp::Open);
}

int DeviceWriteCode(int err) {
  if (err == ENOSPC || err == EDQUOT || err == EFBIG) return kDiskWriteError;
  return kDeviceWriteFault;
}

// Writes everything; a write that makes no progress counts as a full disk.
int WriteAll(OpenRecord& r, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = write(r.fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      return r.kind == OpenRecord::kFile ? ErrnoToIoCode(err, IoOp::Write) : DeviceWriteCode(err);
    }
    if (w == 0) return kDiskWriteError;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return 0;
}

int Flush(OpenRecord& r) {
  if (r.writeError || r.wbuf.empty()) return r.writeError;
  r.writeError = WriteAll(r, r.wbuf.data(), r.wbuf.size());
  r.wbuf.clear();
  return r.writeError;
}

void Fill(OpenRecord& r) {
  r.rbuf.resize(kBufferSize);
  r.rpos = 0;
  ssize_t n;
  do n = read(r.fd, r.rbuf.data(), r.rbuf.size());
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    r.readError = r.kind == OpenRecord::kFile ? ErrnoToIoCode(errno, IoOp::Read) : kDeviceReadFault;
    r.rbuf.clear();
    return;
  }
  r.rbuf.resize(static_cast<std::size_t>(n));
  if (n == 0) r.atEnd = true;
}

// The pending read error, handed out once.
int TakeReadError(OpenRecord& r) {
  r.readErrorGiven = true;
  return r.readError;
}

int Register(File& f, OpenRecord rec) {
  int id = table().nextId++;
  table().files.emplace(id, std::move(rec));
  f.id = id;
  return Set(kIoOk);
}

void ClearNonblock(int fd) {
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
}

int SpawnPipe(const std::string& command, OpenRecord& rec) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return ErrnoToIoCode(errno, IoOp::Open);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[0], 0);
  // The command's own output would land on the program's screen.
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  posix_spawnattr_t at;
  posix_spawnattr_init(&at);
  sigset_t def;
  sigemptyset(&def);
  sigaddset(&def, SIGPIPE);
  posix_spawnattr_setsigdefault(&at, &def);
  posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSIGDEF);
  std::string sh = "sh", dashC = "-c", cmd = command;
  char* argv[] = {sh.data(), dashC.data(), cmd.data(), nullptr};
  pid_t pid = -1;
  int err = posix_spawn(&pid, "/bin/sh", &fa, &at, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&at);
  close(fds[0]);
  if (err != 0) {
    close(fds[1]);
    return kDriveNotReady;
  }
  // A command that stops reading must give a write error, not end the program.
  signal(SIGPIPE, SIG_IGN);
  rec.fd = fds[1];
  rec.pid = pid;
  return 0;
}

int WaitChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return kDeviceWriteFault;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : kDeviceWriteFault;
}

uint8_t AttrOf(const struct stat& st, std::string_view name) {
  uint8_t a = 0;
  if (S_ISDIR(st.st_mode)) {
    a |= kAttrDirectory;  // a folder's write bit is not shown: folders stay in lists
  } else {
    a |= S_ISREG(st.st_mode) ? kAttrArchive : kAttrSystem;
    if (!(st.st_mode & S_IWUSR)) a |= kAttrReadOnly;
  }
  if (!name.empty() && name[0] == '.') a |= kAttrHidden;
  return a;
}

DateTime LocalTime(time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

DirEntry EntryOf(const struct stat& st, std::string name) {
  DirEntry e;
  e.attr = AttrOf(st, name);
  e.name = std::move(name);
  e.size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
  e.time = LocalTime(st.st_mtime);
  return e;
}

char DriveArg(char drive) { return drive ? DosUpper(drive) : CurrentDrive(); }

}  // namespace

FileState& fileState() {
  static FileState s;
  return s;
}

int IoResult() {
  int c = fileState().lastResult;
  fileState().lastResult = 0;
  return c;
}

int ErrnoToIoCode(int err, IoOp op) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
    case EBUSY:
      return kAccessDenied;
    case EROFS:
      return kWriteProtected;
    case ENXIO:
    case ENODEV:
      return kDriveNotReady;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskWriteError;
    case EBADF:
      return kFileNotOpen;
    case EPIPE:
      return kDeviceWriteFault;
    default:
      switch (op) {
        case IoOp::Read:
          return kDiskReadError;
        case IoOp::Write:
          return kDiskWriteError;
        case IoOp::Open:
          return err == EIO ? kDiskReadError : kAccessDenied;
      }
  }
  return kAccessDenied;
}

// ---- names and paths ----

char DosUpper(char c) {
  auto b = static_cast<unsigned char>(c);
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 32);
  switch (b) {
    case 0x81: return '\x9A';  // ü
    case 0x82: return '\x90';  // é
    case 0x84: return '\x8E';  // ä
    case 0x86: return '\x8F';  // å
    case 0x87: return '\x80';  // ç
    case 0x91: return '\x92';  // æ
    case 0x94: return '\x99';  // ö
    case 0xA4: return '\xA5';  // ñ
    default: return c;
  }
}

std::string DosUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = DosUpper(c);
  return out;
}

bool Fits83(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  auto dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (ext.find('.') != std::string_view::npos) return false;
  if (base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  if (base.empty() && dot != 0) return false;
  for (char c : name) {
    auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || std::string_view("\"*+,/:;<=>?[\\]|").find(c) != std::string_view::npos)
      return false;
  }
  return true;
}

bool MatchesMask(std::string_view name, std::string_view mask) {
  // Both sides in the 11-character form of a directory entry: 8 name + 3 extension, blank-padded.
  auto form = [](std::string_view s, bool wild) {
    std::string out(11, ' ');
    auto dot = s.find('.');
    std::string_view parts[2] = {s.substr(0, dot),
                                 dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1)};
    const std::size_t at[2] = {0, 8}, len[2] = {8, 3};
    for (int k = 0; k < 2; ++k)
      for (std::size_t i = 0; i < len[k] && i < parts[k].size(); ++i) {
        if (wild && parts[k][i] == '*') {
          std::fill(out.begin() + static_cast<long>(at[k] + i),
                    out.begin() + static_cast<long>(at[k] + len[k]), '?');
          break;
        }
        out[at[k] + i] = DosUpper(parts[k][i]);
      }
    return out;
  };
  std::string n = form(name, false), m = form(mask, true);
  for (std::size_t i = 0; i < 11; ++i)
    if (m[i] != '?' && m[i] != n[i]) return false;
  return true;
}

std::optional<std::string> DriveFolder(char letter) {
  char l = DosUpper(letter);
  if (l < 'A' || l >= 'A' + kDriveCount) return std::nullopt;
  if (auto v = GetEnv(std::string("VELK_") + l); v && !v->empty()) return *v;
  if (l == 'C') {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf)) return std::string(buf);
  }
  return std::nullopt;
}

bool DriveReady(char letter) {
  auto f = DriveFolder(letter);
  return f && IsDir(*f);
}

int MapPath(std::string_view path, std::string& hostPath) {
  Resolved r = Resolve(path);
  hostPath = r.host;
  return Set(r.code);
}

std::string SetupFolder() {
  std::string v = GetEnv("VELK").value_or("");
  if (v.empty()) return v;
  if (v[0] == '/') {
    if (v.back() != '/') v += '/';
  } else if (v.back() != ':' && !IsSep(v.back())) {
    v += '\\';
  }
  return v;
}

char CurrentDrive() { return fileState().drive; }

std::string CurrentFolder(char letter) {
  char l = DriveArg(letter);
  std::string out = std::string(1, l) + ":\\";
  if (l >= 'A' && l < 'A' + kDriveCount && !fileState().folders[l - 'A'].empty())
    out += fileState().folders[l - 'A'] + "\\";
  return out;
}

int SetCurrentFolder(std::string_view dosFolder) {
  Resolved r = Resolve(dosFolder);
  if (r.code) return Set(r.code);
  if (!r.drive || !r.exists || !IsDir(r.host)) return Set(kPathNotFound);
  std::string joined;
  for (const auto& p : r.dos) joined += (joined.empty() ? "" : "\\") + p;
  fileState().drive = r.drive;
  fileState().folders[r.drive - 'A'] = joined;
  return Set(kIoOk);
}

// ---- files ----

int OpenFile(File& f, std::string_view path, Mode mode) {
  f = {};
  std::string_view p = Trim(path);
  if (p.empty()) return Set(kFileNotFound);
  Resolved r = Resolve(p);
  if (r.code) return Set(r.code);
  if (IsSep(p.back())) return Set(r.exists && IsDir(r.host) ? kAccessDenied : kPathNotFound);
  struct stat st {};
  bool have = stat(r.host.c_str(), &st) == 0;
  if (have && S_ISDIR(st.st_mode)) return Set(kAccessDenied);

  OpenRecord rec;
  if (mode == Mode::Replace && (!have || S_ISREG(st.st_mode))) {
    if (have && access(r.host.c_str(), W_OK) != 0) return Set(ErrnoToIoCode(errno, IoOp::Open));
    rec.target = r.host;
    struct stat lst {};
    if (lstat(r.host.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
      // Replace the file the link points at, not the link.
      if (char* real = realpath(r.host.c_str(), nullptr)) {
        rec.target = real;
        std::free(real);
      }
    }
    std::string tmpl = Join(Parent(rec.target), "." + BaseName(rec.target) + ".XXXXXX");
    int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return Set(OpenCode(errno, rec.target));
    if (have) {
      fchmod(fd, st.st_mode & 07777);
      if (geteuid() == 0 && fchown(fd, st.st_uid, st.st_gid) != 0) {
        // keeping root's ownership is acceptable
      }
    } else {
      mode_t mask = umask(0);
      umask(mask);
      fchmod(fd, 0666 & ~mask);
    }
    rec.fd = fd;
    rec.temp = tmpl;
    rec.output = true;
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
  if (fd < 0) return Set(OpenCode(errno, r.host));
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (mode == Mode::Read && !S_ISREG(st.st_mode))) {
    close(fd);
    return Set(kAccessDenied);
  }
  ClearNonblock(fd);
  rec.fd = fd;
  rec.input = mode == Mode::Read;
  rec.output = !rec.input;
  return Register(f, std::move(rec));
}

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

int OpenDevice(File& f, std::string_view name) {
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
    return Set(kUnknownUnit);
  auto target = DeviceTarget(n);
  if (!target) return Set(kDriveNotReady);
  if ((*target)[0] == '|') {
    std::string cmd(Trim(std::string_view(*target).substr(1)));
    if (cmd.empty()) return Set(kDriveNotReady);
    rec.kind = OpenRecord::kPipe;
    if (int c = SpawnPipe(cmd, rec)) return Set(c);
    return Register(f, std::move(rec));
  }
  // A device node is never created; any other path is a file written from the start.
  bool node = target->rfind("/dev/", 0) == 0;
  int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (node ? 0 : O_CREAT | O_TRUNC);
  int fd = open(target->c_str(), flags, 0666);
  if (fd < 0) return Set(node && errno == ENOENT ? kDriveNotReady : OpenCode(errno, *target));
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return Set(kAccessDenied);
  }
  ClearNonblock(fd);
  rec.kind = OpenRecord::kDevice;
  rec.fd = fd;
  return Register(f, std::move(rec));
}

bool IsOpen(File f) { return Find(f) != nullptr; }

bool Eof(File f) {
  OpenRecord* r = Find(f);
  if (!r) {
    Set(kFileNotOpen);
    return true;
  }
  if (!r->input) {
    Set(kNotOpenForInput);
    return true;
  }
  if (r->rpos < r->rbuf.size()) return false;
  if (r->readError) return r->readErrorGiven;
  if (r->atEnd) return true;
  Fill(*r);
  if (r->readError) return false;  // the next read reports it
  return r->rpos >= r->rbuf.size();
}

int ReadLine(File f, std::string& line) {
  line.clear();
  OpenRecord* r = Find(f);
  if (!r) return Set(kFileNotOpen);
  if (!r->input) return Set(kNotOpenForInput);
  if (Eof(f)) return Set(r->readError);  // past the end: an empty line, as Eof tells the end
  while (true) {
    if (r->rpos >= r->rbuf.size()) {
      if (r->readError) return Set(TakeReadError(*r));
      if (r->atEnd) break;
      Fill(*r);
      continue;
    }
    auto nl = r->rbuf.find('\n', r->rpos);
    if (nl != std::string::npos) {
      line.append(r->rbuf, r->rpos, nl - r->rpos);
      r->rpos = nl + 1;
      break;
    }
    line.append(r->rbuf, r->rpos, std::string::npos);
    r->rpos = r->rbuf.size();
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return Set(kIoOk);
}

int ReadBytes(File f, void* buf, std::size_t n, std::size_t& got) {
  got = 0;
  OpenRecord* r = Find(f);
  if (!r) return Set(kFileNotOpen);
  if (!r->input) return Set(kNotOpenForInput);
  auto* out = static_cast<char*>(buf);
  while (got < n) {
    if (r->rpos >= r->rbuf.size()) {
      if (r->readError) return Set(TakeReadError(*r));
      if (r->atEnd) break;
      Fill(*r);
      continue;
    }
    std::size_t k = std::min(n - got, r->rbuf.size() - r->rpos);
    std::copy_n(r->rbuf.data() + r->rpos, k, out + got);
    r->rpos += k;
    got += k;
  }
  return Set(kIoOk);
}

int WriteBytes(File f, std::string_view bytes) {
  OpenRecord* r = Find(f);
  if (!r) return Set(kFileNotOpen);
  if (!r->output) return Set(kNotOpenForOutput);
  if (r->writeError) return Set(r->writeError);
  switch (r->kind) {
    case OpenRecord::kNul:
      return Set(kIoOk);
    case OpenRecord::kFile:
      r->wbuf.append(bytes);
      if (r->wbuf.size() >= kBufferSize) return Set(Flush(*r));
      return Set(kIoOk);
    case OpenRecord::kDevice:
    case OpenRecord::kPipe:
      // Unbuffered, so a failing printer shows at the line that failed.
      r->writeError = WriteAll(*r, bytes.data(), bytes.size());
      return Set(r->writeError);
  }
  return Set(kIoOk);
}

int WriteLine(File f, std::string_view line) {
  std::string s(line);
  s += "\r\n";
  return WriteBytes(f, s);
}

int CloseFile(File& f) {
  auto it = table().files.find(f.id);
  f = {};
  if (it == table().files.end()) return Set(kFileNotOpen);
  OpenRecord r = std::move(it->second);
  table().files.erase(it);
  int code = r.output ? Flush(r) : 0;
  if (!code && !r.temp.empty() && fsync(r.fd) != 0) code = ErrnoToIoCode(errno, IoOp::Write);
  if (r.fd >= 0 && close(r.fd) != 0 && !code && r.output)
    code = r.kind == OpenRecord::kFile ? ErrnoToIoCode(errno, IoOp::Write) : DeviceWriteCode(errno);
  if (r.pid > 0) {
    int c = WaitChild(r.pid);
    if (!code) code = c;
  }
  if (!r.temp.empty()) {
    if (code) {
      unlink(r.temp.c_str());
    } else if (rename(r.temp.c_str(), r.target.c_str()) != 0) {
      code = ErrnoToIoCode(errno, IoOp::Write);
      unlink(r.temp.c_str());
    } else {
      int dfd = open(Parent(r.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
      }
    }
  }
  return Set(code);
}

void AbortFile(File& f) {
  auto it = table().files.find(f.id);
  f = {};
  if (it == table().files.end()) return;
  OpenRecord r = std::move(it->second);
  table().files.erase(it);
  if (r.temp.empty() && r.output) Flush(r);  // a plain file keeps what was written
  if (r.fd >= 0) close(r.fd);
  if (r.pid > 0) WaitChild(r.pid);
  if (!r.temp.empty()) unlink(r.temp.c_str());
}

int OpenFileCount() { return static_cast<int>(table().files.size()); }

// ---- directory, drive and file information ----

int FindFiles(std::string_view pattern, std::vector<DirEntry>& out) {
  out.clear();
  std::string_view s = Trim(pattern);
  std::string_view folder, mask;
  auto pos = s.find_last_of("\\/");
  if (pos != std::string_view::npos) {
    folder = s.substr(0, pos + 1);
    mask = s.substr(pos + 1);
  } else if (s.size() >= 2 && s[1] == ':') {
    folder = s.substr(0, 2);
    mask = s.substr(2);
  } else {
    mask = s;
  }
  if (mask.empty()) mask = "*.*";
  Resolved r = Resolve(folder);
  if (r.code) return Set(r.code);
  if (!r.exists || !IsDir(r.host)) return Set(kPathNotFound);
  DIR* d = opendir(r.host.c_str());
  if (!d) return Set(ErrnoToIoCode(errno, IoOp::Open));
  while (dirent* e = readdir(d)) {
    std::string_view hn = e->d_name;
    if (hn == "." || hn == "..") continue;
    auto name = HostNameToCp437(hn);
    if (!name || !Fits83(*name) || !MatchesMask(*name, mask)) continue;
    struct stat st {};
    if (stat(Join(r.host, std::string(hn)).c_str(), &st) != 0) continue;  // a dangling link
    out.push_back(EntryOf(st, *name));
  }
  closedir(d);
  std::sort(out.begin(), out.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return Set(kIoOk);
}

int GetFileInfo(std::string_view path, DirEntry& out) {
  out = {};
  Resolved r = Resolve(path);
  if (r.code) return Set(r.code);
  struct stat st {};
  if (!r.exists || stat(r.host.c_str(), &st) != 0) return Set(OpenCode(ENOENT, r.host));
  std::string base = BaseName(r.host);
  auto name = HostNameToCp437(base);
  out = EntryOf(st, name ? *name : (r.dos.empty() ? std::string() : r.dos.back()));
  return Set(kIoOk);
}

bool FileExists(std::string_view path) {
  if (Trim(path).empty()) return false;
  Resolved r = Resolve(path);
  if (r.code || !r.exists) return false;
  int fd = open(r.host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  return ok;
}

int DeleteFile(std::string_view path) {
  if (Trim(path).empty()) return Set(kFileNotFound);
  Resolved r = Resolve(path);
  if (r.code) return Set(r.code);
  struct stat st {};
  if (!r.exists || lstat(r.host.c_str(), &st) != 0) return Set(kFileNotFound);
  // A folder, or a file shown as read-only, is refused as DOS refuses it.
  if (S_ISDIR(st.st_mode)) return Set(kAccessDenied);
  if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) return Set(kAccessDenied);
  if (unlink(r.host.c_str()) != 0) return Set(OpenCode(errno, r.host));
  return Set(kIoOk);
}

int DiskFree(char drive, int64_t& bytes) {
  bytes = 0;
  auto folder = DriveFolder(DriveArg(drive));
  if (!folder || !IsDir(*folder)) return Set(kDriveNotReady);
  struct statvfs sv {};
  if (statvfs(folder->c_str(), &sv) != 0) return Set(ErrnoToIoCode(errno, IoOp::Read));
  bytes = static_cast<int64_t>(sv.f_bavail) * static_cast<int64_t>(sv.f_frsize);
  return Set(kIoOk);
}

int VolumeLabel(char drive, std::string& label) {
  label.clear();
  auto folder = DriveFolder(DriveArg(drive));
  if (!folder || !IsDir(*folder)) return Set(kDriveNotReady);
  char* real = realpath(folder->c_str(), nullptr);
  if (!real) return Set(kDriveNotReady);
  std::string base = BaseName(real);
  std::free(real);
  label = DosUpper(Utf8ToCp437(base));
  if (label.size() > 11) label.resize(11);
  return Set(kIoOk);
}

}  // namespace platform
