#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <climits>
#include <cstdlib>
#include <ostream>

#include "platform/files.h"
#include "platform/files_detail.h"
#include "platform/host.h"
#include "platform/text.h"

// Names, paths and drives: DOS paths mapped onto host folders.
namespace platform {

namespace detail {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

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

std::string TempPrefix(const std::string& target) {
  constexpr std::size_t kRoom = NAME_MAX - 8;  // "." before, "." and 6 characters after
  std::string name = BaseName(target);
  if (name.size() > kRoom) {
    std::size_t cut = kRoom;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    name.resize(cut);
  }
  return Join(Parent(target), "." + name + ".");
}

std::optional<std::string> HostNameToCp437(std::string_view utf8) { return HostToCp437(utf8); }

namespace {

// The host name of dir's entry for a code page 437 name taken only as spelled; empty when there
// is none. isDir tells whether the entry is a folder (or a link to one).
std::string ExactEntry(const std::string& dir, const std::string& cpName, bool& isDir) {
  std::string exact = Cp437ToUtf8(cpName);
  struct stat st {};
  isDir = false;
  if (lstat(Join(dir, exact).c_str(), &st) != 0) return {};
  isDir = S_ISLNK(st.st_mode) ? IsDir(Join(dir, exact)) : S_ISDIR(st.st_mode);
  return exact;
}

// The host name of dir's entry for a code page 437 name: the exact spelling when it exists,
// else the first (by host name) entry equal ignoring case; empty when there is none.
std::string FindEntry(const std::string& dir, const std::string& cpName, bool& isDir) {
  if (std::string exact = ExactEntry(dir, cpName, isDir); !exact.empty()) return exact;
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
  if (!best.empty()) isDir = IsDir(Join(dir, best));
  return best;
}

// FindEntry for a folder on the way to the last name, kept when the run keeps folders.
std::string FindFolder(const std::string& dir, const std::string& cpName, bool& isDir) {
  FileState& s = fileState();
  if (!s.keepFolders) return FindEntry(dir, cpName, isDir);
  const std::string key = dir + '\0' + cpName;
  if (auto it = s.folderNames.find(key); it != s.folderNames.end()) {
    isDir = it->second.isDir;
    return it->second.name;
  }
  std::string name = FindEntry(dir, cpName, isDir);
  if (!name.empty() && isDir) s.folderNames[key] = {name, isDir};
  return name;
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

}  // namespace

Resolved Resolve(std::string_view path, Naming naming) {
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
    bool last = i + 1 == parts.size(), isDir = false;
    std::string name = !last                    ? FindFolder(cur, parts[i], isDir)
                       : naming == Naming::Dos ? FindEntry(cur, parts[i], isDir)
                                               : ExactEntry(cur, parts[i], isDir);
    if (name.empty()) {
      if (!last) {
        r.code = kPathNotFound;
        return r;
      }
      cur = Join(cur, Cp437ToUtf8(parts[i]));
      r.exists = false;
    } else {
      cur = Join(cur, name);
      if (!last && !isDir) {
        r.code = kPathNotFound;
        return r;
      }
    }
  }
  r.host = cur;
  return r;
}

IoCode OpenCode(int err, const std::string& host) {
  if (err == ENOENT && !IsDir(Parent(host))) return kPathNotFound;
  return ErrnoToIoCode(err, IoOp::Open);
}

char DriveArg(char drive) { return drive ? DosUpper(drive) : CurrentDrive(); }

}  // namespace detail

using namespace detail;

FileState& fileState() {
  static FileState s;
  return s;
}

namespace {

// The cause texts of the file error table, indexed by the code; codes without one stay empty.
constexpr auto kCauseTexts = [] {
  std::array<std::string_view, 256> t{};
  auto at = [&t](IoCode c) -> std::string_view& { return t[CodeNumber(c)]; };
  at(kFileNotFound) = "File not found";
  at(kPathNotFound) = "Path not found";
  at(kTooManyOpenFiles) = "Too many open files";
  at(kAccessDenied) = "File acess denied";
  at(kDiskReadError) = "Disk read error";
  at(kDiskWriteError) = "Disk write error (disk full)";
  at(kFileNotAssigned) = "File not assigned";
  at(kFileNotOpen) = "File not open";
  at(kNotOpenForInput) = "File not open for input";
  at(kNotOpenForOutput) = "File not open for output";
  at(kInvalidNumericFormat) = "Invalid numeric format";
  at(kInvalidName) = "Not a valid DOS file name";
  at(kNotRegularFile) = "Not a regular file";
  at(kWriteProtected) = "Disk is write protected";
  at(kUnknownUnit) = "Unknown unit";
  at(kDriveNotReady) = "Drive not ready";
  at(kCrcError) = "CRC error in data";
  at(kDeviceWriteFault) = "Device write fault";
  at(kDeviceReadFault) = "Device read fault";
  at(kEscPressed) = "You pressed [Esc] key";
  return t;
}();

}  // namespace

std::string CauseText(IoCode c) {
  if (const std::string_view text = kCauseTexts[CodeNumber(c)]; !text.empty()) return std::string(text);
  std::string number = std::to_string(CodeNumber(c));
  return std::string(3 - std::min<std::size_t>(3, number.size()), ' ') + number;
}

void PrintTo(IoCode c, std::ostream* os) { *os << CodeNumber(c) << " (" << CauseText(c) << ")"; }

IoCode ErrnoToIoCode(int err, IoOp op) {
  switch (err) {
    case 0:
      return kIoOk;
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
  // The environment's values are code page 437 in the program; the folder is a host name.
  if (auto v = GetEnv(std::string("VELK_") + l); v && !v->empty()) return Cp437ToUtf8(*v);
  if (l == 'C') {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf)) return std::string(buf);
  }
  return std::nullopt;
}

std::optional<std::string> ProcessFolder() {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return std::nullopt;
  auto cp = HostToCp437(buf);
  if (!cp) return std::nullopt;
  if (cp->empty() || cp->back() != '/') *cp += '/';
  return cp;
}

bool DriveReady(char letter) {
  auto f = DriveFolder(letter);
  return f && IsDir(*f);
}

IoCode MapPath(std::string_view path, std::string& hostPath, Naming naming) {
  Resolved r = Resolve(path, naming);
  hostPath = r.host;
  return r.code;
}

std::optional<std::string> HostName(std::string_view path, Naming naming) {
  const Resolved r = Resolve(path, naming);
  if (r.code != kIoOk || r.host.empty()) return std::nullopt;
  return HostNameToCp437(BaseName(r.host));
}

namespace {

// A host path with its folders resolved (links followed); the last name kept as it is when it
// does not exist.
std::string Canonical(const std::string& host) {
  if (char* real = realpath(host.c_str(), nullptr)) {
    std::string out(real);
    std::free(real);
    return out;
  }
  if (char* dir = realpath(Parent(host).c_str(), nullptr)) {
    std::string out = Join(dir, BaseName(host));
    std::free(dir);
    return out;
  }
  return host;
}

}  // namespace

bool SameFile(std::string_view a, std::string_view b) {
  const Resolved ra = Resolve(Trim(a)), rb = Resolve(Trim(b));
  if (ra.code != kIoOk || rb.code != kIoOk) return false;
  struct stat sa {}, sb {};
  const bool hasA = stat(ra.host.c_str(), &sa) == 0;
  const int errA = errno;
  const bool hasB = stat(rb.host.c_str(), &sb) == 0;
  const int errB = errno;
  if (hasA && hasB) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  // A file that exists is never one that does not (a new file named for a run's output).
  if ((hasA && errB == ENOENT) || (hasB && errA == ENOENT)) return false;
  return Canonical(ra.host) == Canonical(rb.host);
}

namespace {

// The program's own configuration file, whose place marks a setup folder in use.
constexpr const char* kOwnConfig = "R40.CFG";

// The folder the desktop rules give a program's settings: $XDG_CONFIG_HOME/r40/, or
// ~/.config/r40/ when that is unset, empty or not absolute; empty without HOME either.
std::string UserSetupFolder() {
  std::string base = GetEnv("XDG_CONFIG_HOME").value_or("");
  if (base.empty() || base[0] != '/') {
    base = GetEnv("HOME").value_or("");
    if (base.empty() || base[0] != '/') return "";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    base += base == "/" ? ".config" : "/.config";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/r40/";
}

}  // namespace

std::string SetupFolder() {
  std::string v = GetEnv("VELK").value_or("");
  if (v.empty()) {
    const std::string user = UserSetupFolder();
    // A setup that an older version kept in the current folder stays in use there until the
    // user moves it.
    if (user.empty() || (!FileExists(user + kOwnConfig) && FileExists(kOwnConfig))) return "";
    return user;
  }
  if (v[0] == '/') {
    if (v.back() != '/') v += '/';
  } else if (v.back() != ':' && !IsSep(v.back())) {
    v += '\\';
  }
  return v;
}

IoCode MakeSetupFolder() {
  if (!GetEnv("VELK").value_or("").empty()) return kIoOk;  // the user's own folder, as it is
  const std::string folder = SetupFolder();
  if (folder.empty()) return kIoOk;
  // Each missing folder on the way is made private, as the desktop rules ask of these.
  const std::string host = Cp437ToUtf8(folder);
  for (std::size_t at = host.find('/', 1); at != std::string::npos; at = host.find('/', at + 1)) {
    const std::string part = host.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return ErrnoToIoCode(errno, IoOp::Open);
  }
  struct stat st {};
  if (stat(host.c_str(), &st) != 0) return ErrnoToIoCode(errno, IoOp::Open);
  return S_ISDIR(st.st_mode) ? kIoOk : kPathNotFound;
}

char CurrentDrive() { return fileState().drive; }

std::string CurrentFolder(char letter) {
  char l = DriveArg(letter);
  std::string out = std::string(1, l) + ":\\";
  if (l >= 'A' && l < 'A' + kDriveCount && !fileState().folders[l - 'A'].empty())
    out += fileState().folders[l - 'A'] + "\\";
  return out;
}

IoCode SetCurrentFolder(std::string_view dosFolder) {
  Resolved r = Resolve(dosFolder);
  if (r.code != kIoOk) return r.code;
  if (!r.drive || !r.exists || !IsDir(r.host)) return kPathNotFound;
  std::string joined;
  for (const auto& p : r.dos) joined += (joined.empty() ? "" : "\\") + p;
  fileState().drive = r.drive;
  fileState().folders[r.drive - 'A'] = joined;
  return kIoOk;
}

}  // namespace platform
