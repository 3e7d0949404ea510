#include "base/current.h"

#include <string>

#include "base/settings.h"
#include "base/format.h"

namespace files {

void ClearFileInfo() {
  State& f = state();
  for (auto& e : f.CommentTable) e = {};
  f.FileComment = "";
  f.ExtraText4 = "";
  f.ExtraText5 = "";
  f.CommentCount = 0;
  f.HasChangeNotes = false;
  setup::settings().PrintLanguage = 0;
  f.PromRevision = 'A';
  f.FileRevision = 1;
}

void UpdateFileId() {
  State& f = state();
  auto& s = setup::settings();
  f.FileId = std::string(1, s.DriveLetter) + ":" + f.CurrentName + "." + f.FileExtension + ";" +
             std::to_string(f.FileRevision);
  if (!s.SaveFileHistory) return;
  std::string key = base::PadRight(f.CurrentName + "." + f.FileExtension, 14);
  // The file goes to the top. Below it moves down what stood above the file's own entry, or
  // else above the first empty one, or else all of it, the last entry falling out.
  auto& h = s.FileHistory;
  const int n = setup::kHistoryEntries;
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
  State& f = state();
  f.CurrentName = "NONAME";
  f.SavedName = "";
  UpdateFileId();
  ClearFileInfo();
  f.CommentCount = 1;
}

}  // namespace files
