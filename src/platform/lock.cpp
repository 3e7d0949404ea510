#include "platform/lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files_detail.h"

namespace platform {

OwnerLock TakeOwnerLock(int fd) {
  int rc;
  do rc = flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc == 0) return OwnerLock::Taken;
  return errno == EWOULDBLOCK ? OwnerLock::Held : OwnerLock::None;
}

int LockUnheld(const std::string& hostPath) {
  // O_NONBLOCK: a FIFO of that name must not stop the open.
  const int fd = open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  if (TakeOwnerLock(fd) != OwnerLock::Taken) {
    close(fd);
    return -1;
  }
  return fd;
}

namespace {

// True when name is prefix (".NAME.") followed by 6 letters or digits.
bool IsTempName(std::string_view name, std::string_view prefix) {
  constexpr std::size_t kSuffix = 6;
  if (name.size() != prefix.size() + kSuffix || !name.starts_with(prefix)) return false;
  for (const char c : name.substr(prefix.size())) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

}  // namespace

int RemoveLeftoverTemps(const std::string& hostTarget) {
  const std::string dir = detail::Parent(hostTarget), prefix = detail::BaseName(detail::TempPrefix(hostTarget));
  DIR* d = opendir(dir.c_str());
  if (!d) return 0;
  int removed = 0;
  while (const dirent* e = readdir(d)) {
    if (!IsTempName(e->d_name, prefix)) continue;
    const std::string path = detail::Join(dir, e->d_name);
    const int fd = LockUnheld(path);
    if (fd < 0) continue;
    // Only the file that was locked: a writer may have put a new one in its place meanwhile.
    struct stat held {}, named {};
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && lstat(path.c_str(), &named) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino && unlink(path.c_str()) == 0)
      ++removed;
    close(fd);
  }
  closedir(d);
  return removed;
}

}  // namespace platform
