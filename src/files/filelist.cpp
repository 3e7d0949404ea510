#include "files/filelist.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "codec/codec.h"
#include "base/format.h"

namespace files {

PickerState& pickerState() {
  static PickerState s;
  return s;
}

namespace {

// Where a folder leads on the host; its DOS text in upper case when it leads nowhere.
std::string FolderKey(std::string_view folder) {
  std::string host;
  if (platform::MapPath(base::EnsureBackslash(folder), host) != platform::kIoOk) return platform::DosUpper(base::EnsureBackslash(folder));
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return host;
}

}  // namespace

std::vector<std::string> MarkedFiles() {
  std::vector<std::string> out;
  for (const Mark& m : pickerState().Marks) out.push_back(m.path);
  return out;
}

int MarkCount() { return static_cast<int>(pickerState().Marks.size()); }

void SetMark(std::string_view folder, std::string_view name, bool on) {
  std::vector<Mark>& marks = pickerState().Marks;
  const std::string key = FolderKey(folder);
  auto same = [&](const Mark& m) { return m.folderKey == key && m.name == name; };
  std::erase_if(marks, same);
  if (!on) return;
  // After the last mark of the same folder whose name comes first, else at the end of that
  // folder's group, else at the end.
  auto at = marks.end();
  for (auto it = marks.begin(); it != marks.end(); ++it) {
    if (it->folderKey != key) continue;
    at = it + 1;
    if (NameBefore(name, it->name)) {
      at = it;
      break;
    }
  }
  marks.insert(at, Mark{base::EnsureBackslash(folder) + std::string(name), key, std::string(name)});
}

void ClearMarks() {
  PickerState& p = pickerState();
  p.Marks.clear();
  for (auto& e : p.FileList) e.Marked = false;
}

void ShowMarks(PickerState& p, std::string_view folder) {
  if (p.Marks.empty()) return;
  const std::string key = FolderKey(folder);
  for (int i = p.FirstFile; i <= p.LastIndex; ++i) {
    FileEntry& e = p.FileList[static_cast<std::size_t>(i)];
    e.Marked = e.Kind == kEntryFile && std::any_of(p.Marks.begin(), p.Marks.end(), [&](const Mark& m) {
                 return m.folderKey == key && m.name == e.Name.str();
               });
  }
}

bool IsListedFolder(const platform::DirEntry& e) {
  using namespace platform;
  const uint8_t a = e.attr & ~kAttrArchive;
  return a == kAttrDirectory && !e.name.empty() && e.name[0] != '.';
}

bool IsListedFile(const platform::DirEntry& e) {
  using namespace platform;
  return (e.attr & (kAttrHidden | kAttrSystem | kAttrDirectory | kAttrVolume)) == 0;
}

void BuildFileList(PickerState& p, bool atRoot, const std::vector<platform::DirEntry>& folders,
                   const std::vector<platform::DirEntry>& files) {
  for (auto& e : p.FileList) e = FileEntry{};
  p.Overflow = false;
  p.AtRoot = atRoot;
  int used = 0;
  auto add = [&](std::string_view name, uint8_t kind, const platform::DirEntry* from) {
    if (used >= kMaxEntries) {
      p.Overflow = true;
      return;
    }
    FileEntry& e = p.FileList[static_cast<std::size_t>(++used)];
    e.Name = name;
    e.Kind = kind;
    if (from) {
      e.Size = from->size;
      e.Time = from->time;
    }
  };
  add("Drives", kEntryDrives, nullptr);
  if (!atRoot) add("", kEntryParent, nullptr);
  for (const auto& d : folders)
    if (IsListedFolder(d)) add(d.name, kEntryFolder, &d);
  p.FirstFile = used + 1;
  for (const auto& f : files)
    if (IsListedFile(f)) add(f.name, kEntryFile, &f);
  p.LastIndex = used;
  p.FileCount = p.LastIndex - p.FirstFile + 1;
}

platform::IoCode ReadFileList(PickerState& p, std::string_view dir, std::string_view mask, bool atRoot) {
  const std::string folder(dir);
  std::vector<platform::DirEntry> folders, files;
  std::size_t left = 0;
  platform::IoCode code = platform::kIoOk;
  if (mask.find_first_of("\\/:") == std::string_view::npos) {
    platform::FolderList found;
    code = platform::ListFolder(folder + std::string(mask), kMaxEntries - (atRoot ? 1 : 2), found);
    folders = std::move(found.folders);
    files = std::move(found.files);
    left = found.filesLeft;
  } else {
    // A mask that leads to another folder: the folders of this one, the files of that one.
    code = platform::FindFiles(folder + "*.*", folders);
    if (code == platform::kIoOk) code = platform::FindFiles(folder + std::string(mask), files);
  }
  // The host keeps no useful directory order: folders come by name, as the files do. Keys made
  // once: the upper-case form is what most comparisons decide on.
  std::vector<std::pair<std::string, platform::DirEntry>> keyed;
  keyed.reserve(folders.size());
  for (auto& d : folders) keyed.emplace_back(platform::DosUpper(d.name), std::move(d));
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second.name < b.second.name;
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) folders[i] = std::move(keyed[i].second);
  BuildFileList(p, atRoot, folders, files);
  if (left > 0) p.Overflow = true;
  return code;
}

bool NameBefore(std::string_view a, std::string_view b) {
  const std::string ua = platform::DosUpper(a), ub = platform::DosUpper(b);
  if (ua != ub) return ua < ub;
  return a < b;
}

void SortEntries(PickerState& p) {
  if (p.FileCount < 2) return;
  auto first = p.FileList.begin() + p.FirstFile, last = p.FileList.begin() + p.LastIndex + 1;
  // Keys made once: the upper-case form is what most comparisons decide on.
  std::vector<std::pair<std::string, FileEntry>> keyed;
  keyed.reserve(static_cast<std::size_t>(last - first));
  for (auto it = first; it != last; ++it) keyed.emplace_back(platform::DosUpper(it->Name), std::move(*it));
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second.Name.str() < b.second.Name.str();
  });
  for (auto& k : keyed) *first++ = std::move(k.second);
}

Layout LayoutFor(int lastIndex) {
  if (lastIndex < 40) return {2, 37};
  if (lastIndex < 100) return {5, 13};
  return {7, 8};
}

int CellColumn(const Layout& layout, int c) { return 3 + (layout.width + 3) * (c - 1); }

Page PageOf(int page, int lastIndex) {
  Page pg;
  pg.first = page * kPageEntries + 1;
  pg.count = std::clamp(lastIndex - pg.first + 1, 0, kPageEntries);
  pg.more = pg.first + kPageEntries - 1 < lastIndex;
  return pg;
}

std::string CellText(const FileEntry& e, const Layout& layout) {
  std::string text;
  switch (e.Kind) {
    case kEntryDrives:
      text = "Drives";
      break;
    case kEntryParent:
      text = "\x18 ..";
      break;
    case kEntryFolder:
      text = "\x19 " + e.Name;
      break;
    case kEntryFile: {
      const std::string_view name = e.Name;
      const std::size_t dot = name.find('.');
      const std::string base = base::PadRight(name.substr(0, dot), 8);
      const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
      if (layout.columns == 2) {
        char date[16];
        std::snprintf(date, sizeof date, "-%02d-%02d", e.Time.month % 100, e.Time.day % 100);
        text = " " + base + base::PadRight(ext, 4) + base::PadLeft(std::to_string(e.Size), 9) +
               base::PadLeft(std::to_string(e.Time.year), 8) + date;
      } else {
        text = base + std::string(ext);
      }
      break;
    }
    default:
      break;
  }
  if (text.size() > static_cast<std::size_t>(layout.width)) text.resize(static_cast<std::size_t>(layout.width));
  return base::PadRight(text, 8);
}

std::string ParentFolder(std::string_view folder) {
  if (folder.size() <= 3) return std::string(folder);
  std::string s(folder);
  if (s.back() == '\\' || s.back() == '/') s.pop_back();
  while (!s.empty() && s.back() != '\\' && s.back() != '/' && s.back() != ':') s.pop_back();
  return s;
}

std::string LabelText(std::string_view label) {
  std::string s(label);
  if (s.size() > 8 && s[8] == '.') s.erase(8, 1);
  return s;
}

namespace {
std::string_view BaseOf(std::string_view path) {
  const std::size_t at = path.find_last_of("\\/:");
  return at == std::string_view::npos ? path : path.substr(at + 1);
}
}  // namespace

std::string ExtensionPart(std::string_view path) {
  const std::string_view base = BaseOf(path);
  const std::size_t dot = base.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(base.substr(dot + 1));
}

char FolderDrive(std::string_view folder) {
  if (folder.size() >= 2 && folder[1] == ':') {
    const char d = platform::DosUpper(folder[0]);
    if (d >= 'A' && d < 'A' + platform::kDriveCount) return d;
  }
  return platform::CurrentDrive();
}

std::vector<std::string> SplitHeadLines(std::string_view bytes, int count) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (static_cast<int>(lines.size()) < count && at < bytes.size()) {
    // LF, CR LF and a lone CR end a line, as for a load.
    const std::size_t end = bytes.find_first_of("\r\n", at);
    lines.emplace_back(bytes.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) break;
    at = end + (bytes.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  return lines;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t at = 0;;) {
    const std::size_t comma = line.find(',', at);
    fields.push_back(line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
    if (comma == std::string_view::npos) return fields;
    at = comma + 1;
  }
}

std::string SearchComment(std::string_view secondLine) {
  if (secondLine.empty() || secondLine[0] != '#') return {};
  return codec::CommentFields(secondLine).Comment.str().substr(0, 57);
}

bool CommentMatches(std::string_view comment, std::string_view text) {
  if (text.empty()) return true;
  return base::UpperText(comment).find(base::UpperText(text)) != std::string::npos;
}

}  // namespace files
