// File comments and change notes: the prompt during a save, the comment editor, the window shown
// after a load and the history log.
#pragma once
#include <string>

namespace files {

struct CommentsState {
  bool BatchPrinting = false;  // set by batch printing: ShowComments then shows nothing
};
CommentsState& commentsState();

// Asks for entry n (1..20): n = 1 the file comment, else the change note of this save.
// False when the user cancelled with Esc (the entry's Comment is then as it was).
bool EditFileComment(int n);
// The file menu's comment editor: Enter edits an entry, Ins inserts one, Del removes one.
void EditComments();
// Shows the comment entries for up to seconds, or until Enter or Esc; leaves the window drawn.
void ShowComments(int seconds);
// The history log's path: LogFileName, a bare name (no drive or folder) taken in the SetupFolder;
// empty when the log is off.
std::string HistoryLogPath();
// Appends "date  FileId(19)FileComment" to HistoryLogPath(); an empty setting writes nothing.
void AppendHistoryLog();
// The same line with another text in place of FileComment.
void AppendHistoryLine(std::string_view text);

}  // namespace files
