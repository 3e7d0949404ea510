#include "files/comments.h"

#include <algorithm>
#include <string>

#include "base/settings.h"
#include "base/current.h"
#include "files/errors.h"
#include "platform/files.h"
#include "base/format.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/state.h"
#include "ui/window.h"

namespace files {

namespace {

constexpr int kMaxEntries = 20;

std::string Today() { return base::DateText(base::DateForm::Iso); }

base::CommentEntry& Entry(int n) { return base::currentFile().CommentTable[static_cast<std::size_t>(n)]; }

// A "#2" line is split at its commas, and only its last field, the comment, may hold one: a
// comma in a date or a name (typed, or in the signature) would shift the fields when the file
// is read again, so there it becomes a semicolon.
std::string FieldText(std::string_view text) {
  std::string s(text);
  std::replace(s.begin(), s.end(), ',', ';');
  return s;
}

void RaiseCount(int n) {
  auto& f = base::currentFile();
  f.CommentCount = static_cast<uint8_t>(std::max<int>(f.CommentCount, n));
}

}  // namespace

CommentsState& commentsState() {
  static CommentsState s;
  return s;
}

bool EditFileComment(int n) {
  n = std::clamp(n, 1, kMaxEntries);
  auto& f = base::currentFile();
  const auto& signature = base::settings().Signature;
  ui::ScreenSave();
  ui::Menu box{.title = "Filkommentar (" + std::to_string(n) + ")"};
  if (n == 1) {
    box.line(1).text = "Skriv in valfri filkommentar, t ex kundens namn, max 64 tecken";
    box.line(5).text = "Tryck på [Enter] när det är klart, [Esc] för att ångra"_cp;
  } else {
    box.line(1).text = std::string("Kommentera denna ändring nr "_cp) + std::to_string(f.FileRevision) +
                       ". Gjord " + Today() + " av " + signature.str();
    box.line(5).text = "Tryck bara [Enter] om du inte vill kommentera denna ändring"_cp;
  }
  ui::TextWindow(box, 5, 5, 66, 5, ui::Colour::Menu);
  base::CommentEntry& e = Entry(n);
  e.Date = Today();
  e.Name = FieldText(signature);
  // Esc gives the old comment back.
  const ui::Entry entered = ui::FieldEditor(7, 8, 64, ui::KindText, e.Comment);
  e.Comment = entered.text;
  if (n == 1) f.FileComment = e.Comment.str();
  RaiseCount(n);
  ui::ScreenRestore();
  ui::TopLine();
  return !entered.cancelled();
}

void EditComments() {
  auto& f = base::currentFile();
  const auto& signature = base::settings().Signature;
  constexpr int kLeave = kMaxEntries + 1;
  ui::ScreenSave();
  uint8_t choice = static_cast<uint8_t>(std::clamp<int>(f.CommentCount, 1, kMaxEntries));
  for (;;) {
    ui::Menu menu{.title = "Extra kommentarer som sparas i kodfilen(" +
                           base::PadLeft(std::to_string(f.CommentCount), 2) + ")",
                  .mode = ui::MenuMode::Scrolling,
                  .level = 3,
                  .width = 74};
    for (int k = 1; k <= kMaxEntries; ++k) {
      const base::CommentEntry& e = Entry(k);
      menu.line(k).text = e.Date.empty() && e.Comment.empty()
                              ? std::string()
                              : (e.Date + " " + e.Name.str() + ", " + e.Comment.str()).substr(0, 73);
    }
    menu.line(kLeave);  // the leave item
    const ui::KeyCode key = ui::MenuSelect(menu, choice);
    if (key == ui::KeyEsc) break;
    if (choice == kLeave) {
      if (key == ui::KeyEnter) break;
      continue;  // Ins and Del have nothing to act on there
    }
    const int a = choice;
    if (key == ui::KeyEnter) {
      base::CommentEntry& e = Entry(a);
      if (e.Date.empty()) e.Date = Today();
      if (e.Name.empty()) e.Name = FieldText(signature);
      e.Date = FieldText(ui::EditValue(20, 13, 10, ui::KindAny, e.Date, "Date").text);
      e.Name = FieldText(ui::EditValue(20, 13, 16, ui::KindAny, e.Name, "Name").text);
      e.Comment = ui::EditValue(8, 13, 64, ui::KindAny, e.Comment, "Comment").text;
      if (a == 1) {
        f.FileComment = e.Comment.str();
        ui::TopLine();
      }
      RaiseCount(a);
      choice = static_cast<uint8_t>(a + 1);
      if (choice == kLeave) break;
    } else if (key == ui::KeyIns) {
      for (int k = kMaxEntries; k > a; --k) Entry(k) = Entry(k - 1);
      base::CommentEntry& e = Entry(a);
      if (a > 1) {
        e.Date = Entry(a - 1).Date.str();
        e.Name = Entry(a - 1).Name.str();
      } else {
        // Nothing above the first entry to copy from: it is a note made now.
        e.Date = Today();
        e.Name = FieldText(signature);
      }
      e.Comment = "";
      f.CommentCount = static_cast<uint8_t>(std::min(f.CommentCount + 1, kMaxEntries));
    } else if (key == ui::KeyDel) {
      for (int k = a; k < kMaxEntries; ++k) Entry(k) = Entry(k + 1);
      Entry(kMaxEntries) = {};
      if (a <= f.CommentCount) --f.CommentCount;
    } else {
      continue;
    }
    if ((key == ui::KeyIns || key == ui::KeyDel) && a == 1) {
      f.FileComment = Entry(1).Comment.str();
      ui::TopLine();
    }
  }
  ui::ScreenRestore();
}

void ShowComments(int seconds) {
  if (commentsState().BatchPrinting) return;
  auto& f = base::currentFile();
  ui::DrawDesktop();
  ui::Menu box{.title = f.CurrentName + "." + f.FileExtension.str()};
  const int count = std::min<int>(f.CommentCount, kMaxEntries);
  for (int k = 1; k <= count; ++k) {
    const base::CommentEntry& e = Entry(k);
    std::string line = base::TrimText(e.Date) + " " + base::TrimText(e.Name) + " " + base::TrimText(e.Comment);
    box.line(k).text = line.substr(0, 70);
  }
  ui::TextWindow(box, 0, 0, 0, count, ui::Colour::Echo);
  ui::WaitKey(static_cast<unsigned>(std::max(seconds, 0) * 10));
}

std::string HistoryLogPath() {
  const std::string& name = base::settings().LogFileName.str();
  if (name.empty() || name.find_first_of(":\\/") != std::string::npos) return name;
  // Built here rather than stored, so neither the setup folder's length nor a later change of
  // it is in the setting.
  return platform::SetupFolder() + name;
}

void AppendHistoryLog() { AppendHistoryLine(base::currentFile().FileComment.str()); }

void AppendHistoryLine(std::string_view text) {
  const std::string log = HistoryLogPath();
  if (log.empty()) return;
  auto& f = base::currentFile();
  platform::File file;
  // The default log lies in the setup folder, made on first need.
  if (log.rfind(platform::SetupFolder(), 0) == 0) (void)platform::MakeSetupFolder();
  if (OpenTextFile(kOpenAppend, file, log) != kIoOk) return;
  const IoCode written = platform::WriteLine(file, Today() + "  " + base::PadRight(f.FileId, 19) + std::string(text));
  // The saved file is in place: an Esc typed meanwhile came too late to cancel anything, and
  // the line that records the save is written whatever keys wait.
  if (CheckResult(written, log) != kIoOk) {
    AbortTextFile(file);
    return;
  }
  (void)CloseTextFile(file, log);  // a failure has been shown; nothing waits on the log
}

}  // namespace files
