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
  auto& h = s.FileHistory;  // slots 1..9 shown, slot 10 is overflow
  std::array<platform::CutText<60>, 11> slots{};
  for (int i = 1; i <= 9; ++i) slots[i] = h[i];
  int reuse = 0;
  for (int i = 1; i <= 9; ++i)
    if (slots[i].str().substr(0, 14) == key) reuse = i;
  if (!reuse)
    for (int i = 1; i <= 9 && !reuse; ++i)
      if (slots[i].empty()) reuse = i;
  if (!reuse) reuse = 10;
  for (int i = reuse; i > 1; --i) slots[i] = slots[i - 1];
  slots[1] = key + f.FileComment;
  for (int i = 1; i <= 9; ++i) h[i] = slots[i];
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
