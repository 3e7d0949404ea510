#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files_detail.h"
#include "platform/host.h"
#include "platform/lock.h"
#include "terminal/terminal.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;
using namespace terminal;

// Runs body in a child process and gives its exit code (-signal when a signal ended it).
template <class Body>
int InChild(Body body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::state() = {};
    fileState() = {};
    detail::table().unnamedTemps = true;
    std::string tmpl = (fs::temp_directory_path() / "r40files.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    fs::create_directories(root / "c" / "prom" / "sub");
    fs::create_directories(root / "d");
    env("VELK_C", (root / "c").string());
    env("VELK_D", (root / "d").string());
  }
  void TearDown() override {
    EXPECT_EQ(OpenFileCount(), 0) << "a test left a file open";
    detail::table().unnamedTemps = true;
    std::error_code ec;
    fs::permissions(root, fs::perms::all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
  }
  void env(const std::string& k, const std::string& v) { platform::state().env[k] = v; }
  void put(const fs::path& rel, std::string_view bytes) {
    std::ofstream(root / rel, std::ios::binary) << bytes;
  }
  std::string get(const fs::path& rel) { return Slurp(root / rel); }
  std::vector<std::string> namesIn(const fs::path& rel) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(root / rel)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  struct OpenCase {
    const char* path;
    Mode mode;
    IoCode code;
  };
  void expectOpenFails(std::initializer_list<OpenCase> cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.path);
      File f;
      EXPECT_EQ(OpenFile(f, c.path, c.mode), c.code);
      EXPECT_FALSE(IsOpen(f));
    }
  }

  fs::path root;
};

TEST_F(FilesTest, DosPathsMapOntoDriveFolders) {
  put("c/prom/base12.r40", "x");
  put("d/x.txt", "x");
  put("c/ändra.r40", "x");  // host names are UTF-8
  std::string cwd = fs::current_path().string();
  struct Case {
    std::string path;
    IoCode code;
    std::string host;  // relative to the temp root
  } cases[] = {
      {"C:\\PROM\\BASE12.R40", kIoOk, "c/prom/base12.r40"},
      {"c:/prom/base12.r40", kIoOk, "c/prom/base12.r40"},
      {"  C:\\PROM\\BASE12.R40  ", kIoOk, "c/prom/base12.r40"},
      {"C:\\PROM\\New.R40", kIoOk, "c/prom/New.R40"},  // a new name keeps its spelling
      {"C:\\PROM\\SUB\\..\\BASE12.R40", kIoOk, "c/prom/base12.r40"},
      {"C:\\..\\..\\ESCAPE.R40", kIoOk, "c/ESCAPE.R40"},  // no way above the drive's folder
      {std::string("C:\\") + std::string("ÄNDRA.R40"_cp), kIoOk, "c/ändra.r40"},
      {"D:X.TXT", kIoOk, "d/x.txt"},
      {"\\PROM\\.\\BASE12.R40", kIoOk, "c/prom/base12.r40"},
      {"C:\\NOPE\\X.R40", kPathNotFound, ""},
      {"C:\\PROM\\BASE12.R40\\X", kPathNotFound, ""},
      {"E:\\X.R40", kDriveNotReady, ""},
      {"T:\\X.R40", kDriveNotReady, ""},
      {"1:\\X.R40", kDriveNotReady, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string host;
    EXPECT_EQ(MapPath(c.path, host), c.code);
    if (c.code == kIoOk) {
      EXPECT_EQ(host, (root / c.host).string());
    }
  }

  // Relative paths follow the current folder of their drive.
  ASSERT_EQ(SetCurrentFolder("C:\\prom"), kIoOk);
  EXPECT_EQ(CurrentFolder(), "C:\\prom\\");
  EXPECT_EQ(CurrentFolder('D'), "D:\\");
  struct Rel {
    std::string path, host;
  } rel[] = {{"BASE12.R40", "c/prom/base12.r40"},
             {"C:base12.r40", "c/prom/base12.r40"},
             {"SUB\\NEW.R40", "c/prom/sub/NEW.R40"},
             {"\\X.R40", "c/X.R40"},
             {"..\\X.R40", "c/X.R40"},
             {"D:X.TXT", "d/x.txt"}};
  for (const auto& c : rel) {
    SCOPED_TRACE(c.path);
    std::string host;
    EXPECT_EQ(MapPath(c.path, host), kIoOk);
    EXPECT_EQ(host, (root / c.host).string());
  }
  EXPECT_EQ(SetCurrentFolder("C:\\PROM\\BASE12.R40"), kPathNotFound);
  EXPECT_EQ(SetCurrentFolder("E:\\"), kDriveNotReady);
  EXPECT_EQ(CurrentFolder(), "C:\\prom\\");

  // A host path bypasses the drives but still finds names regardless of case.
  std::string host;
  EXPECT_EQ(MapPath((root / "c" / "PROM" / "BASE12.R40").string(), host), kIoOk);
  EXPECT_EQ(host, (root / "c/prom/base12.r40").string());

  // Without VELK_C, C: is the process's current folder; a folder that is gone is not ready.
  platform::state().env.erase("VELK_C");
  EXPECT_EQ(MapPath("C:\\", host), kIoOk);
  EXPECT_EQ(host, cwd);
  env("VELK_D", (root / "gone").string());
  EXPECT_EQ(MapPath("D:\\X.TXT", host), kDriveNotReady);
  EXPECT_FALSE(DriveReady('D'));
  EXPECT_TRUE(DriveReady('c'));
}

TEST_F(FilesTest, SetupFolderTakesDosOrHostPaths) {
  struct Case {
    std::optional<std::string> velk;
    std::string folder;
  } cases[] = {{std::nullopt, ""},          {"", ""},
               {"C:\\VELK", "C:\\VELK\\"},  {"C:\\VELK\\", "C:\\VELK\\"},
               {"D:", "D:"},                {"/etc/velk", "/etc/velk/"},
               {"/etc/velk/", "/etc/velk/"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.velk.value_or("(unset)"));
    platform::state().env.erase("VELK");
    if (c.velk) env("VELK", *c.velk);
    EXPECT_EQ(SetupFolder(), c.folder);
  }
  // Both forms open the configuration file found regardless of case.
  put("d/r40.cfg", "P:01\r\n");
  env("VELK", "D:");
  EXPECT_TRUE(FileExists(SetupFolder() + "R40.CFG"));
  env("VELK", (root / "d").string());
  EXPECT_TRUE(FileExists(SetupFolder() + "R40.CFG"));
  EXPECT_FALSE(FileExists(SetupFolder() + "VELK.CFG"));
}

TEST_F(FilesTest, WithoutVelkTheSetupFolderIsTheUsersConfigFolder) {
  const std::string home = (root / "home").string();
  struct Case {
    std::optional<std::string> velk, home, xdg;
    std::string folder;
  } cases[] = {
      {std::nullopt, home, std::nullopt, home + "/.config/r40/"},
      {"", home + "/", "", home + "/.config/r40/"},
      {std::nullopt, home, "relative/config", home + "/.config/r40/"},  // only an absolute one counts
      {std::nullopt, home, "/xdg/conf//", "/xdg/conf/r40/"},
      {std::nullopt, std::nullopt, "/xdg", "/xdg/r40/"},
      {std::nullopt, "/", std::nullopt, "/.config/r40/"},
      {std::nullopt, std::nullopt, std::nullopt, ""},  // nowhere else: the current folder
      {std::nullopt, "home", std::nullopt, ""},
      {"/etc/velk", home, "/xdg", "/etc/velk/"},  // VELK wins
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.velk.value_or("-") + " " + c.home.value_or("-") + " " + c.xdg.value_or("-"));
    for (const char* name : {"VELK", "HOME", "XDG_CONFIG_HOME"}) platform::state().env.erase(name);
    if (c.velk) env("VELK", *c.velk);
    if (c.home) env("HOME", *c.home);
    if (c.xdg) env("XDG_CONFIG_HOME", *c.xdg);
    EXPECT_EQ(SetupFolder(), c.folder);
  }

  // Made on first need, private, and only there: a folder VELK names is the user's to make.
  for (const char* name : {"VELK", "HOME", "XDG_CONFIG_HOME"}) platform::state().env.erase(name);
  env("HOME", home);
  EXPECT_FALSE(fs::exists(home));
  EXPECT_EQ(MakeSetupFolder(), kIoOk);
  EXPECT_TRUE(fs::is_directory(home + "/.config/r40"));
  EXPECT_EQ(fs::status(home + "/.config").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(MakeSetupFolder(), kIoOk);  // a second time finds it
  env("VELK", (root / "velk").string());
  EXPECT_EQ(MakeSetupFolder(), kIoOk);
  EXPECT_FALSE(fs::exists(root / "velk"));
  platform::state().env.erase("VELK");
  put("home/.config/r40/r40", "");
  env("XDG_CONFIG_HOME", home + "/.config/r40/r40");  // a file where a folder must be
  EXPECT_NE(MakeSetupFolder(), kIoOk);
  platform::state().env.erase("XDG_CONFIG_HOME");

  // An older version's R40.CFG in the current folder (C:) keeps it the setup folder while the
  // user's folder holds none; VELK.CFG there does not count.
  put("c/R40.CFG", "O:01  Egen signatur:         OLD\r\n");
  put("home/.config/r40/VELK.CFG", "");
  EXPECT_EQ(SetupFolder(), "");
  put("home/.config/r40/r40.cfg", "");
  EXPECT_EQ(SetupFolder(), home + "/.config/r40/");
}

TEST_F(FilesTest, HomeWithoutACodePage437FormLeavesTheSettingsInTheCurrentFolder) {
  std::string homeVar = "HOME=/home/\xe6\x97\xa5", velk = "VELK=/etc/velk";
  char* bare[] = {homeVar.data(), nullptr};
  StartProblems p = TakeProcessContext({}, bare);
  EXPECT_TRUE(p.error.empty());
  ASSERT_EQ(p.warnings.size(), 1u);
  EXPECT_NE(p.warnings[0].find("current folder"), std::string::npos);
  EXPECT_EQ(SetupFolder(), "");
  char* withVelk[] = {homeVar.data(), velk.data(), nullptr};
  p = TakeProcessContext({}, withVelk);
  EXPECT_TRUE(p.warnings.empty());  // VELK names the folder: HOME does not matter
  EXPECT_EQ(SetupFolder(), "/etc/velk/");
}

TEST_F(FilesTest, HostErrorsGiveTableCodes) {
  put("c/prom/base12.r40", "x");
  put("c/prom/ro.r40", "x");
  chmod((root / "c/prom/ro.r40").c_str(), 0444);
  env("VELK_P", "/proc/self");
  expectOpenFails({
      {"C:\\PROM\\MISSING.R40", Mode::Read, kFileNotFound},
      {"C:\\NOPE\\X.R40", Mode::Read, kPathNotFound},
      {"C:\\NOPE\\X.R40", Mode::Write, kPathNotFound},
      {"C:\\NOPE\\X.R40", Mode::Replace, kPathNotFound},
      {"C:\\NEWDIR\\", Mode::Write, kPathNotFound},
      {"C:\\PROM\\BASE12.R40\\", Mode::Read, kPathNotFound},
      {"E:\\X.R40", Mode::Read, kDriveNotReady},
      {"", Mode::Read, kFileNotFound},
      {"C:\\PROM", Mode::Read, kAccessDenied},
      {"C:\\PROM\\", Mode::Write, kAccessDenied},
  });
  EXPECT_EQ(namesIn("c/prom"), (std::vector<std::string>{"base12.r40", "ro.r40", "sub"}));

  // Deleting: missing file, missing folder, a folder, a read-only file.
  EXPECT_EQ(DeleteFile("C:\\PROM\\MISSING.R40"), kFileNotFound);
  EXPECT_EQ(DeleteFile("C:\\NOPE\\X.R40"), kPathNotFound);
  EXPECT_EQ(DeleteFile("C:\\PROM\\SUB"), kAccessDenied);
  EXPECT_EQ(DeleteFile("C:\\PROM\\RO.R40"), kAccessDenied);
  EXPECT_EQ(DeleteFile("C:\\PROM\\BASE12.R40"), kIoOk);
  EXPECT_EQ(namesIn("c/prom"), (std::vector<std::string>{"ro.r40", "sub"}));

  // Reading memory at address 0 fails inside read(): a read error, reported once by the reader.
  File f;
  ASSERT_EQ(OpenFile(f, "P:\\MEM", Mode::Read), kIoOk);
  std::string line;
  EXPECT_FALSE(Eof(f));
  EXPECT_EQ(ReadLine(f, line), kDiskReadError);
  EXPECT_TRUE(Eof(f));
  EXPECT_EQ(CloseFile(f), kIoOk);

  // Using a handle the wrong way.
  ASSERT_EQ(OpenFile(f, "C:\\PROM\\RO.R40", Mode::Read), kIoOk);
  EXPECT_EQ(WriteLine(f, "x"), kNotOpenForOutput);
  EXPECT_EQ(CloseFile(f), kIoOk);
  EXPECT_EQ(CloseFile(f), kFileNotOpen);
  EXPECT_EQ(ReadLine(f, line), kFileNotOpen);
  ASSERT_EQ(OpenFile(f, "C:\\OUT.TXT", Mode::Write), kIoOk);
  EXPECT_EQ(ReadLine(f, line), kNotOpenForInput);
  EXPECT_EQ(CloseFile(f), kIoOk);

  // A full disk shows when the buffered data reaches it.
  env("VELK_F", "/dev");
  ASSERT_EQ(OpenFile(f, "F:\\FULL", Mode::Write), kIoOk);
  EXPECT_EQ(WriteLine(f, "S9030000FC"), kIoOk);
  EXPECT_EQ(CloseFile(f), kDiskWriteError);
}

TEST_F(FilesTest, PipesAndDevicesAreNotRegularFiles) {
  ASSERT_EQ(mkfifo((root / "c/pipe.r40").c_str(), 0666), 0);
  env("VELK_F", "/dev");
  File f;
  for (const char* path : {"C:\\PIPE.R40", "F:\\NULL", "/dev/zero"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(OpenFile(f, path, Mode::Read), kNotRegularFile);  // at once, without a writer
    EXPECT_TRUE(IsSpecialFile(path));
    EXPECT_FALSE(FileExists(path));
  }
  // A folder keeps its code; files and missing names are not special.
  EXPECT_EQ(OpenFile(f, "C:\\PROM", Mode::Read), kAccessDenied);
  put("c/prom/base12.r40", "x");
  for (const char* path : {"C:\\PROM", "C:\\PROM\\BASE12.R40", "C:\\MISSING.R40", "E:\\X"})
    EXPECT_FALSE(IsSpecialFile(path)) << path;
}

TEST_F(FilesTest, SameFileSeesThroughNamesLinksAndDrives) {
  put("c/prom/base12.r40", "x");
  put("c/prom/other.r40", "x");
  fs::create_symlink(root / "c/prom/base12.r40", root / "c/link.r40");
  fs::create_hard_link(root / "c/prom/base12.r40", root / "d/hard.r40");
  env("VELK_E", (root / "c/prom").string() + "/");
  const std::string host = (root / "c/prom/base12.r40").string();
  struct {
    const char *a, *b;
    bool same;
  } cases[] = {
      {"C:\\PROM\\BASE12.R40", "c:\\prom\\base12.r40", true},
      {"C:\\PROM\\BASE12.R40", "E:\\BASE12.R40", true},
      {"C:\\PROM\\BASE12.R40", host.c_str(), true},
      {"C:\\LINK.R40", "E:\\BASE12.R40", true},
      {"D:\\HARD.R40", "C:\\PROM\\BASE12.R40", true},
      {"C:\\PROM\\NEW.R40", "E:\\NEW.R40", true},  // neither exists: where they would be
      {"C:\\PROM\\BASE12.R40", "C:\\PROM\\OTHER.R40", false},
      {"C:\\PROM\\BASE12.R40", "D:\\BASE12.R40", false},
      {"C:\\NEW.R40", "D:\\NEW.R40", false},
      {"C:\\PROM\\BASE12.R40", "C:\\PROM\\NEW.R40", false},  // one exists, one is new
      {"E:\\NEW.R40", "C:\\LINK.R40", false},
      {"C:\\PROM\\BASE12.R40", "Q:\\BASE12.R40", false},  // a drive without a folder
  };
  for (const auto& c : cases) EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST(VisibleText, ControlBytesOfHostTextShowAsSigns) {
  EXPECT_EQ(VisibleHostText("A\x1b[31mB\x07"), "A\u2190[31mB\u2022");
  EXPECT_EQ(VisibleHostText("\xc2\x9b" "2J \xff"), "\ufffd" "2J \ufffd");  // C1 CSI, a stray byte
  EXPECT_EQ(VisibleHostText("åäö/日本.R40"), "åäö/日本.R40");
}

TEST_F(FilesTest, PermissionBitsRefuseWriting) {
  // A file without its owner's write bit is read-only, as the lists show it, for root as well.
  put("c/ro.r40", "OLD");
  chmod((root / "c/ro.r40").c_str(), 0444);
  expectOpenFails({
      {"C:\\RO.R40", Mode::Write, kAccessDenied},
      {"C:\\RO.R40", Mode::Replace, kAccessDenied},
      {"C:\\RO.R40", Mode::Append, kAccessDenied},
  });
  EXPECT_EQ(get("c/ro.r40"), "OLD");
  File f;
  ASSERT_EQ(OpenFile(f, "C:\\RO.R40", Mode::Read), kIoOk);
  EXPECT_EQ(CloseFile(f), kIoOk);
  chmod((root / "c/ro.r40").c_str(), 0644);
  ASSERT_EQ(OpenFile(f, "C:\\RO.R40", Mode::Replace), kIoOk);
  EXPECT_EQ(CloseFile(f), kIoOk);

  // A folder that refuses new files holds back only other users; the kernel decides.
  if (geteuid() == 0) return;
  fs::create_directories(root / "c" / "rodir");
  chmod((root / "c/rodir").c_str(), 0555);
  expectOpenFails({
      {"C:\\RODIR\\NEW.R40", Mode::Write, kAccessDenied},
      {"C:\\RODIR\\NEW.R40", Mode::Replace, kAccessDenied},
  });
}

TEST_F(FilesTest, NewNamesMustBeDosNames) {
  put("c/odd name.txt", "OLD");
  const char* bad[] = {"C:\\A*B.R40", "C:\\A?.R40",   "C:\\A<B.R40",      "C:\\A>B.R40",
                       "C:\\A|B.R40", "C:\\A\"B.R40", "C:\\A:B.R40",      "C:\\A.B.R40",
                       "C:\\BASE12.",  "C:\\.R40",     "C:\\TOOLONGNAME.R40", "C:\\A B.R40",
                       "C:\\A+B.R40", "C:\\A,B.R40",   "C:\\BASE.LONG"};
  for (const char* path : bad)
    for (Mode mode : {Mode::Write, Mode::Replace, Mode::Append}) {
      SCOPED_TRACE(path);
      File f;
      EXPECT_EQ(OpenFile(f, path, mode), kInvalidName);
      EXPECT_FALSE(IsOpen(f));
    }
  EXPECT_EQ(namesIn("c"), (std::vector<std::string>{"odd name.txt", "prom"}));
  // Reading a missing one is the usual "not found"; an existing odd name can still be written.
  File f;
  EXPECT_EQ(OpenFile(f, "C:\\A*B.R40", Mode::Read), kFileNotFound);
  ASSERT_EQ(OpenFile(f, "C:\\ODD NAME.TXT", Mode::Replace), kIoOk);
  ASSERT_EQ(WriteLine(f, "NEW"), kIoOk);
  EXPECT_EQ(CloseFile(f), kIoOk);
  EXPECT_EQ(get("c/odd name.txt"), "NEW\r\n");
  // DOS names with Swedish letters and the characters DOS allows are fine.
  for (const std::string& name : {std::string("C:\\\x8F\x8E\x99.R40"), std::string("C:\\#$%&-_.TXT")}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(OpenFile(f, name, Mode::Write), kIoOk);
    EXPECT_EQ(CloseFile(f), kIoOk);
  }
  EXPECT_TRUE(fs::exists(root / "c" / "ÅÄÖ.R40"));
}

// Kernel files and folders that refuse writing and creating even to root.
TEST_F(FilesTest, KernelFilesRefuseWriting) {
  if (!fs::exists("/sys/kernel/uevent_seqnum")) GTEST_SKIP() << "no sysfs";
  env("VELK_S", "/sys/kernel");
  expectOpenFails({
      {"S:\\UEVENT_SEQNUM", Mode::Write, kAccessDenied},
      {"S:\\NEW.TXT", Mode::Write, kAccessDenied},
      {"S:\\NEW.TXT", Mode::Replace, kAccessDenied},
  });
}

TEST(FileErrno, HostErrorsWithoutAnEasyWitness) {
  struct Case {
    int err;
    IoOp op;
    IoCode code;
  } cases[] = {
      {EROFS, IoOp::Open, kWriteProtected},   {EMFILE, IoOp::Open, kTooManyOpenFiles},
      {ENFILE, IoOp::Open, kTooManyOpenFiles}, {EPERM, IoOp::Open, kAccessDenied},
      {ENXIO, IoOp::Open, kDriveNotReady},    {ENODEV, IoOp::Open, kDriveNotReady},
      {EIO, IoOp::Read, kDiskReadError},      {EIO, IoOp::Write, kDiskWriteError},
      {ENOSPC, IoOp::Write, kDiskWriteError}, {ENOTDIR, IoOp::Open, kPathNotFound},
      {EINVAL, IoOp::Read, kDiskReadError},   {EINVAL, IoOp::Write, kDiskWriteError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(ErrnoToIoCode(c.err, c.op), c.code);
  }
}

TEST_F(FilesTest, TextLinesKeepBytesAndEndInCrLf) {
  std::string high;
  for (int b = 0x80; b <= 0xFF; ++b) high += static_cast<char>(b);
  std::string longLine(200000, 'S');
  std::string edge(65535, 'E');  // its CR ends the first read buffer, its LF starts the next
  File f;
  ASSERT_EQ(OpenFile(f, "C:\\TEXT.TXT", Mode::Write), kIoOk);
  for (const auto& l : {high, std::string(), edge, longLine, std::string("\x01\x1A\x7F")})
    ASSERT_EQ(WriteLine(f, l), kIoOk);
  ASSERT_EQ(CloseFile(f), kIoOk);
  EXPECT_EQ(get("c/TEXT.TXT"),
            high + "\r\n\r\n" + edge + "\r\n" + longLine + "\r\n\x01\x1A\x7F\r\n");

  ASSERT_EQ(OpenFile(f, "C:\\text.txt", Mode::Read), kIoOk);
  std::vector<std::string> lines;
  std::string line;
  while (!Eof(f)) {
    ASSERT_EQ(ReadLine(f, line), kIoOk);
    lines.push_back(line);
  }
  line = "?";
  EXPECT_EQ(ReadLine(f, line), kIoOk);  // past the end
  EXPECT_EQ(line, "");
  EXPECT_EQ(CloseFile(f), kIoOk);
  EXPECT_EQ(lines, (std::vector<std::string>{high, "", edge, longLine, "\x01\x1A\x7F"}));

  // LF-only, mixed, a last line without an end, lone CRs; an empty file is at its end. A lone CR
  // or a CR LF split by the end of a read buffer ends one line.
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"A\nB\r\nC", {"A", "B", "C"}},
      {"\r\n\n", {"", ""}},
      {"A\rB\r\n", {"A", "B"}},
      {"A\r\rB\r\r\n", {"A", "", "B", ""}},
      {"END\r", {"END"}},
      {edge + "\rX\r", {edge, "X"}},
      {edge + "\r\nX", {edge, "X"}},
      {edge + "\r", {edge}},
      {edge + "E\r\n\rX", {edge + "E", "", "X"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(c.bytes.size() > 8 ? c.bytes.size() - 8 : 0));
    put("c/in.txt", c.bytes);
    ASSERT_EQ(OpenFile(f, "C:\\IN.TXT", Mode::Read), kIoOk);
    lines.clear();
    while (!Eof(f)) {
      ASSERT_EQ(ReadLine(f, line), kIoOk);
      lines.push_back(line);
    }
    EXPECT_EQ(CloseFile(f), kIoOk);
    EXPECT_EQ(lines, c.lines);
    // Kept short, a line gives its first characters and the rest is read past, over buffer ends.
    ASSERT_EQ(OpenFile(f, "C:\\IN.TXT", Mode::Read), kIoOk);
    for (const auto& want : c.lines) {
      ASSERT_EQ(ReadLine(f, line, 3), kIoOk);
      EXPECT_EQ(line, want.substr(0, 3));
    }
    EXPECT_TRUE(Eof(f));
    EXPECT_EQ(CloseFile(f), kIoOk);
  }
}

TEST_F(FilesTest, BytesAndAppend) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  File f;
  ASSERT_EQ(OpenFile(f, "D:\\IMAGE.BIN", Mode::Replace), kIoOk);
  ASSERT_EQ(WriteBytes(f, all), kIoOk);
  ASSERT_EQ(CloseFile(f), kIoOk);
  EXPECT_EQ(get("d/IMAGE.BIN"), all);

  ASSERT_EQ(OpenFile(f, "D:\\image.bin", Mode::Read), kIoOk);
  std::string back;
  char buf[100];
  std::size_t got = 0;
  while (!Eof(f)) {
    ASSERT_EQ(ReadBytes(f, buf, sizeof buf, got), kIoOk);
    back.append(buf, got);
  }
  EXPECT_EQ(got, 56u);  // the last block is short
  EXPECT_EQ(ReadBytes(f, buf, 1, got), kIoOk);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(CloseFile(f), kIoOk);
  EXPECT_EQ(back, all);

  // Append creates a missing file and then adds to it.
  for (const char* l : {"1996-03-22 first", "1996-03-23 second"}) {
    ASSERT_EQ(OpenFile(f, "D:\\HISTORY.LOG", Mode::Append), kIoOk);
    ASSERT_EQ(WriteLine(f, l), kIoOk);
    ASSERT_EQ(CloseFile(f), kIoOk);
  }
  EXPECT_EQ(get("d/HISTORY.LOG"), "1996-03-22 first\r\n1996-03-23 second\r\n");
}

// Pieces of every size around the buffer's: large ones go past the buffer, small ones through
// it, and a mix of the two keeps the bytes in their order both ways.
TEST_F(FilesTest, PiecesOfAnySizeKeepTheirOrder) {
  std::string all(200000, '\0');
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<char>(i * 131 + (i >> 9));
  const std::vector<std::size_t> sizes[] = {{1}, {4095}, {4096}, {65536}, {200000}, {7, 70000, 3, 4096, 1}, {300, 65537}};
  for (const auto& pieces : sizes) {
    SCOPED_TRACE(testing::PrintToString(pieces));
    File f;
    ASSERT_EQ(OpenFile(f, "D:\\PIECES.BIN", Mode::Replace), kIoOk);
    for (std::size_t at = 0, k = 0; at < all.size(); ++k) {
      const std::size_t n = std::min(pieces[k % pieces.size()], all.size() - at);
      ASSERT_EQ(WriteBytes(f, std::string_view(all).substr(at, n)), kIoOk);
      at += n;
    }
    ASSERT_EQ(CloseFile(f), kIoOk);
    ASSERT_EQ(get("d/PIECES.BIN"), all);

    ASSERT_EQ(OpenFile(f, "D:\\PIECES.BIN", Mode::Read), kIoOk);
    std::string back, buf(200000, '\0');
    for (std::size_t k = 0; !Eof(f); ++k) {
      std::size_t got = 0;
      ASSERT_EQ(ReadBytes(f, buf.data(), pieces[k % pieces.size()], got), kIoOk);
      back.append(buf, 0, got);
    }
    EXPECT_EQ(CloseFile(f), kIoOk);
    EXPECT_EQ(back, all);
  }
}

// A run that keeps its folders finds each once, but never keeps what it did not find: a folder
// made later is found, and a file is no folder.
TEST_F(FilesTest, KeptFoldersAreOnlyFoldersFound) {
  fileState().keepFolders = true;
  std::string host;
  EXPECT_EQ(MapPath("C:\\NEW\\A.R40", host), kPathNotFound);
  fs::create_directories(root / "c" / "new");
  EXPECT_EQ(MapPath("C:\\NEW\\A.R40", host), kIoOk);
  EXPECT_EQ(host, (root / "c" / "new" / "A.R40").string());
  EXPECT_EQ(MapPath("C:\\prom\\SUB\\B.R40", host), kIoOk);
  EXPECT_EQ(host, (root / "c" / "prom" / "sub" / "B.R40").string());
  put("c/FILE", "x");
  EXPECT_EQ(MapPath("C:\\FILE\\C.R40", host), kPathNotFound);
  EXPECT_EQ(MapPath("C:\\file", host), kIoOk);
  EXPECT_EQ(host, (root / "c" / "FILE").string());
}

TEST_F(FilesTest, ReplaceKeepsTheOldFileUntilTheNewOneIsComplete) {
  // The new contents lie beside the old file: unnamed where the file system allows, else under
  // a temporary name.
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    fs::remove_all(root / "c");
    fs::create_directories(root / "c" / "prom" / "sub");
    detail::table().unnamedTemps = unnamed;
    put("c/prom/base12.r40", "OLD\r\n");
    chmod((root / "c/prom/base12.r40").c_str(), 0640);
    File f;
    ASSERT_EQ(OpenFile(f, "C:\\PROM\\BASE12.R40", Mode::Replace), kIoOk);
    ASSERT_EQ(WriteLine(f, "NEW"), kIoOk);
    EXPECT_EQ(get("c/prom/base12.r40"), "OLD\r\n");
    EXPECT_EQ(namesIn("c/prom").size(), unnamed ? 2u : 3u);
    AbortFile(f);
    EXPECT_FALSE(IsOpen(f));
    EXPECT_EQ(get("c/prom/base12.r40"), "OLD\r\n");
    EXPECT_EQ(namesIn("c/prom"), (std::vector<std::string>{"base12.r40", "sub"}));

    // Completed: the existing name (found regardless of case) and its permissions stay.
    ASSERT_EQ(OpenFile(f, "C:\\PROM\\BASE12.R40", Mode::Replace), kIoOk);
    ASSERT_EQ(WriteLine(f, "NEW"), kIoOk);
    ASSERT_EQ(CloseFile(f), kIoOk);
    EXPECT_EQ(get("c/prom/base12.r40"), "NEW\r\n");
    EXPECT_EQ(namesIn("c/prom"), (std::vector<std::string>{"base12.r40", "sub"}));
    EXPECT_EQ(fs::status(root / "c/prom/base12.r40").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // Through a link the linked file is replaced and the link stays.
    fs::create_symlink(root / "c/prom/base12.r40", root / "c/link.r40");
    ASSERT_EQ(OpenFile(f, "C:\\LINK.R40", Mode::Replace), kIoOk);
    ASSERT_EQ(WriteLine(f, "LINKED"), kIoOk);
    ASSERT_EQ(CloseFile(f), kIoOk);
    EXPECT_TRUE(fs::is_symlink(root / "c/link.r40"));
    EXPECT_EQ(get("c/prom/base12.r40"), "LINKED\r\n");

    // A new file that is dropped leaves nothing behind; a completed one gets the umask's mode.
    ASSERT_EQ(OpenFile(f, "C:\\PROM\\NEW.R40", Mode::Replace), kIoOk);
    ASSERT_EQ(WriteLine(f, "NEW"), kIoOk);
    AbortFile(f);
    EXPECT_EQ(namesIn("c/prom"), (std::vector<std::string>{"base12.r40", "sub"}));
    mode_t mask = umask(022);
    ASSERT_EQ(OpenFile(f, "C:\\PROM\\NEW.R40", Mode::Replace), kIoOk);
    ASSERT_EQ(WriteLine(f, "NEW"), kIoOk);
    ASSERT_EQ(CloseFile(f), kIoOk);
    umask(mask);
    EXPECT_EQ(get("c/prom/NEW.R40"), "NEW\r\n");
    EXPECT_EQ(fs::status(root / "c/prom/NEW.R40").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    EXPECT_EQ(namesIn("c/prom"), (std::vector<std::string>{"NEW.R40", "base12.r40", "sub"}));
  }
}

// A Replace through links writes the file at the end of the chain; the links stay links, also
// when that file does not exist yet. A chain ending in a missing folder, or in a loop, is refused
// and changes nothing.
TEST_F(FilesTest, ReplaceThroughLinksKeepsTheLinks) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> links;  // link (under c/), its target
    const char* end;       // the file the chain ends in (under c/), nullptr: none
    const char* old;       // its contents before, nullptr: missing
    IoCode code;
  } cases[] = {
      {"dangling, absolute", {{"link.r40", "@prom/new.r40"}}, "prom/new.r40", nullptr, kIoOk},
      {"dangling, relative", {{"link.r40", "prom/new.r40"}}, "prom/new.r40", nullptr, kIoOk},
      {"dangling, relative from a folder", {{"link.r40", "prom/sub/../new.r40"}}, "prom/new.r40", nullptr, kIoOk},
      {"existing, relative", {{"link.r40", "prom/base12.r40"}}, "prom/base12.r40", "OLD\r\n", kIoOk},
      {"chain to a missing file",
       {{"link.r40", "prom/mid"}, {"prom/mid", "sub/end.r40"}}, "prom/sub/end.r40", nullptr, kIoOk},
      {"chain to an existing file",
       {{"link.r40", "@prom/mid"}, {"prom/mid", "../prom/base12.r40"}}, "prom/base12.r40", "OLD\r\n", kIoOk},
      {"folder of the end missing", {{"link.r40", "nodir/new.r40"}}, nullptr, nullptr, kPathNotFound},
      {"loop", {{"link.r40", "prom/a"}, {"prom/a", "b"}, {"prom/b", "../link.r40"}}, nullptr, nullptr,
       kPathNotFound},
  };
  // "@" in front: the absolute path of the rest under c/.
  auto linkText = [&](const char* to) { return to[0] == '@' ? (root / "c" / (to + 1)).string() : std::string(to); };
  auto listing = [&] {
    std::vector<std::string> all;
    for (auto& e : fs::recursive_directory_iterator(root / "c")) all.push_back(e.path().string());
    std::sort(all.begin(), all.end());
    return all;
  };
  for (bool unnamed : {true, false}) {
    detail::table().unnamedTemps = unnamed;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (unnamed ? ", unnamed" : ", named"));
      fs::remove_all(root / "c");
      fs::create_directories(root / "c" / "prom" / "sub");
      if (c.old) put(fs::path("c") / c.end, c.old);
      for (const auto& [link, to] : c.links) fs::create_symlink(linkText(to), root / "c" / link);
      const std::vector<std::string> before = listing();
      File f;
      const IoCode code = OpenFile(f, "C:\\LINK.R40", Mode::Replace);
      EXPECT_EQ(code, c.code);
      if (code == kIoOk) {
        ASSERT_EQ(WriteLine(f, "NEW"), kIoOk);
        ASSERT_EQ(CloseFile(f), kIoOk);
      }
      for (const auto& [link, to] : c.links) {
        EXPECT_TRUE(fs::is_symlink(root / "c" / link)) << link;
        EXPECT_EQ(fs::read_symlink(root / "c" / link).string(), linkText(to));
      }
      // Nothing else appeared: no temporary is left beside the file, no link was replaced.
      std::vector<std::string> expected = before;
      if (c.end) {
        EXPECT_EQ(get(fs::path("c") / c.end), "NEW\r\n");
        if (!c.old) expected.push_back((root / "c" / c.end).string());
        std::sort(expected.begin(), expected.end());
      }
      EXPECT_EQ(listing(), expected);
    }
  }
}

TEST_F(FilesTest, TheOrderlyStopDropsHalfWrittenFiles) {
  put("c/prom/base12.r40", "OLD\r\n");
  put("c/prom/other.r40", "OTHER\r\n");
  File named, unnamed, log;
  detail::table().unnamedTemps = false;
  ASSERT_EQ(OpenFile(named, "C:\\PROM\\BASE12.R40", Mode::Replace), kIoOk);
  detail::table().unnamedTemps = true;
  ASSERT_EQ(OpenFile(unnamed, "C:\\PROM\\OTHER.R40", Mode::Replace), kIoOk);
  ASSERT_EQ(OpenFile(log, "C:\\PROM\\HISTORY.LOG", Mode::Append), kIoOk);
  for (File f : {named, unnamed, log}) ASSERT_EQ(WriteLine(f, std::string(70000, 'N')), kIoOk);
  ASSERT_EQ(namesIn("c/prom").size(), 5u);  // the named temporary is there
  AbortOpenFiles();
  EXPECT_EQ(OpenFileCount(), 0);
  EXPECT_EQ(get("c/prom/base12.r40"), "OLD\r\n");
  EXPECT_EQ(get("c/prom/other.r40"), "OTHER\r\n");
  EXPECT_EQ(get("c/prom/HISTORY.LOG"), std::string(70000, 'N') + "\r\n");  // kept as written
  EXPECT_EQ(namesIn("c/prom"), (std::vector<std::string>{"HISTORY.LOG", "base12.r40", "other.r40", "sub"}));
}

// The reset between tests: files a test left open are ended as an abort ends them, so neither a
// descriptor nor a half-written replacement carries over, and the table starts as at start-up.
TEST_F(FilesTest, ResetOpenFilesStartsTheTableAfresh) {
  put("c/prom/base12.r40", "OLD\r\n");
  File replace, log;
  detail::table().unnamedTemps = false;
  ASSERT_EQ(OpenFile(replace, "C:\\PROM\\BASE12.R40", Mode::Replace), kIoOk);
  ASSERT_EQ(OpenFile(log, "C:\\PROM\\HISTORY.LOG", Mode::Append), kIoOk);
  ASSERT_EQ(WriteLine(replace, "NEW"), kIoOk);
  ASSERT_EQ(WriteLine(log, "line"), kIoOk);
  SetDeviceTimeout(5);
  const int fd = detail::Find(replace)->fd;
  ResetOpenFiles();
  EXPECT_EQ(OpenFileCount(), 0);
  EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the descriptor is closed";
  EXPECT_EQ(get("c/prom/base12.r40"), "OLD\r\n");
  EXPECT_EQ(get("c/prom/HISTORY.LOG"), "line\r\n");
  EXPECT_EQ(namesIn("c/prom"), (std::vector<std::string>{"HISTORY.LOG", "base12.r40", "sub"}));
  EXPECT_TRUE(detail::table().unnamedTemps);
  EXPECT_EQ(detail::table().deviceTimeoutMs, 10000);
  File again;
  ASSERT_EQ(OpenFile(again, "C:\\PROM\\BASE12.R40", Mode::Read), kIoOk);
  EXPECT_EQ(again.id, 1);
  EXPECT_EQ(CloseFile(again), kIoOk);
}

TEST_F(FilesTest, KillNineDuringAReplaceLeavesNothing) {
  put("c/prom/base12.r40", "OLD\r\n");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    File f;
    if (OpenFile(f, "C:\\PROM\\BASE12.R40", Mode::Replace) != kIoOk) _exit(1);
    (void)WriteLine(f, std::string(200000, 'N'));  // beyond the buffer: on disk already
    (void)!write(ready[1], "r", 1);
    pause();
    _exit(2);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(get("c/prom/base12.r40"), "OLD\r\n");
  EXPECT_EQ(namesIn("c/prom"), (std::vector<std::string>{"base12.r40", "sub"}));
}

// What a replace ended by kill -9 between its link and its rename leaves (".NAME.XXXXXX") goes at
// the next replace of that file, whatever its age, unless a running program holds its lock;
// other names stay.
TEST_F(FilesTest, TheNextReplaceRemovesLeftoverTemporaries) {
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    detail::table().unnamedTemps = unnamed;
    fs::remove_all(root / "c" / "prom");
    fs::create_directories(root / "c" / "prom");
    put("c/prom/BASE12.R40", "OLD\r\n");
    const std::vector<std::string> leftovers = {".BASE12.R40.abc123", ".BASE12.R40.XyZ789"};
    const std::vector<std::string> others = {
        ".BASE12.R40.abc12",  ".BASE12.R40.abc1234", ".BASE12.R40.ab-123", ".base12.r40.abc123",
        ".OTHER.R40.abc123",  "BASE12.R40.abc123",   ".BASE12.R40.held12", ".BASE12.R40.dir123",
        ".BASE12.R40.lnk123"};
    for (const auto& n : leftovers) put("c/prom/" + n, "COMPLETE\r\n");
    for (const auto& n : others) put("c/prom/" + n, "KEEP\r\n");
    fs::remove(root / "c/prom/.BASE12.R40.dir123");
    fs::create_directory(root / "c/prom/.BASE12.R40.dir123");
    fs::remove(root / "c/prom/.BASE12.R40.lnk123");
    fs::create_symlink(root / "c/prom/.BASE12.R40.abc12", root / "c/prom/.BASE12.R40.lnk123");
    // The writer of this one is still running: it holds the lock.
    const int held = open((root / "c/prom/.BASE12.R40.held12").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    fs::last_write_time(root / "c/prom" / leftovers[0], fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));

    File f;
    ASSERT_EQ(OpenFile(f, "C:\\PROM\\BASE12.R40", Mode::Replace), kIoOk);
    for (const auto& n : leftovers) EXPECT_FALSE(fs::exists(root / "c/prom" / n)) << n;
    for (const auto& n : others) EXPECT_TRUE(fs::exists(fs::symlink_status(root / "c/prom" / n))) << n;
    // The replace's own temporary is held while it writes: another program's cleaning leaves it.
    std::string host;
    ASSERT_EQ(MapPath("C:\\PROM\\BASE12.R40", host), kIoOk);
    const auto before = namesIn("c/prom");
    EXPECT_EQ(RemoveLeftoverTemps(host), 0);
    EXPECT_EQ(namesIn("c/prom"), before);
    ASSERT_EQ(WriteLine(f, "NEW"), kIoOk);
    ASSERT_EQ(CloseFile(f), kIoOk);
    EXPECT_EQ(get("c/prom/BASE12.R40"), "NEW\r\n");
    close(held);
    // Once its writer has ended, the held one goes too.
    EXPECT_EQ(RemoveLeftoverTemps(host), 1);
    EXPECT_FALSE(fs::exists(root / "c/prom/.BASE12.R40.held12"));
  }
}

TEST_F(FilesTest, ReplaceThatFailsToWriteLeavesTheOldFile) {
  // A file size limit makes the writes fail for root as well (as a full disk would). The
  // program's own signal set-up keeps SIGXFSZ from ending it; a child process keeps the limit.
  put("c/prom/base12.r40", "OLD\r\n");
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    detail::table().unnamedTemps = unnamed;
    int code = InChild([] {
      InstallSignalHandlers();
      rlimit small{4096, 4096};
      if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 90;
      File f;
      if (OpenFile(f, "C:\\PROM\\BASE12.R40", Mode::Replace) != kIoOk) return 91;
      IoCode firstError = kIoOk;
      for (int i = 0; i < 5000 && firstError == kIoOk; ++i) firstError = WriteLine(f, std::string(70, 'F'));
      const IoCode closed = CloseFile(f);  // the failure is reported again and nothing is swapped in
      return firstError == closed ? CodeNumber(firstError) : 92;
    });
    EXPECT_EQ(code, CodeNumber(kDiskWriteError));
    EXPECT_EQ(get("c/prom/base12.r40"), "OLD\r\n");
    EXPECT_EQ(namesIn("c/prom"), (std::vector<std::string>{"base12.r40", "sub"}));
  }
}

TEST(Wildcards, DosEightThreeRules) {
  struct Case {
    std::string name, mask;
    bool match;
  } cases[] = {
      {"BASE12.R40", "*.R40", true},
      {"base12.r40", "*.R40", true},
      {"BASE12.R4", "*.R40", false},
      {"BASE12.R40", "*.R40R40", true},  // the extension counts 3 characters
      {"BASE12", "*.", true},
      {"BASE12.R40", "*.", false},
      {"BASE12", "*", true},
      {"BASE12.R40", "*", false},
      {"A.R40", "A?.R40", true},  // '?' also matches the end of a part
      {"AB.R40", "A?.R40", true},
      {"ABC.R40", "A?.R40", false},
      {"NOEXT", "*.*", true},
      {".H", "*.*", true},
      {"BASE12.R40", "B*X.R40", true},  // after '*' the part is not looked at
      {"BASE12.R40", "????????.???", true},
      {"BASE12.R40", "BASE1?.R4?", true},
      {"BASE13.R40", "BASE12.R40", false},
      {std::string("ÄNDRA.R40"_cp), std::string("ä*.r40"_cp), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " ~ " + c.mask);
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.match);
  }
  struct Fit {
    std::string name;
    bool fits;
  } fits[] = {{"BASE12.R40", true}, {"BASE1234.R40", true}, {"BASE12345.R40", false},
              {"A.R400", false},    {"A.B.C", false},       {"A.", false},
              {".H", true},         {".", false},           {"..", false},
              {"A B.R40", false},   {"A+B.R40", false},     {"", false},
              {"NOEXT", true},      {std::string("ÄNDRA.R40"_cp), true}};
  for (const auto& c : fits) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Fits83(c.name), c.fits);
  }
}

TEST_F(FilesTest, DirectorySearchGivesEightThreeNamesWithAttributes) {
  put("c/prom/base12.r40", "12345");
  put("c/prom/Other.R40", "");
  put("c/prom/ro.r40", "x");
  chmod((root / "c/prom/ro.r40").c_str(), 0444);
  put("c/prom/longfilename.r40", "");  // not 8.3
  put("c/prom/.h", "");
  put("c/prom/readme.txt", "");
  put("c/prom/€uro.r40", "");  // no code page 437 form
  put("c/prom/ändra.r40", "");
  ASSERT_EQ(mkfifo((root / "c/prom/pipe.r40").c_str(), 0644), 0);
  fs::create_symlink(root / "gone", root / "c/prom/gone.r40");
  timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (root / "c/prom/base12.r40").c_str(), times, 0), 0);

  std::vector<DirEntry> list;
  ASSERT_EQ(FindFiles("C:\\PROM\\*.R40", list), kIoOk);
  std::vector<std::pair<std::string, int>> got;
  for (const auto& e : list) got.emplace_back(e.name, e.attr);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{
                     {"Other.R40", kAttrArchive},
                     {"base12.r40", kAttrArchive},
                     {"pipe.r40", kAttrSystem},
                     {"ro.r40", kAttrArchive | kAttrReadOnly},
                     {std::string("\x84ndra.r40"), kAttrArchive}}));
  EXPECT_EQ(list[1].size, 5);

  ASSERT_EQ(FindFiles("c:\\prom\\", list), kIoOk);  // no mask: everything
  got.clear();
  for (const auto& e : list) got.emplace_back(e.name, e.attr);
  EXPECT_EQ(got.size(), 8u);
  EXPECT_EQ(got[0], std::make_pair(std::string(".h"), kAttrArchive | kAttrHidden));
  EXPECT_NE(std::find(got.begin(), got.end(), std::make_pair(std::string("sub"), +kAttrDirectory)),
            got.end());

  ASSERT_EQ(FindFiles("C:\\PROM", list), kIoOk);  // the folder's own entry
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].attr, kAttrDirectory);
  EXPECT_EQ(FindFiles("C:\\NOPE\\*.*", list), kPathNotFound);
  EXPECT_EQ(FindFiles("E:*.*", list), kDriveNotReady);

  // Size and local date and time of one file.
  std::string tz = std::getenv("TZ") ? std::getenv("TZ") : "";
  bool hadTz = std::getenv("TZ") != nullptr;
  setenv("TZ", "UTC0", 1);
  tzset();
  DirEntry info;
  const IoCode code = GetFileInfo("C:\\PROM\\BASE12.R40", info);
  if (hadTz)
    setenv("TZ", tz.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  ASSERT_EQ(code, kIoOk);
  EXPECT_EQ(info.name, "base12.r40");
  EXPECT_EQ(info.size, 5);
  EXPECT_EQ(info.attr, kAttrArchive);
  const DateTime& t = info.time;
  EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second}),
            std::vector<int>({2023, 11, 14, 22, 13, 20}));
  EXPECT_EQ(GetFileInfo("C:\\PROM\\MISSING.R40", info), kFileNotFound);
  EXPECT_EQ(GetFileInfo("C:\\NOPE\\X.R40", info), kPathNotFound);
  EXPECT_FALSE(FileExists("C:\\PROM\\PIPE.R40"));  // opening it would wait for a writer
  EXPECT_FALSE(FileExists("C:\\PROM\\SUB"));
  EXPECT_TRUE(FileExists("C:\\PROM\\RO.R40"));
}

// The one pass of a list: the plain folders (a link to one too), the normal files of the mask
// (a link to one too), and when the room runs out the first files by their bytes, the rest only
// counted.
TEST_F(FilesTest, ListFolderGivesFoldersAndTheFirstMatchingFiles) {
  fs::create_directories(root / "c/prom/Arkiv");
  fs::create_directories(root / "c/prom/.git");
  fs::create_directories(root / "c/prom/longfoldername");
  fs::create_directory_symlink(root / "d", root / "c/prom/ddrive");
  for (const char* n : {"b.r40", "C.R40", "a.r40", "D.R40"}) put(fs::path("c/prom") / n, n);
  fs::create_symlink(root / "c/prom/C.R40", root / "c/prom/E.R40");
  fs::create_symlink(root / "gone", root / "c/prom/0GONE.R40");
  ASSERT_EQ(mkfifo((root / "c/prom/0PIPE.R40").c_str(), 0644), 0);
  put("c/prom/.r40", "");
  put("c/prom/longfilename.r40", "");
  put("c/prom/readme.txt", "");

  struct Case {
    const char* pattern;
    std::size_t room;
    std::vector<std::string> files;  // by name
    std::size_t left;
  } cases[] = {
      {"C:\\PROM\\*.R40", 100, {"C.R40", "D.R40", "E.R40", "a.r40", "b.r40"}, 0},
      {"c:\\prom\\*.r40", 6, {"C.R40", "D.R40", "E.R40"}, 2},  // three folders, three files
      {"C:\\PROM\\*.R40", 3, {}, 5},
      {"C:\\PROM\\", 100, {"C.R40", "D.R40", "E.R40", "a.r40", "b.r40", "readme.txt"}, 0},
      {"C:\\PROM\\?.TXT", 100, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.room));
    FolderList list;
    ASSERT_EQ(ListFolder(c.pattern, c.room, list), kIoOk);
    std::vector<std::string> folders, files;
    for (const auto& e : list.folders) {
      EXPECT_EQ(e.attr, kAttrDirectory);
      folders.push_back(e.name);
    }
    for (const auto& e : list.files) {
      EXPECT_EQ(e.attr, kAttrArchive);
      EXPECT_EQ(e.size, e.name == "readme.txt" ? 0 : 5);  // each holds its name; E.R40 is C.R40
      files.push_back(e.name);
    }
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"Arkiv", "ddrive", "sub"}));
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(list.filesLeft, c.left);
  }

  FolderList list;
  list.filesLeft = 9;
  EXPECT_EQ(ListFolder("C:\\NOPE\\*.*", 10, list), kPathNotFound);
  EXPECT_TRUE(list.folders.empty() && list.files.empty() && list.filesLeft == 0);
  EXPECT_EQ(ListFolder("C:\\PROM\\C.R40\\*.*", 10, list), kPathNotFound);
  EXPECT_EQ(ListFolder("E:*.*", 10, list), kDriveNotReady);
}

TEST_F(FilesTest, DriveLabelAndFreeSpace) {
  fs::create_directories(root / "Mappen_för_prom");
  env("VELK_G", *HostToCp437((root / "Mappen_för_prom").string()));  // as start-up converts it
  env("VELK_R", "/");
  struct Case {
    char drive;
    IoCode code;
    std::string label;
  } cases[] = {{'C', kIoOk, "C"},
               {'g', kIoOk, std::string("MAPPEN_FÖR_"_cp)},
               {'R', kIoOk, ""},
               {'E', kDriveNotReady, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drive);
    std::string label = "?";
    EXPECT_EQ(VolumeLabel(c.drive, label), c.code);
    EXPECT_EQ(label, c.label);
  }
  int64_t free = -1;
  EXPECT_EQ(DiskFree(0, free), kIoOk);
  EXPECT_GT(free, 0);
  EXPECT_EQ(DiskFree('E', free), kDriveNotReady);
}

TEST_F(FilesTest, DevicesWriteWhereTheEnvironmentSays) {
  std::string out = (root / "lpt2.txt").string();
  std::string piped = (root / "piped.txt").string();
  env("VELK_LPT2", out);
  env("VELK_LPT3", "|cat > '" + piped + "'");
  env("VELK_COM1", "|exit 3");
  env("VELK_COM2", "|true");

  File f;
  ASSERT_EQ(OpenDevice(f, "NUL "), kIoOk);
  EXPECT_EQ(WriteLine(f, "discarded"), kIoOk);
  EXPECT_EQ(CloseFile(f), kIoOk);

  ASSERT_EQ(OpenDevice(f, "lpt2:"), kIoOk);
  EXPECT_EQ(WriteLine(f, "\x1B" "E plan"), kIoOk);
  std::string line;
  EXPECT_EQ(ReadLine(f, line), kNotOpenForInput);
  EXPECT_EQ(CloseFile(f), kIoOk);
  EXPECT_EQ(Slurp(out), "\x1B" "E plan\r\n");

  ASSERT_EQ(OpenDevice(f, "LPT3"), kIoOk);
  EXPECT_EQ(WriteBytes(f, "S1\x0C"), kIoOk);
  EXPECT_EQ(CloseFile(f), kIoOk);
  EXPECT_EQ(Slurp(piped), "S1\x0C");

  // A command that fails, or stops reading, is a device fault and no crash.
  ASSERT_EQ(OpenDevice(f, "COM1"), kIoOk);
  (void)WriteLine(f, "x");  // the fault may show here or at the close
  EXPECT_EQ(CloseFile(f), kDeviceWriteFault);
  ASSERT_EQ(OpenDevice(f, "COM2"), kIoOk);
  IoCode code = kIoOk;
  for (int i = 0; i < 2000 && code == kIoOk; ++i) code = WriteBytes(f, std::string(1024, 'x'));
  EXPECT_EQ(code, kDeviceWriteFault);
  EXPECT_EQ(CloseFile(f), kDeviceWriteFault);

  env("VELK_LPT1", "/dev/full");
  ASSERT_EQ(OpenDevice(f, "LPT1"), kIoOk);
  EXPECT_EQ(WriteLine(f, "x"), kDiskWriteError);
  EXPECT_EQ(CloseFile(f), kDiskWriteError);

  struct Case {
    const char* name;
    IoCode code;
  } failing[] = {{"PRN", kUnknownUnit}, {"CON", kUnknownUnit}, {"LPT4", kUnknownUnit}};
  for (const auto& c : failing) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OpenDevice(f, c.name), c.code);
    EXPECT_FALSE(IsOpen(f));
  }
  env("VELK_LPT1", "");  // an empty variable switches the default off
  EXPECT_EQ(OpenDevice(f, "LPT1"), kDriveNotReady);
  env("VELK_LPT1", "/dev/r40-no-such-port");
  EXPECT_EQ(OpenDevice(f, "LPT1"), kDriveNotReady);
}

TEST(DeviceTargets, DefaultsAndEnvironment) {
  platform::state() = {};
  struct Case {
    const char* name;
    std::optional<std::string> target;
  } cases[] = {{"LPT1", "|lp"},        {"LPT2", std::nullopt},        {"LPT3", std::nullopt},
               {"COM1", "/dev/ttyS0"}, {"com2:", "/dev/ttyS1"},       {"NUL", std::nullopt},
               {"PRN", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DeviceTarget(c.name), c.target);
  }
  platform::state().env["VELK_LPT1"] = "|lp -d office";
  platform::state().env["VELK_COM1"] = "/dev/ttyUSB0";
  EXPECT_EQ(DeviceTarget("LPT1"), "|lp -d office");
  EXPECT_EQ(DeviceTarget("COM1"), "/dev/ttyUSB0");
}

}  // namespace
