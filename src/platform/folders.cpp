#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "platform/files.h"
#include "platform/files_detail.h"
#include "platform/text.h"

// Folders, drives and file information: directory search, file details, delete, free space,
// volume labels.
namespace platform {

using namespace detail;

namespace {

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

// Folder and mask of a search pattern ("C:\PROM\*.R40"); no mask means "*.*".
std::pair<std::string_view, std::string_view> SplitPattern(std::string_view pattern) {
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
  return {folder, mask};
}

DirEntry EntryOf(const struct stat& st, std::string name) {
  DirEntry e;
  e.attr = AttrOf(st, name);
  e.name = std::move(name);
  e.size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
  e.time = LocalTime(st.st_mtime);
  return e;
}

// The folder a pattern names, opened for reading, and the mask of its last part.
IoCode OpenPatternFolder(std::string_view pattern, Resolved& r, std::string& mask, DIR*& d) {
  const auto split = SplitPattern(pattern);
  mask = std::string(split.second);
  r = Resolve(split.first);
  if (r.code != kIoOk) return r.code;
  if (!r.exists || !IsDir(r.host)) return kPathNotFound;
  d = opendir(r.host.c_str());
  return d ? kIoOk : ErrnoToIoCode(errno, IoOp::Open);
}

}  // namespace

IoCode FindFiles(std::string_view pattern, std::vector<DirEntry>& out) {
  out.clear();
  Resolved r;
  std::string mask;
  DIR* d = nullptr;
  if (const IoCode code = OpenPatternFolder(pattern, r, mask, d); code != kIoOk) return code;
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
  return kIoOk;
}

IoCode ListFolder(std::string_view pattern, std::size_t room, FolderList& out) {
  out = {};
  Resolved r;
  std::string mask;
  DIR* d = nullptr;
  if (const IoCode code = OpenPatternFolder(pattern, r, mask, d); code != kIoOk) return code;
  const int fd = dirfd(d);
  // The directory's own type of an entry spares a stat where it is plain; links and file
  // systems that give no type are looked at (a link counts as what it leads to).
  struct Candidate {
    std::string name, host;
  };
  std::vector<Candidate> files;
  while (dirent* e = readdir(d)) {
    const std::string_view hn = e->d_name;
    if (hn.empty() || hn[0] == '.') continue;  // hidden, and "." and ".."
    const unsigned char type = e->d_type;
    if (type != DT_DIR && type != DT_REG && type != DT_LNK && type != DT_UNKNOWN) continue;  // system
    auto name = HostNameToCp437(hn);
    if (!name || !Fits83(*name)) continue;
    struct stat st {};
    if (type != DT_REG) {
      if (fstatat(fd, e->d_name, &st, 0) != 0) continue;  // a dangling link
      if (S_ISDIR(st.st_mode)) {
        out.folders.push_back(EntryOf(st, std::move(*name)));
        continue;
      }
      if (!S_ISREG(st.st_mode)) continue;
    }
    if (MatchesMask(*name, mask)) files.push_back({std::move(*name), std::string(hn)});
  }
  // The files that fit, by name; one that is gone by now makes room for the next.
  const std::size_t want = room > out.folders.size() ? room - out.folders.size() : 0;
  auto byName = [](const Candidate& a, const Candidate& b) { return a.name < b.name; };
  std::size_t next = 0;
  while (out.files.size() < want && next < files.size()) {
    const std::size_t take = std::min(want - out.files.size(), files.size() - next);
    const auto from = files.begin() + static_cast<long>(next), to = from + static_cast<long>(take);
    if (to != files.end()) std::nth_element(from, to, files.end(), byName);
    for (auto it = from; it != to; ++it) {
      struct stat st {};
      if (fstatat(fd, it->host.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode))
        out.files.push_back(EntryOf(st, std::move(it->name)));
    }
    next += take;
  }
  out.filesLeft = files.size() - next;
  closedir(d);
  return kIoOk;
}

IoCode GetFileInfo(std::string_view path, DirEntry& out) {
  out = {};
  Resolved r = Resolve(path);
  if (r.code != kIoOk) return r.code;
  struct stat st {};
  if (!r.exists || stat(r.host.c_str(), &st) != 0) return OpenCode(ENOENT, r.host);
  std::string base = BaseName(r.host);
  auto name = HostNameToCp437(base);
  out = EntryOf(st, name ? *name : (r.dos.empty() ? std::string() : r.dos.back()));
  return kIoOk;
}

std::optional<int64_t> ModifiedTime(std::string_view path) {
  if (Trim(path).empty()) return std::nullopt;
  const Resolved r = Resolve(path);
  struct stat st {};
  if (r.code != kIoOk || !r.exists || stat(r.host.c_str(), &st) != 0) return std::nullopt;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool FileExists(std::string_view path) {
  if (Trim(path).empty()) return false;
  Resolved r = Resolve(path);
  if (r.code != kIoOk || !r.exists) return false;
  int fd = open(r.host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  return ok;
}

bool IsSpecialFile(std::string_view path) {
  if (Trim(path).empty()) return false;
  Resolved r = Resolve(path);
  struct stat st {};
  if (r.code != kIoOk || !r.exists || stat(r.host.c_str(), &st) != 0) return false;
  return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

IoCode DeleteFile(std::string_view path) {
  if (Trim(path).empty()) return kFileNotFound;
  Resolved r = Resolve(path);
  if (r.code != kIoOk) return r.code;
  struct stat st {};
  if (!r.exists || lstat(r.host.c_str(), &st) != 0) return kFileNotFound;
  // A folder, or a file shown as read-only, is refused as DOS refuses it.
  if (S_ISDIR(st.st_mode)) return kAccessDenied;
  if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) return kAccessDenied;
  if (unlink(r.host.c_str()) != 0) return OpenCode(errno, r.host);
  return kIoOk;
}

IoCode DiskFree(char drive, int64_t& bytes) {
  bytes = 0;
  auto folder = DriveFolder(DriveArg(drive));
  if (!folder || !IsDir(*folder)) return kDriveNotReady;
  struct statvfs sv {};
  if (statvfs(folder->c_str(), &sv) != 0) return ErrnoToIoCode(errno, IoOp::Read);
  bytes = static_cast<int64_t>(sv.f_bavail) * static_cast<int64_t>(sv.f_frsize);
  return kIoOk;
}

IoCode VolumeLabel(char drive, std::string& label) {
  label.clear();
  auto folder = DriveFolder(DriveArg(drive));
  if (!folder || !IsDir(*folder)) return kDriveNotReady;
  char* real = realpath(folder->c_str(), nullptr);
  if (!real) return kDriveNotReady;
  std::string base = BaseName(real);
  std::free(real);
  label = DosUpper(Utf8ToCp437(base));
  if (label.size() > 11) label.resize(11);
  return kIoOk;
}

}  // namespace platform
