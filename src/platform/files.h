// Host file layer: DOS paths on host folders, text and byte files whose every operation gives a
// code of the file error table, directory search with 8.3 wildcards, drive information and output
// devices.
//
// Drives: VELK_A .. VELK_S name the host folders of the letters A to S; C: is the process's
// current folder when VELK_C is unset (the program never changes the process's folder). A path
// that begins with "/" is a host path and bypasses the drives. Existing names are found
// regardless of case; a new name is created as typed. Names are code page 437 in the program and
// UTF-8 on the host; host names without a code page 437 form are invisible to the program.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A code of the file error table; 0 is success. Every file and device operation gives one,
// and the caller passes it on or shows it: nothing keeps the last one.
enum class [[nodiscard]] IoCode : uint8_t {
  kIoOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kFileNotAssigned = 102,
  kFileNotOpen = 103,
  kNotOpenForInput = 104,
  kNotOpenForOutput = 105,
  kInvalidNumericFormat = 106,
  kInvalidName = 123,  // a new file's name that is no DOS name, so no list would show it
  kNotRegularFile = 124,  // a pipe, a device or a socket where a file is read
  kWriteProtected = 150,
  kUnknownUnit = 151,
  kDriveNotReady = 152,
  kCrcError = 154,
  kDeviceWriteFault = 160,
  kDeviceReadFault = 161,
  kEscPressed = 255,  // the user stopped the operation
};
using enum IoCode;

constexpr int CodeNumber(IoCode c) { return static_cast<uint8_t>(c); }
// The cause text the error window shows for a code: the table's text, or the code right-aligned
// in 3 positions.
std::string CauseText(IoCode c);
// For test failure messages.
void PrintTo(IoCode c, std::ostream* os);

enum class IoOp { Open, Read, Write };
// The table code for a host errno. ENOENT gives 2; callers that know a folder is missing use 3.
IoCode ErrnoToIoCode(int err, IoOp op);

constexpr int kDriveCount = 19;  // A to S

struct FileState {
  char drive = 'C';
  // Current folder per drive, DOS names joined by '\' without leading or trailing '\'.
  std::array<std::string, kDriveCount> folders{};
  // A run of moments that creates no folders (a batch run) finds each folder of a path once:
  // the host name and kind of every folder found, by the host path of its parent and its name.
  bool keepFolders = false;
  struct Folder {
    std::string name;
    bool isDir = false;
  };
  std::map<std::string, Folder, std::less<>> folderNames;
};
FileState& fileState();

// ---- names and paths ----

// DOS upper case of a code page 437 byte (ASCII letters and the accented letters with a pair).
char DosUpper(char c);
std::string DosUpper(std::string_view s);
// True when name (code page 437) is a DOS name: up to 8 characters, optionally "." and up to 3.
bool Fits83(std::string_view name);
// DOS 8.3 wildcard match, ignoring case: the mask's name part ends at its first dot, its
// extension counts only 3 characters, '*' fills the rest of its part, '?' matches one character
// or the end of a part.
bool MatchesMask(std::string_view name, std::string_view mask);

// Host folder of a drive letter (either case), or nothing when the letter has no folder.
std::optional<std::string> DriveFolder(char letter);
bool DriveReady(char letter);  // the letter has a folder that exists
// The process's current folder as a host path in code page 437, ending in "/" (a batch run takes
// relative names from it); nothing when it cannot be found or has no code page 437 form.
std::optional<std::string> ProcessFolder();

// How the last name of a path is found. Dos: regardless of case, as every name of a path. Exact:
// as spelled, so a name in another case is another file; for the name a file already has on the
// host (one loaded, whatever its case or length), which a save writes back.
enum class Naming : uint8_t { Dos, Exact };

// Maps a DOS path (or a host path beginning with "/") to a host path; every existing component
// is found regardless of case, a missing last component keeps the name as typed.
// Codes: 0, 3 (a folder of the path is missing or is a file), 152 (no folder for the drive).
IoCode MapPath(std::string_view path, std::string& hostPath, Naming naming = Naming::Dos);
// The last name of path as the host spells it, in code page 437: an existing file's own
// spelling (the one MapPath finds), else the name as given; nothing when the path cannot be
// mapped or the host name has no code page 437 form.
std::optional<std::string> HostName(std::string_view path, Naming naming = Naming::Dos);

// True when two paths (DOS or host) name one file: the same device and inode where both exist
// (another name, a link, another drive letter on the same folder), else the same host path once
// its folders are resolved.
bool SameFile(std::string_view a, std::string_view b);

// The setup folder, ending in a separator (or, for a DOS value, in ':'): the environment
// variable VELK when it is set and not empty; else $XDG_CONFIG_HOME/r40/ (~/.config/r40/), or
// empty (the current folder) when the current folder holds R40.CFG and that folder does not,
// or when neither HOME nor XDG_CONFIG_HOME names an absolute folder.
std::string SetupFolder();
// Makes the setup folder when it is $XDG_CONFIG_HOME/r40/ and missing (on first need, before a
// file is written there); a folder VELK names is left as it is. 0 or the code of the failure.
IoCode MakeSetupFolder();

char CurrentDrive();
// "C:\" or "C:\PROM\" for the current drive (or the given one).
std::string CurrentFolder(char letter = 0);
// Makes a DOS folder (optionally with a drive letter) current; 3 when it is not a folder.
IoCode SetCurrentFolder(std::string_view dosFolder);

// ---- files ----

// A handle of an open file or device; copyable, the OS handle stays inside the platform.
struct File {
  int id = 0;
};

enum class Mode {
  Read,     // existing file
  Write,    // create or empty the file in place
  Append,   // a missing file is created
  Replace,  // written beside the target; CloseFile swaps it in, AbortFile drops it
};

// Writing modes refuse an existing file without its owner's write bit (also for root) with 5,
// and, for Dos naming, a new file whose name is no 8.3 DOS name (or begins with ".") with 123;
// an Exact name comes from the host (a loaded file's, or one made from it) and is not held to 8.3.
// A Replace first removes what earlier replaces of the same file left beside it, unless a running
// program holds it (platform/lock.h), and holds its own temporary's lock while it writes.
IoCode OpenFile(File& f, std::string_view path, Mode mode, Naming naming = Naming::Dos);
// For a file open in Replace mode: how many other hard links the file it replaces has now. A
// replace gives the file a new inode, so they keep the old contents. 0 for a new file.
int OtherLinks(File f);
// The other hard links of the regular file path names (through symbolic links); 0 for none.
int OtherLinks(std::string_view path);
// Output device by name ("NUL", "LPT1".."LPT3", "COM1", "COM2"; trailing blanks and ':' allowed).
// 151 for another name, 152 for a device without a target.
IoCode OpenDevice(File& f, std::string_view name);
// Device writes give up with 160 after this long without progress (10 s), or at once while a
// key is waiting; the bytes not yet taken are kept and sent first after ResumeDevice.
void SetDeviceTimeout(int ms);
// Clears a device's, printer command's or write-through file's write fault, so the next write
// tries again.
IoCode ResumeDevice(File f);
// CloseFile for a device or printer command that never waits for ever: a port that stops
// draining is flushed, a command that does not end within three device timeouts is stopped
// (160). With cancel, bytes still waiting are dropped, the command gets a second, and the
// result is 0. A command is stopped together with everything it started (its process group).
// While the close waits, `given_up` (when set) is asked every 10 ms; once it says yes the close
// goes on as a cancel at once. Other files: CloseFile.
IoCode CloseDevice(File& f, bool cancel, const std::function<bool()>& given_up = {});
// Makes a file open for writing take every write at once, as a device does: a failing write
// gives its code there, and the bytes it could not write are kept and go first after
// ResumeDevice (for a full disk: once there is room again).
IoCode WriteThrough(File f);
bool IsOpen(File f);
// True at the end of the input; a read error is first handed to the next ReadLine/ReadBytes.
bool Eof(File f);
// Next line without its line end (LF, CR LF or a lone CR), of any length; only its first keep
// characters go into line, the rest is read past. Past the end it gives an empty line and 0, so
// reading a fixed number of lines from a short file is no error.
IoCode ReadLine(File f, std::string& line, std::size_t keep = std::string::npos);
// Up to n bytes; got < n only at the end of the file.
IoCode ReadBytes(File f, void* buf, std::size_t n, std::size_t& got);
IoCode WriteBytes(File f, std::string_view bytes);
IoCode WriteLine(File f, std::string_view line);  // line + CR LF
// Hands what a file holds in its buffer to the host now (a trace file is read while it grows);
// a write error shows here instead of at the close.
IoCode FlushFile(File f);
// Flushes and closes; for Replace the new contents replace the target only when all went well.
// The handle is released whatever the result.
IoCode CloseFile(File& f);
// Closes without completing: a Replace leaves the old file untouched and removes the new one.
void AbortFile(File& f);
// AbortFile for every open file; the host's stop and the end of main call it, so an end by a
// signal leaves no half-written replacement behind.
void AbortOpenFiles();
int OpenFileCount();
// The open-file table as at start: every open file ended as AbortFile ends it, handles counted
// from 1 again, the device timeout back at 10 s. Tests reset the module with it.
void ResetOpenFiles();

// ---- directory, drive and file information ----

enum Attr : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct DirEntry {
  std::string name;  // as the host spells it, code page 437
  uint8_t attr = 0;
  int64_t size = 0;
  DateTime time;  // modification time, local time
};

// Entries of folder + mask ("C:\PROM\*.R40"; a pattern without a mask means "*.*") whose names
// fit 8.3, sorted by name; "." and ".." are left out.
IoCode FindFiles(std::string_view pattern, std::vector<DirEntry>& out);

// What a list shows of a folder, read in one pass: its folders that are not hidden, in the
// order the host gives them, and the normal files (not hidden, system or a folder) whose names
// match the mask, the first by name of them, in no particular order. Names fit 8.3.
struct FolderList {
  std::vector<DirEntry> folders;
  std::vector<DirEntry> files;
  std::size_t filesLeft = 0;  // normal files that match but did not fit
};
// pattern as for FindFiles; room is what the list takes of folders and files together: every
// folder comes, and files while the folders leave room. Only the files that come are looked
// at beyond their directory entry.
IoCode ListFolder(std::string_view pattern, std::size_t room, FolderList& out);

IoCode GetFileInfo(std::string_view path, DirEntry& out);
// The modification time of the file or folder path names, in nanoseconds since the epoch, to
// tell which of two files was written last; nothing when it is missing.
std::optional<int64_t> ModifiedTime(std::string_view path);
// True when the file can be opened for reading.
bool FileExists(std::string_view path);
// True when the name exists as neither a regular file nor a folder (a pipe, a device, a socket),
// which a read refuses with kNotRegularFile.
bool IsSpecialFile(std::string_view path);
IoCode DeleteFile(std::string_view path);
// Drive 0 is the current drive.
IoCode DiskFree(char drive, int64_t& bytes);
// The drive folder's name upper-cased and cut to 11; empty when it has none (the host's root).
IoCode VolumeLabel(char drive, std::string& label);

// Target of a printer or serial device from VELK_LPT1 .. VELK_COM2 or the defaults: a host path
// or "|command"; nothing when unset or not such a device.
std::optional<std::string> DeviceTarget(std::string_view name);

}  // namespace platform
