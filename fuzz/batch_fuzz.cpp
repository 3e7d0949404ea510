// libFuzzer target: a batch command line and the files it names. The first byte picks the
// option (its low five bits) and which programmer commands the environment names (the top
// bits); the bytes up to the first NUL are its further arguments, one per line; what follows is
// the file A.R40, after a second NUL the file B.BIN, after a third the channel plan C.CSV, all
// in the current folder. The programmer's commands are cp and true, run in this process by a fake
// behind the platform's program seam (a fork and exec per input would hold the rate far below a
// thousand a second): the chip "written" lands in CHIP.BIN and the chip "read" is B.BIN. A run
// must end with an exit code of the batch mode, no file left open and nothing beside the files
// but what the option wrote.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/process.h"
#include "batch/batch.h"
#include "program/program.h"
#include "scratch.h"
#include "support/reset.h"

extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

namespace {

// Every option of the batch mode, and one that is none.
constexpr const char* kOptions[] = {"--plan",      "--info",      "--check",       "--diff",       "--export-srec",
                                    "--export-bin", "--export-hex", "--import-bin",  "--export-csv", "--apply-csv",
                                    "--replace-csv", "--new",       "--program",     "--verify",     "--read-chip",
                                    "--help",      "--version",   "--nonsense"};

// While the batch runs, its current folder is the scratch folder and its standard output and
// error go nowhere; the fuzzer's own folder and report stay.
struct Quiet {
  int out = dup(1), err = dup(2), here = open(".", O_RDONLY | O_DIRECTORY);
  explicit Quiet(const std::string& folder) {
    if (chdir(folder.c_str()) != 0) std::abort();
    std::fflush(nullptr);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    close(null);
  }
  ~Quiet() {
    std::fflush(nullptr);
    dup2(out, 1);
    dup2(err, 2);
    close(out);
    close(err);
    if (fchdir(here) != 0) std::abort();
    close(here);
  }
};

// What the stand-in commands do, without starting them: cp FROM TO copies a file (relative names
// in the current folder, where the batch runs), true succeeds. Anything else is not found.
platform::RunResult FakeProgram(const std::vector<std::string>& argv, const platform::RunLimits&,
                                const platform::RunPoll&) {
  platform::RunResult r;
  if (argv.empty()) {
    r.status = ENOENT;
    return r;
  }
  r.end = platform::RunEnd::Exited;
  if (argv[0] == "true") return r;
  if (argv[0] == "cp" && argv.size() == 3) {
    std::FILE* in = std::fopen(argv[1].c_str(), "rb");
    std::FILE* out = in ? std::fopen(argv[2].c_str(), "wb") : nullptr;
    bool ok = in && out;
    char buf[8192];
    for (std::size_t n; ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0;) ok = std::fwrite(buf, 1, n, out) == n;
    if (in) std::fclose(in);
    if (out && std::fclose(out) != 0) ok = false;
    if (!ok) {
      r.status = 1;
      r.output = "cp: cannot copy " + argv[1] + " to " + argv[2] + "\n";
    }
    return r;
  }
  r.end = platform::RunEnd::NotStarted;
  r.status = ENOENT;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string& folder = fuzz::ScratchFolder();
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t argsEnd = rest.find('\0');
  const std::string_view argText = rest.substr(0, argsEnd);
  rest = argsEnd == std::string_view::npos ? std::string_view() : rest.substr(argsEnd + 1);
  // The next file, up to the next NUL.
  auto take = [&rest] {
    const std::size_t end = rest.find('\0');
    const std::string_view file = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return file;
  };
  const std::string_view a = take(), b = take(), csv = take();

  std::vector<std::string> args{kOptions[(data[0] & 31) % (sizeof kOptions / sizeof *kOptions)]};
  if (!argText.empty()) {
    for (std::size_t i = 0; args.size() < 5;) {
      const std::size_t end = argText.find('\n', i);
      args.emplace_back(argText.substr(i, end == std::string_view::npos ? end : end - i));
      if (end == std::string_view::npos) break;
      i = end + 1;
    }
  }
  fuzz::EmptyFolder(folder);
  fuzz::WriteFile(folder + "/A.R40", reinterpret_cast<const uint8_t*>(a.data()), a.size());
  fuzz::WriteFile(folder + "/B.BIN", reinterpret_cast<const uint8_t*>(b.data()), b.size());
  fuzz::WriteFile(folder + "/C.CSV", reinterpret_cast<const uint8_t*>(csv.data()), csv.size());

  std::string velk = "VELK=" + folder, drive = "VELK_C=" + folder;
  std::string date = "SOURCE_DATE_EPOCH=1798000000";
  // The programmer's commands, run without a shell: bit 5 leaves out the read command, bit 6
  // the blank check, bit 7 the write command.
  std::string write = "VELK_PROG_WRITE=cp {file} CHIP.BIN", read = "VELK_PROG_READ=cp B.BIN {file}";
  std::string blank = "VELK_PROG_BLANK=true {device}", timeout = "VELK_PROG_TIMEOUT=5";
  std::vector<char*> envp = {velk.data(), drive.data(), date.data(), timeout.data()};
  if (!(data[0] & 32)) envp.push_back(read.data());
  if (!(data[0] & 64)) envp.push_back(blank.data());
  if (!(data[0] & 128)) envp.push_back(write.data());
  envp.push_back(nullptr);
  testing_support::ResetAll();
  platform::state().runProgram = FakeProgram;
  program::InstallBatchServices();
  int code = 0;
  {
    // The batch installs the program's signal handlers, process-wide; libFuzzer's own come
    // back afterwards. (Its SIGALRM time-out check would reach the program's handler while a
    // run is under way, from any thread, and end the run as a signal from outside does:
    // tools/fuzz.sh runs this target without it and bounds the whole run instead.)
    constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXFSZ};
    struct sigaction saved[sizeof kSignals / sizeof *kSignals];
    for (std::size_t i = 0; i < sizeof kSignals / sizeof *kSignals; ++i) sigaction(kSignals[i], nullptr, &saved[i]);
    {
      Quiet quiet(folder);
      // No host is installed: a batch run that waited for a key would stop here.
      code = batch::RunBatch(args, envp.data());
    }
    for (std::size_t i = 0; i < sizeof kSignals / sizeof *kSignals; ++i) sigaction(kSignals[i], &saved[i], nullptr);
  }
  if (code < 0 || code > 2) std::abort();
  if (platform::OpenFileCount() != 0) std::abort();
  // A replacement written beside its target is hidden until it is complete: none may stay.
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] == '.' && std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..") std::abort();
    closedir(d);
  }
  return 0;
}
