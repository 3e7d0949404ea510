#include "base/current.h"

#include <string>
#include <utility>

#include "base/settings.h"
#include "base/format.h"
#include "platform/files.h"

namespace base {

void ClearFileInfo() {
  CurrentFile& f = currentFile();
  for (auto& e : f.CommentTable) e = {};
  f.FileComment = "";
  f.ExtraText4 = "";
  f.ExtraText5 = "";
  f.CommentCount = 0;
  f.HasChangeNotes = false;
  base::settings().PrintLanguage = 0;
  f.PromRevision = 'A';
  f.FileRevision = 1;
}

void UpdateFileId() {
  CurrentFile& f = currentFile();
  auto& s = base::settings();
  f.FileId = std::string(1, s.DriveLetter) + ":" + f.CurrentName + "." + f.FileExtension + ";" +
             std::to_string(f.FileRevision);
  if (!s.SaveFileHistory) return;
  std::string key = base::PadRight(f.CurrentName + "." + f.FileExtension, 14);
  // The file goes to the top. Below it moves down what stood above the file's own entry, or
  // else above the first empty one, or else all of it, the last entry falling out.
  auto& h = s.FileHistory;
  const int n = base::kHistoryEntries;
  int reuse = -1;
  for (int i = 0; i < n; ++i)
    if (h[i].str().substr(0, 14) == key) reuse = i;
  for (int i = 0; i < n && reuse < 0; ++i)
    if (h[i].empty()) reuse = i;
  if (reuse < 0) reuse = n - 1;
  for (int i = reuse; i > 0; --i) h[i] = h[i - 1];
  h[0] = key + f.FileComment;
}

void ResetToNoname() {
  CurrentFile& f = currentFile();
  f.CurrentName = "NONAME";
  f.SavedName = "";
  f.HostName = "";
  UpdateFileId();
  ClearFileInfo();
  f.CommentCount = 1;
}

namespace {

// The name part and the extension of a file name: split at its last dot.
std::pair<std::string_view, std::string_view> SplitName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

bool SameDosName(std::string_view a, std::string_view b) { return platform::DosUpper(a) == platform::DosUpper(b); }

// True when name is the DOS form of the host file's name part: the name part cut as CurrentName cuts it.
bool IsDosFormOf(std::string_view name, std::string_view hostStem) {
  return SameDosName(name, hostStem.substr(0, decltype(CurrentFile::CurrentName)::capacity()));
}

}  // namespace

std::string HostNameFor(std::string_view name, std::string_view extension) {
  const CurrentFile& f = currentFile();
  if (f.HostName.empty()) return "";
  const auto [stem, ext] = SplitName(f.HostName);
  if (!IsDosFormOf(name, stem) || !SameDosName(extension, ext)) return "";
  return f.HostName.str();
}

std::string HostStem() {
  const CurrentFile& f = currentFile();
  const std::string_view stem = SplitName(f.HostName).first;
  if (!f.HostName.empty() && IsDosFormOf(f.CurrentName, stem)) return std::string(stem);
  return f.CurrentName.str();
}

}  // namespace base
