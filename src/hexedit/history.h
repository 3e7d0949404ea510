// The hex editor's undo history and the cells that differ from the image as last loaded or saved.
// Pure bookkeeping: the editor writes the cells.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace hexedit {

struct CellChange {
  uint16_t address = 0;
  uint8_t before = 0, after = 0;  // cell values as READ_DEC shows them
};

// One undoable change: a typed cell, a block erase or copy, what the special functions did.
struct EditStep {
  uint16_t cursorBefore = 0, cursorAfter = 0;
  std::vector<CellChange> cells;
};

// Cell changes the history holds at most, undo and redo together: four times a whole 64 K image,
// so the largest step always fits and the oldest steps go first.
inline constexpr std::size_t kHistoryCells = 4 * 65536;

struct History {
  std::deque<EditStep> undo;  // oldest first
  std::vector<EditStep> redo; // the next redo last
  std::size_t held = 0;       // cell changes in undo and redo
  // The undo depth at which the image is as last loaded or saved; -1 when no depth is.
  long savedAt = -1;
  // First value of every cell that differs from the image as last loaded or saved.
  std::map<uint16_t, uint8_t> firstValues;
  // The image as the editor left it, to tell on the next visit whether anything else changed it.
  bool left = false;
  uint64_t leftPrint = 0;
};

// An empty history for an image that is (saved) or is not as last loaded or saved.
void StartHistory(History& h, bool saved);
// The changed cells forgotten: the image is the one to compare with from now on.
void ForgetChanges(History& h);

// A new step: the redo steps go, and the oldest steps while more than kHistoryCells are held.
void Record(History& h, EditStep step);
// The step to undo, now first to redo; nullptr when there is none. Its cells go back to before.
const EditStep* StepBack(History& h);
// The step to redo, now last to undo; nullptr when there is none. Its cells go to after.
const EditStep* StepForward(History& h);
// True when the undo depth is that of the image as last loaded or saved.
bool AtSavedDepth(const History& h);

// A cell of the image went from before to after.
void NoteChange(History& h, uint16_t address, uint8_t before, uint8_t after);
bool IsChanged(const History& h, uint16_t address);

}  // namespace hexedit
