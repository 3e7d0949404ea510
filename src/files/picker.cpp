#include "files/picker.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/settings.h"
#include "codec/codec.h"
#include "files/errors.h"
#include "files/filemenu.h"
#include "files/promfile.h"
#include "platform/files.h"
#include "terminal/screen.h"
#include "base/format.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/texts.h"
#include "ui/message.h"
#include "ui/state.h"
#include "ui/window.h"

namespace files {

namespace {

constexpr int kGridLeft = 1;      // screen column of the grid's left border
constexpr int kGridTop = 1;       // the grid's top border is on the row below
constexpr int kFirstBodyRow = 3;  // grid rows 1..20 are screen rows 3..22
constexpr int kDiskRow = 24;
constexpr std::string_view kPathLabel = "Sökväg: "_cp;
constexpr int kMaxPath = 79;
constexpr int kMoreCell = kPageEntries + 1;
constexpr int kFewFiles = 18;        // fewer files open with the comment list
constexpr int kCommentPage = 17;     // files found per round of the comment list
constexpr std::size_t kHeadBytes = 4096;  // enough for a header and eight comment lines
constexpr char kBar = '\xB3';

const std::vector<std::string> kPickerHelp = {
    "F1    = Show this window",
    "F2    = List files with comments",
    "Ins   = Show information about selected file",
    "Del   = Delete selected file",
    "Enter = Load selected file",
    "Esc   = Quit current window",
};


std::string LeaveText() { return ui::Say(ui::Phrase::Leave); }

FileEntry& Entry(int index) { return pickerState().FileList[static_cast<std::size_t>(index)]; }

// Sets the grid's cells; returns its column template.
std::string SetUpGrid(const Layout& layout) {
  auto& u = ui::state();
  u.GridLastCol = static_cast<uint8_t>(layout.columns + 1);  // grid columns count from 2
  for (int c = 1; c <= layout.columns; ++c) {
    u.GridColX[static_cast<std::size_t>(c + 1)] = static_cast<uint8_t>(CellColumn(layout, c) - kGridLeft);
    u.GridColWidth[static_cast<std::size_t>(c + 1)] = static_cast<uint8_t>(layout.width);
  }
  // The column template: a bar two places left of each cell, where the mark column begins.
  std::string tmpl(terminal::kColumns, ' ');
  tmpl.front() = tmpl.back() = kBar;
  for (int c = 1; c < layout.columns; ++c) tmpl[static_cast<std::size_t>((layout.width + 3) * c)] = kBar;
  return tmpl;
}

void TooLong(std::string_view path) { ui::MessageBox("Path too long", path.substr(0, 60), 20, ui::Colour::Warning); }

// Reads at most count lines from the start of a file. kIoOk, or the code that was reported
// (kEscPressed when the user pressed Esc).
IoCode ReadHead(std::string_view path, int count, std::vector<std::string>& lines) {
  lines.clear();
  platform::File f;
  if (const IoCode code = OpenTextFile(kOpenRead, f, path); code != kIoOk) return code;
  std::string buf(kHeadBytes, '\0');
  std::size_t got = 0;
  if (const IoCode code = CheckIo(platform::ReadBytes(f, buf.data(), buf.size(), got), path); code != kIoOk) {
    AbortTextFile(f);
    return code;
  }
  if (const IoCode code = CloseTextFile(f, path); code != kIoOk) return code;
  buf.resize(got);
  if (std::string_view(buf).starts_with(codec::kByteOrderMark)) buf.erase(0, codec::kByteOrderMark.size());
  lines = SplitHeadLines(buf, count);
  return kIoOk;
}

// The grid cell the cursor memory names, in the grid's own column numbering.
int CursorCell(const PickerState& p) { return kGridRows * (p.CursorCol - 1) + p.CursorRow; }

// Moves the cell cursor and returns the key that ended it; the cell is in the cursor memory.
ui::KeyCode RunCursor(bool help) {
  auto& u = ui::state();
  PickerState& p = pickerState();
  const Layout layout = LayoutFor(p.LastIndex);
  u.GridCol = static_cast<uint8_t>(p.CursorCol + 1);
  int row = p.CursorRow;
  // With help, F1 opens the help window while the key is read.
  const ui::KeyCode key = ui::GridCursor(kGridLeft, kFirstBodyRow - 1, kGridRows, layout.columns + 1, row,
                                         help ? ui::HelpMode::OnF1 : ui::HelpMode::None, kPickerHelp);
  p.CursorCol = u.GridCol - 1;
  p.CursorRow = row;
  return key;
}

// Any key that ends on the "More" cell shows the next page (true): the entry behind that cell
// belongs to the next page and is not on the screen.
bool TurnedPage() {
  PickerState& p = pickerState();
  if (!p.MorePages || CursorCell(p) != kMoreCell) return false;
  ++p.ListPage;
  ShowFileList(p.ListFolder, p.ListMask, p.ListPage);
  return true;
}

// The list index of the entry under the cursor; beyond LastIndex for an empty or leave cell.
int CursorIndex() {
  const PickerState& p = pickerState();
  return p.ListPage * kPageEntries + CursorCell(p);
}

// The path that loads a listed file: the DOS spelling in upper case, as the current file is
// named, unless that spelling leads to another file (a case twin beside it); then the name as
// the directory spells it.
std::string ChosenPath(const std::string& dir, std::string_view name) {
  const std::string upper = dir + platform::DosUpper(name), exact = dir + std::string(name);
  if (upper == exact) return upper;
  std::string a, b;
  const bool same = platform::MapPath(upper, a) == kIoOk && platform::MapPath(exact, b) == kIoOk && a == b;
  return same ? upper : exact;
}

// Enter on entry e of the list of folder: the drive list, the parent folder or the chosen
// folder becomes folder (kPickDrives, kPickParent, kPickFolder); a file gives its path
// (kPickFile), left empty when the path would be too long (the user has been told).
int EnterEntry(const FileEntry& e, platform::CutText<79>& folder, std::string& path) {
  const std::string dir = base::EnsureBackslash(folder);
  switch (e.Kind) {
    case kEntryDrives:
      DriveList(folder);
      return kPickDrives;
    case kEntryParent:
      if (!pickerState().AtRoot) folder = ParentFolder(folder);
      return kPickParent;
    case kEntryFolder: {
      const std::string next = dir + e.Name + "\\";
      if (next.size() > kMaxPath)
        TooLong(next);
      else
        folder = next;
      return kPickFolder;
    }
    default:
      path = ChosenPath(dir, e.Name);
      if (path.size() > kMaxPath) {
        TooLong(path);
        path.clear();
      }
      return kPickFile;
  }
}

// The bottom line's path, right-aligned in 61: a path too long keeps its label and its end,
// which names the folder.
std::string PathText(std::string_view folder, std::string_view mask) {
  constexpr std::size_t kWidth = 61;
  std::string path = std::string(folder) + std::string(mask);
  if (kPathLabel.size() + path.size() > kWidth) path = "..." + path.substr(path.size() - (kWidth - kPathLabel.size() - 3));
  return base::PadLeft(std::string(kPathLabel) + path, kWidth);
}

void SetChosenFile() {
  base::CurrentFile& f = base::currentFile();
  f.CurrentName = platform::DosUpper(codec::NamePart(f.CurrentPath));
  f.FileExtension = platform::DosUpper(ExtensionPart(f.CurrentPath));
  ui::TopLine();
}

}  // namespace

void SortFiles() {
  ui::StatusLine("Sorting...");
  SortEntries(pickerState());
}

void ReadFolder(std::string_view folder, std::string_view mask) {
  PickerState& p = pickerState();
  p.CursorCol = 1;
  p.CursorRow = 2;
  ui::MessageBox("Reading files...", "", 0, ui::Colour::Note);
  const std::string dir = base::EnsureBackslash(folder);
  const IoCode code = ReadFileList(p, dir, std::string(mask) + base::currentFile().FileExtension.str(), folder.size() <= 3);
  if (p.FileCount > 1) SortFiles();
  ShowMarks(p, dir);
  if (code != kIoOk) ReportFileError(code, folder);
}

void ShowFileList(std::string_view folder, std::string_view mask, int page) {
  PickerState& p = pickerState();
  const Layout layout = LayoutFor(p.LastIndex);
  const std::string columns = SetUpGrid(layout);
  int row = kGridRows;
  ui::DrawGrid(kGridLeft, kGridTop, columns, 1, kGridRows, true, row);

  const Page pg = PageOf(page, p.LastIndex);
  p.MorePages = pg.more;
  const std::string current = platform::DosUpper(base::currentFile().CurrentName);
  for (int i = 0; i < pg.count; ++i) {
    const int col = i / kGridRows + 1, r = i % kGridRows + 1;
    const FileEntry& e = Entry(pg.first + i);
    const int x = CellColumn(layout, col), y = kFirstBodyRow + r - 1;
    terminal::WriteText(x, y, CellText(e, layout), ui::Attr(e.Kind == kEntryFolder ? ui::Colour::Echo : ui::Colour::Field));
    if (e.Kind == kEntryFile && e.Marked) terminal::WriteText(x - 1, y, "\xFB", ui::Attr(ui::Colour::Echo));
    if ((e.Kind == kEntryFolder || e.Kind == kEntryFile) && platform::DosUpper(codec::NamePart(e.Name)) == current) {
      p.CursorCol = col;
      p.CursorRow = r;
    }
  }
  const std::string leave = pg.more ? std::string("More \x10\x10") : std::string(LeaveText());
  terminal::WriteText(CellColumn(layout, layout.columns), kFirstBodyRow + kGridRows - 1,
                      base::PadRight(leave, layout.width), ui::Attr(ui::Colour::Echo));
  if (pg.more || page > 0) terminal::WriteText(77, 2, "[" + std::to_string(page + 1) + "]", ui::Attr(ui::Colour::Grid));

  ReadDiskLabel(folder);
  terminal::WriteText(1, kDiskRow, base::FitText(" Disk: " + p.DiskLabel, 18) + PathText(folder, mask) + " ", ui::Attr(ui::Colour::Echo));
}

void RefreshFileList(std::string_view folder, std::string_view mask) {
  PickerState& p = pickerState();
  const std::string dir(folder), m(mask);  // folder may be a view of a setting the list changes
  p.ListFolder = dir;
  p.ListMask = m;
  ReadFolder(dir, m);
  ShowFileList(dir, m, p.ListPage);
}

int FilePicker(bool markMode) {
  auto& s = base::settings();
  PickerState& p = pickerState();
  base::CurrentFile& f = base::currentFile();
  p.ListPage = 0;
  p.MorePages = false;
  RefreshFileList(s.DefaultFolder, s.FileFilter);
  if (p.Overflow) ui::MessageBox("För många filer"_cp, " Använd filter i filmenyn!"_cp, 20, ui::Colour::Warning);

  // The comment list chooses a file; in marking mode the choice marks it (or takes its mark)
  // instead, so that the current file is not renamed after a file that was never loaded.
  auto fromComments = [&] {
    const std::string before = f.CurrentPath.str();
    if (!CommentList("")) return false;
    if (!markMode) return true;
    const std::string folder = base::EnsureBackslash(s.DefaultFolder), path = f.CurrentPath.str();
    f.CurrentPath = before;
    for (int i = p.FirstFile; i <= p.LastIndex; ++i) {
      FileEntry& e = Entry(i);
      if (e.Kind != kEntryFile || ChosenPath(folder, e.Name) != path) continue;
      e.Marked = !e.Marked;
      SetMark(folder, e.Name, e.Marked);
      ShowFileList(p.ListFolder, p.ListMask, p.ListPage);
      break;
    }
    return false;
  };
  bool chosen = p.FileCount >= 1 && p.FileCount < kFewFiles && fromComments();
  while (!chosen) {
    const ui::KeyCode key = RunCursor(true);
    if (key == ui::KeyEsc) return kPickNothing;
    if (TurnedPage()) continue;
    if (key == ui::KeyF2) {
      chosen = fromComments();
      continue;
    }
    const int index = CursorIndex();
    if (index > p.LastIndex) {
      if (key == ui::KeyEnter) return kPickNothing;  // an empty cell or the leave cell
      continue;
    }
    FileEntry& e = Entry(index);
    const std::string folder = base::EnsureBackslash(s.DefaultFolder);
    if (key == ui::KeyEnter) {
      if (markMode && e.Kind == kEntryFile) {
        // The print loads the marked path: one that would not fit the current file's path is
        // not marked.
        if (folder.size() + e.Name.size() > kMaxPath) {
          TooLong(folder + e.Name);
          continue;
        }
        e.Marked = !e.Marked;
        SetMark(folder, e.Name, e.Marked);
        const Layout layout = LayoutFor(p.LastIndex);
        terminal::WriteText(CellColumn(layout, p.CursorCol) - 1, kFirstBodyRow + p.CursorRow - 1,
                            e.Marked ? "\xFB" : " ", ui::Attr(ui::Colour::Echo));
        int col = p.CursorCol + 1, row = p.CursorRow;
        ui::GridStep(col, row, kGridRows);
        p.CursorCol = col - 1;
        p.CursorRow = row;
        continue;
      }
      std::string path;
      if (const int walked = EnterEntry(e, s.DefaultFolder, path); walked != kPickFile) return walked;
      if (path.empty()) continue;
      f.CurrentPath = path;
      chosen = true;
      continue;
    }
    if (e.Kind != kEntryFile) continue;
    if (key == ui::KeyIns)
      FileInfoWindow(folder + e.Name);
    else if (key == ui::KeyDel)
      DeleteListedFile(folder, e.Name);
  }
  SetChosenFile();
  return kPickFile;
}

std::string ImportPicker(platform::CutText<79>& folder, std::string_view mask, bool& leave) {
  PickerState& p = pickerState();
  leave = false;
  p.ListPage = 0;
  p.MorePages = false;
  RefreshFileList(folder, mask);
  if (p.Overflow) ui::MessageBox("För många filer"_cp, "alla kan inte visas", 20, ui::Colour::Warning);
  for (;;) {
    const ui::KeyCode key = RunCursor(false);
    if (key == ui::KeyEsc) {
      leave = true;
      return {};
    }
    if (TurnedPage()) continue;
    const int index = CursorIndex();
    if (index > p.LastIndex) {
      if (key != ui::KeyEnter) continue;
      leave = true;  // the leave cell leaves, as Esc does
      return {};
    }
    const FileEntry& e = Entry(index);
    const std::string dir = base::EnsureBackslash(folder);
    if (key == ui::KeyDel && e.Kind == kEntryFile) {
      DeleteListedFile(dir, e.Name);
      continue;
    }
    if (key != ui::KeyEnter) continue;
    std::string path;
    if (EnterEntry(e, folder, path) != kPickFile) return {};
    if (path.empty()) continue;
    return path;
  }
}

void DriveList(platform::CutText<79>& folder) {
  PickerState& p = pickerState();
  ui::Menu list{.rows = {{.text = p.FloppyTexts[0].str()}, {.text = p.FloppyTexts[1].str()}}, .level = 2};
  std::vector<char> letters = {'A', 'B'};
  for (char d = 'C'; d < 'A' + platform::kDriveCount; ++d) {
    if (!platform::DriveReady(d)) continue;
    std::string label;
    const IoCode code = platform::VolumeLabel(d, label);
    letters.push_back(d);
    list.rows.push_back(
        {.text = std::string(1, d) + ": " + (code == kIoOk && !label.empty() ? LabelText(label) : std::string("(No label)"))});
  }
  const ui::Picked picked = ui::PickList(list, 1);
  const uint8_t choice = picked.choice;
  if (!picked.chosen() || choice < 1 || choice > letters.size()) return;
  const char d = letters[choice - 1];
  base::settings().DriveLetter = d;
  base::CurrentFile& f = base::currentFile();
  if (!f.FileId.empty()) {
    std::string id = f.FileId.str();
    id[0] = d;
    f.FileId = id;
  }
  folder = std::string(1, d) + ":\\";
}

void ReadDiskLabel(std::string_view folder) {
  PickerState& p = pickerState();
  const char d = FolderDrive(folder.empty() ? std::string_view(base::settings().DefaultFolder) : folder);
  std::string label;
  const IoCode code = platform::VolumeLabel(d, label);
  p.DiskLabel = code == kIoOk && !label.empty() ? LabelText(label) : std::string("No label");
  if (d == 'A' || d == 'B') p.FloppyTexts[static_cast<std::size_t>(d - 'A')] = std::string(1, d) + ": " + p.DiskLabel;
}

void FileInfoWindow(std::string_view path) {
  PickerState& p = pickerState();
  ui::ScreenSave();
  ui::Menu box{.title = "Disk- och filinformation"};
  constexpr std::string_view kLabels[10] = {
      "Sökväg/Filnamn"_cp, "Filformat",      "Promstorlek",    "Promrevision",   "Filrevision",
      "VELK revision",     "Fildatum & tid", "Filens storlek", "Kvar på disken"_cp, "Filer i mappen",
  };
  for (int k = 0; k < 10; ++k) box.line(k + 1).text = kLabels[k];
  auto value = [&box](int k) -> ui::CutText<40>& { return box.line(k).value; };

  platform::DirEntry info;
  const bool exists =
      platform::GetFileInfo(path, info) == kIoOk && (info.attr & platform::kAttrDirectory) == 0;
  std::vector<std::string> lines;
  if (exists) {
    value(1) = path;
    char when[40];
    const platform::DateTime& t = info.time;
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d.%02d.%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    value(7) = when;
    value(8) = std::to_string(info.size) + " Bytes";
    (void)ReadHead(path, 9, lines);  // a failure has been shown and leaves no lines
    if (!lines.empty() && lines[0].rfind("#1", 0) == 0) {
      const std::vector<std::string_view> fields = SplitFields(lines[0]);
      auto field = [&](std::size_t k) { return std::string(k <= fields.size() ? fields[k - 1] : std::string_view()); };
      value(2) = field(2);
      value(3) = (field(5) == "2" ? "8 * " : "4 * ") + field(3) + " (Default = " + field(4) + ")";
      value(4) = field(6);
      value(5) = field(7);
      value(6) = field(8);
    }
  }
  int64_t free = 0;
  if (platform::DiskFree(FolderDrive(path), free) == kIoOk) value(9) = std::to_string(free / 1024) + " kBytes";
  value(10) = std::to_string(p.FileCount);
  int rows = 10;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    if (lines[k].rfind("#2", 0) != 0) continue;
    const base::CommentEntry c = codec::CommentFields(lines[k]);
    ++rows;
    box.line(rows) = {.text = (c.Date + "/" + c.Name).substr(0, 14), .value = c.Comment.str()};
  }
  ui::TextWindow(box, 0, 0, 0, rows, ui::Colour::Note);
  ui::WaitKey(0);
  ui::ScreenRestore();
}

void DeleteListedFile(std::string_view folder, std::string_view name) {
  if (!ui::ConfirmBox("RADERA fil " + std::string(name))) return;
  PickerState& p = pickerState();
  const std::string dir(folder), mask = p.ListMask.str();
  const std::string path = base::EnsureBackslash(dir) + std::string(name);
  const IoCode code = platform::DeleteFile(path);
  if (code != kIoOk)
    ReportFileError(code, path);
  else
    SetMark(dir, name, false);  // a print would only report it missing

  // The list is read again (the other files keep their marks); the cursor stays on its cell.
  const int col = p.CursorCol, row = p.CursorRow;
  ReadFolder(dir, mask);
  p.ListPage = std::min(p.ListPage, std::max(0, (p.LastIndex - 1) / kPageEntries));
  ShowFileList(dir, mask, p.ListPage);
  p.CursorCol = col;
  p.CursorRow = row;
}

bool CommentList(std::string_view searchText) {
  auto& s = base::settings();
  const std::string folder = base::EnsureBackslash(s.DefaultFolder);
  const std::string text(searchText);
  std::vector<platform::DirEntry> found;
  const IoCode code = platform::FindFiles(folder + s.FileFilter + base::currentFile().FileExtension, found);
  if (code != kIoOk) {
    ReportFileError(code, folder);
    return false;
  }
  std::vector<std::string> names;
  for (const auto& e : found)
    if (IsListedFile(e)) names.push_back(e.name);
  std::stable_sort(names.begin(), names.end(), NameBefore);

  ui::ScreenSave();
  bool chosen = false;
  std::size_t next = 0;
  int opened = 0, matched = 0;
  std::vector<std::string> lines;
  for (;;) {
    std::vector<std::pair<std::string, std::string>> items;
    bool stopped = false;
    while (next < names.size() && items.size() < kCommentPage) {
      const std::string& name = names[next++];
      ++opened;
      ui::MessageBox(" Reading files... ",
                     "Search: " + base::PadLeft(std::to_string(opened), 5) + "   Found: " +
                         base::PadLeft(std::to_string(matched), 5),
                     0, ui::Colour::Note);
      const IoCode read = ReadHead(folder + name, 2, lines);
      if (read == platform::kEscPressed) {
        stopped = true;
        break;
      }
      if (read != kIoOk) continue;  // reported; the search goes on
      std::string comment = lines.size() >= 2 ? SearchComment(lines[1]) : std::string();
      if (!CommentMatches(comment, text)) continue;
      ++matched;
      items.emplace_back(name, std::move(comment));
    }
    // The note and an earlier list go again: the list stands on the screen the search began on.
    ui::ScreenRestore();
    ui::ScreenSave();
    if (stopped) break;
    if (items.empty()) {
      ui::MessageBox("Inga filer med denna text", text, 20, ui::Colour::Note);
      break;
    }
    ui::Menu menu{.title = s.DefaultFolder.str() + s.FileFilter.str(), .mode = ui::MenuMode::HotKeys, .level = 2};
    for (const auto& [name, comment] : items) menu.rows.push_back({.text = base::PadRight(name, 13) + comment});
    // Only when files are left to search: with none, the item would lead to "nothing found".
    if (static_cast<int>(menu.rows.size()) == kCommentPage && next < names.size())
      menu.rows.push_back({.text = "Visa fler filer..."});
    uint8_t choice = static_cast<uint8_t>(menu.rows.size());
    const ui::KeyCode key = ui::MenuSelect(menu, choice);
    if (key == ui::KeyEsc) break;
    if (key == ui::KeyEnter && choice >= 1 && choice <= items.size()) {
      // A path cut to the 79 characters the current file's path holds would name another file.
      const std::string path = ChosenPath(folder, items[choice - 1].first);
      if (path.size() > kMaxPath) {
        TooLong(path);
        break;
      }
      base::currentFile().CurrentPath = path;
      chosen = true;
      break;
    }
    // Enter on "Visa fler filer...", or Ins, Del, F2 or F3 anywhere: the next files.
  }
  ui::ScreenRestore();
  return chosen;
}

bool TextSearch() {
  PickerState& p = pickerState();
  base::CurrentFile& f = base::currentFile();
  const ui::Entry e = ui::EditValue(0, 0, 16, ui::KindAny, p.SearchText, "Text att söka efter"_cp);
  p.SearchText = e.text;
  if (e.cancelled()) return false;
  const std::string before = f.CurrentPath.str();
  if (!CommentList(p.SearchText)) return false;
  // The load replaces the image: unsaved changes are offered for saving first, under the
  // current file's own path.
  const std::string chosen = f.CurrentPath.str();
  f.CurrentPath = before;
  const int w = SaveWarning();
  if (w != kWarnSaved && w != kWarnDiscard) return false;
  return LoadPromFile(chosen, true);
}

}  // namespace files
