#include "hexedit/history.h"

#include <utility>

namespace hexedit {

void StartHistory(History& h, bool saved) {
  h.undo.clear();
  h.redo.clear();
  h.held = 0;
  h.savedAt = saved ? 0 : -1;
}

void ForgetChanges(History& h) { h.firstValues.clear(); }

void Record(History& h, EditStep step) {
  for (const EditStep& s : h.redo) h.held -= s.cells.size();
  h.redo.clear();
  // The state of the last save lay among the steps just dropped: no depth reaches it now.
  if (h.savedAt > static_cast<long>(h.undo.size())) h.savedAt = -1;
  h.held += step.cells.size();
  h.undo.push_back(std::move(step));
  while (h.held > kHistoryCells && h.undo.size() > 1) {
    h.held -= h.undo.front().cells.size();
    h.undo.pop_front();
    if (h.savedAt >= 0) --h.savedAt;
  }
}

const EditStep* StepBack(History& h) {
  if (h.undo.empty()) return nullptr;
  h.redo.push_back(std::move(h.undo.back()));
  h.undo.pop_back();
  return &h.redo.back();
}

const EditStep* StepForward(History& h) {
  if (h.redo.empty()) return nullptr;
  h.undo.push_back(std::move(h.redo.back()));
  h.redo.pop_back();
  return &h.undo.back();
}

bool AtSavedDepth(const History& h) { return h.savedAt == static_cast<long>(h.undo.size()); }

void NoteChange(History& h, uint16_t address, uint8_t before, uint8_t after) {
  const auto it = h.firstValues.find(address);
  if (it == h.firstValues.end()) {
    if (before != after) h.firstValues.emplace(address, before);
  } else if (it->second == after) {
    h.firstValues.erase(it);
  }
}

bool IsChanged(const History& h, uint16_t address) { return h.firstValues.count(address) != 0; }

}  // namespace hexedit
