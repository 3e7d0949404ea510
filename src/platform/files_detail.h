// Internals shared by the file layer's sources: open records, path resolution, error codes.
#pragma once
#include <spawn.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace platform::detail {

inline constexpr std::size_t kBufferSize = 64 * 1024;
// Reads and writes of at least these sizes bypass the buffer when it is empty.
inline constexpr std::size_t kDirectRead = 4 * 1024, kDirectWrite = 4 * 1024;
inline constexpr std::size_t kFirstFill = 4 * 1024;

struct OpenRecord {
  // kDevice: a printer or serial port, or a file made write-through (WriteThrough).
  enum Kind { kFile, kNul, kDevice, kPipe } kind = kFile;
  int fd = -1;
  bool input = false;
  bool output = false;
  std::string rbuf;
  std::size_t rpos = 0;
  bool atEnd = false;
  IoCode readError = kIoOk;
  bool readErrorGiven = false;
  std::string wbuf;
  IoCode writeError = kIoOk;  // the first failure; the file stays failed
  bool replace = false;  // Replace: the new contents go to target only at CloseFile
  bool unnamed = false;  // the new contents have no name yet (O_TMPFILE)
  std::string temp;      // else their temporary name beside the target
  std::string target;
  bool targetExisted = false;  // target was a file when the Replace was opened
  pid_t pid = -1;
};

// OS handles live here, outside the copyable FileState.
struct Table {
  std::map<int, OpenRecord> files;
  int nextId = 1;
  bool unnamedTemps = true;  // false makes Replace use a named temporary (tests of that path)
  int procFds = -1;  // /proc/self/fd can be used: 1 yes, 0 no, -1 not asked yet
  int deviceTimeoutMs = 10000;  // SetDeviceTimeout
};
Table& table();
OpenRecord* Find(File f);
// Records an open record under a new handle.
IoCode Register(File& f, OpenRecord rec);

std::string_view Trim(std::string_view s);
inline bool IsSep(char c) { return c == '\\' || c == '/'; }
bool IsDir(const std::string& p);
std::string Join(const std::string& dir, const std::string& name);
std::string Parent(const std::string& p);
std::string BaseName(const std::string& p);
// The start of a Replace's temporary beside target: its folder, "." and target's name, cut so
// that the 6 characters after it still make a name the host takes, and ".".
std::string TempPrefix(const std::string& target);
// A host (UTF-8) name in code page 437, or nothing when a character has no printable form.
std::optional<std::string> HostNameToCp437(std::string_view utf8);

struct Resolved {
  IoCode code = kIoOk;
  std::string host;
  char drive = 0;  // 0 for a host path
  std::vector<std::string> dos;
  bool exists = false;  // the last component was found
};

// A DOS or host path resolved on the host, existing components found regardless of case (the
// last one, with Exact naming, only as spelled).
Resolved Resolve(std::string_view path, Naming naming = Naming::Dos);
// The table code of a failed open: 3 when the folder itself is missing.
IoCode OpenCode(int err, const std::string& host);
IoCode DeviceWriteCode(int err);
void ClearNonblock(int fd);
// Writes everything; a write that makes no progress counts as a full disk.
IoCode WriteAll(OpenRecord& r, const char* p, std::size_t n);
// Writes to a device or printer command without hanging (devicewrite.cpp): bytes that the device
// did not take within the device timeout stay in wbuf for the next write and give 160.
IoCode WriteDevice(OpenRecord& r, std::string_view bytes);
// Waits for a printer command; 160 unless it exited with 0.
IoCode WaitChild(pid_t pid);
// A printer command that is given up: up to graceMs for its shell to end by itself, then its
// whole process group is ended. The shell stays to be reaped (WaitChild).
void EndCommand(pid_t pid, int graceMs);
// The wait a closed file gives its command before ending it (three device timeouts).
int CommandGraceMs();
// Starts argv (argv[0] looked up on PATH when search) in a process group of its own, so that
// ending the group ends all it starts, with the signals given their default actions again.
// The spawn's error number; 0 and pid set when it started.
int SpawnInGroup(const char* path, char* const argv[], const posix_spawn_file_actions_t* fa,
                 std::initializer_list<int> defaults, bool search, pid_t& pid);
// Milliseconds of the monotonic clock: how long a device or a command has been waited for.
inline int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
// The drive letter of an argument, 0 meaning the current drive.
char DriveArg(char drive);

}  // namespace platform::detail
