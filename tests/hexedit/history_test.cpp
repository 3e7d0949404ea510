// The undo history's bookkeeping: its bound in memory, the depth of the saved image, the
// changed cells.
#include "hexedit/history.h"

#include <gtest/gtest.h>

namespace {

using namespace hexedit;

EditStep Step(uint16_t first, std::size_t cells) {
  EditStep s;
  s.cursorBefore = first;
  for (std::size_t i = 0; i < cells; ++i) s.cells.push_back({static_cast<uint16_t>(first + i), 0xFF, 0x00});
  return s;
}

TEST(EditHistory, OldestStepsGoBeyondTheBoundAndWithThemTheSavedDepth) {
  History h;
  StartHistory(h, true);
  EXPECT_TRUE(AtSavedDepth(h));
  // Four whole 64 K steps fit; a fifth pushes out the first, and the saved image with it.
  for (int i = 0; i < 4; ++i) Record(h, Step(0, 65536));
  EXPECT_EQ(h.undo.size(), 4u);
  EXPECT_EQ(h.savedAt, 0);
  Record(h, Step(0, 1));
  EXPECT_EQ(h.undo.size(), 4u);
  EXPECT_EQ(h.held, 3 * 65536u + 1);
  EXPECT_EQ(h.savedAt, -1);
  while (StepBack(h)) EXPECT_FALSE(AtSavedDepth(h));
  EXPECT_EQ(h.redo.size(), 4u);
  EXPECT_EQ(h.held, 3 * 65536u + 1);  // redo steps count too
}

TEST(EditHistory, NewStepAfterUndoDropsTheRedoSteps) {
  History h;
  StartHistory(h, true);
  Record(h, Step(0x10, 1));
  Record(h, Step(0x20, 2));
  ASSERT_NE(StepBack(h), nullptr);
  ASSERT_NE(StepBack(h), nullptr);
  EXPECT_TRUE(AtSavedDepth(h));
  EXPECT_EQ(StepBack(h), nullptr);
  const EditStep* again = StepForward(h);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->cursorBefore, 0x10);
  Record(h, Step(0x30, 3));
  EXPECT_TRUE(h.redo.empty());
  EXPECT_EQ(h.held, 4u);
  EXPECT_EQ(StepForward(h), nullptr);
  StepBack(h);
  StepBack(h);
  EXPECT_TRUE(AtSavedDepth(h));
}

TEST(EditHistory, ChangedCellsKeepTheirFirstValue) {
  History h;
  NoteChange(h, 5, 0xFF, 0xFF);  // written with the value it had: unchanged
  EXPECT_FALSE(IsChanged(h, 5));
  NoteChange(h, 5, 0xFF, 0x12);
  NoteChange(h, 5, 0x12, 0x34);
  EXPECT_TRUE(IsChanged(h, 5));
  EXPECT_EQ(h.firstValues.at(5), 0xFF);
  NoteChange(h, 5, 0x34, 0xFF);  // back to the first value
  EXPECT_FALSE(IsChanged(h, 5));
  NoteChange(h, 6, 1, 2);
  ForgetChanges(h);
  EXPECT_FALSE(IsChanged(h, 6));
}

}  // namespace
