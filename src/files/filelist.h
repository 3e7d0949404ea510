// The file picker's list without the screen: entries built from a directory search, sorted,
// laid out in columns and pages; the marks kept for batch printing; the small text rules of the
// picker, the drive list and the comment search.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codec/promio.h"
#include "platform/files.h"
#include "platform/text.h"

namespace files {

using platform::CutText;

enum EntryKind : uint8_t {
  kEntryDrives = 0,
  kEntryParent = 1,
  kEntryFolder = 2,
  kEntryFile = 3,
  kEntryEmpty = 5,
};

struct FileEntry {
  CutText<12> Name;  // as the directory spells it; "Drives" for the drives entry
  uint8_t Kind = kEntryEmpty;
  bool Marked = false;  // marked for batch printing
  int64_t Size = 0;     // files: size and modification time from the directory entry
  platform::DateTime Time;
};

constexpr int kMaxEntries = 1024;
constexpr int kPageEntries = 139;  // the 140th cell is "More ►►" or the leave cell
constexpr int kGridRows = 20;

// A file marked for batch printing: the path the print loads (the folder as the picker showed it
// and the entry's name as the directory spells it) and where it leads on the host, so that the
// same folder reached by another spelling shows and counts the same marks.
struct Mark {
  std::string path;
  std::string folderKey;
  std::string name;
};

struct PickerState {
  std::vector<Mark> Marks;  // grouped by folder in the order the folders were first marked
  std::vector<FileEntry> FileList = std::vector<FileEntry>(kMaxEntries + 1);  // 1..1024
  int LastIndex = 0;
  int FirstFile = 1;
  int FileCount = 0;
  int ListPage = 0;
  bool MorePages = false;
  bool AtRoot = true;
  bool Overflow = false;  // the folder held more entries than the list takes
  // Cursor memory: column from 1, row 1..20.
  int CursorCol = 1;
  int CursorRow = 2;
  // Folder and mask the list was last read for.
  CutText<79> ListFolder;
  CutText<12> ListMask;
  CutText<16> DiskLabel;
  CutText<16> SearchText;
  // Drive list texts of A: and B:, replaced by their labels while such a drive is in use.
  std::array<CutText<16>, 2> FloppyTexts = {CutText<16>("A: Floppy drive"), CutText<16>("B: Floppy drive")};
};
PickerState& pickerState();

// The marks for batch printing outlive the list: they hold across folders and picker runs until
// a batch print completes or the user clears them. MarkedFiles gives their paths, each folder's
// in list order.
std::vector<std::string> MarkedFiles();
int MarkCount();
void SetMark(std::string_view folder, std::string_view name, bool on);
void ClearMarks();
// Sets the Marked flags of the list of folder from the marks.
void ShowMarks(PickerState& p, std::string_view folder);

// What a directory entry becomes in the list.
bool IsListedFolder(const platform::DirEntry& e);  // plain folder, not hidden
bool IsListedFile(const platform::DirEntry& e);    // normal file: not hidden, system or a folder

// Fills the list: the drives entry, the parent entry unless atRoot, the folders, the files, at
// most kMaxEntries in all (Overflow tells when some were left out). Clears every mark. The
// files are not sorted here (SortEntries).
void BuildFileList(PickerState& p, bool atRoot, const std::vector<platform::DirEntry>& folders,
                   const std::vector<platform::DirEntry>& files);
// Reads the folder dir (as the picker names it, ending in "\\") for the list: BuildFileList with
// its folders by name (NameBefore) and the files that match mask, which are not sorted
// (SortEntries). The folder is read once; the files the list has no room for are only counted.
// The code of the read; when it failed the list holds the drives and parent entries alone.
platform::IoCode ReadFileList(PickerState& p, std::string_view dir, std::string_view mask, bool atRoot);
// Sorts the file entries FirstFile..LastIndex by name, ignoring case (the host's names may mix
// it), then by character codes.
void SortEntries(PickerState& p);
// Name order of the list: DOS upper case first, then the bytes as they stand.
bool NameBefore(std::string_view a, std::string_view b);

struct Layout {
  int columns = 2;
  int width = 37;
};
Layout LayoutFor(int lastIndex);
// Screen column of grid column c (from 1).
int CellColumn(const Layout& layout, int c);

struct Page {
  int first = 1;  // first entry index on the page
  int count = 0;  // entries on the page
  bool more = false;
};
Page PageOf(int page, int lastIndex);

// The cell text of an entry in a layout, cut to the column width, at least 8 characters.
std::string CellText(const FileEntry& e, const Layout& layout);

// C:\A\B\ -> C:\A\; a drive's root stays as it is.
std::string ParentFolder(std::string_view folder);
// A volume label as lists show it: the dot after the eighth character removed.
std::string LabelText(std::string_view label);
// Extension part of a file name or path ("C:\P\BASE12.R40" -> "R40"); NamePart gives "BASE12".
std::string ExtensionPart(std::string_view path);
// The drive letter a folder lies on; the current drive when it names none.
char FolderDrive(std::string_view folder);

// The first lines of a text, without their line ends (LF, CR LF or a lone CR); at most count.
std::vector<std::string> SplitHeadLines(std::string_view bytes, int count);
// The fields of a line split at its commas.
std::vector<std::string_view> SplitFields(std::string_view line);
// The comment the search shows for a file: its second line's Comment, first 57 characters,
// when that line begins with "#"; else empty.
std::string SearchComment(std::string_view secondLine);
// True when text is empty or its upper-case form occurs in the upper-case comment.
bool CommentMatches(std::string_view comment, std::string_view text);

}  // namespace files
