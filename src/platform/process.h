// Programs run without a shell: an argument vector, a group of their own, standard input from
// /dev/null, output collected without blocking, a time limit, and a private folder for the files
// handed to them.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class RunEnd {
  Exited,      // status: the exit code
  Signalled,   // status: the signal that ended it
  NotStarted,  // status: errno of the start (ENOENT: no such program)
  TimedOut,
  Cancelled,   // the caller's poll said stop, or a stop signal came
  OutputFlood, // more output than the limit: ended, as it would never stop
};

struct RunResult {
  RunEnd end = RunEnd::NotStarted;
  int status = 0;
  std::string output;  // the last bytes of standard output and standard error together
  int64_t elapsedMs = 0;
};

struct RunLimits {
  int64_t timeoutMs = 120000;
  std::size_t maxOutput = 1 << 20;  // bytes of output before the program counts as flooding
  std::size_t keepOutput = 4096;    // bytes of the output's end that are kept
};

// Why a program could not be started, from the error number of its start.
enum class StartFault {
  NotFound,             // no such program (on PATH, or at the path given)
  NotExecutable,        // not a file that may be run
  NoInterpreterLine,    // a text file without #! in its first line
  InterpreterNotFound,  // the program is there, the interpreter its #! line names is not
  Other,
};
StartFault WhyNotStarted(std::string_view program, int err);

// Called about every 100 ms with the time since the start; true ends the run as Cancelled.
using RunPoll = std::function<bool(int64_t elapsedMs)>;

// Runs argv[0] (found on PATH when it has no slash) with the arguments as given, under a
// supervisor process. Whatever the end, the program's whole process group and every process it
// started are gone when this returns, and they go too when this process dies, even by SIGKILL.
RunResult RunProgram(const std::vector<std::string>& argv, const RunLimits& limits, const RunPoll& poll);

// A folder of mode 0700 under TMPDIR (or /tmp), removed with all it holds (folders made in it
// too) when the object goes, by AbortProcesses, which the stop by a signal runs, and by the
// supervisor of a running program when this process dies. It is locked (flock) while this
// process runs, so a later start knows a leftover by its lock being free (RemoveStaleFolders).
class PrivateFolder {
 public:
  PrivateFolder();
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  bool ok() const { return !path_.empty(); }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
  // Writes a file whole; false on any failure.
  bool write(std::string_view name, std::string_view bytes) const;
  // A file's bytes, at most max + 1 of them (so a longer file shows as longer); nothing when it
  // cannot be read.
  std::optional<std::string> read(std::string_view name, std::size_t max) const;

 private:
  std::string path_;
  int lock_ = -1;
};

// Removes the private folders under TMPDIR (or /tmp) that no running process holds, leftovers of
// a run that could not remove them; the number removed.
int RemoveStaleFolders();

// Ends a running program's group and removes the private folders: the way out after a signal.
void AbortProcesses();

}  // namespace platform
