// The current file: what the PROM image belongs to. Plain data that every layer may read; the
// operations on it live with the file menu.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "platform/text.h"

namespace files {

using platform::Text;

struct CommentEntry {
  Text<10> Date;
  Text<16> Name;
  Text<64> Comment;
};

// What a save needs of the file picker. The program points it at the picker's own routine at
// start-up; unset, nothing is done.
struct Hooks {
  std::function<void()> readDiskLabel;  // re-reads the disk label after a completed write
};

struct State {
  Text<8> CurrentName = "NONAME";
  Text<3> FileExtension = "R40";
  platform::PathText CurrentPath;  // a DOS path, or a host path of any length
  Text<8> SavedName;
  char PromRevision = 'A';
  uint16_t FileRevision = 1;
  Text<80> FileComment;
  std::array<CommentEntry, 21> CommentTable{};  // entries 1..20; 1 is the file comment
  uint8_t CommentCount = 0;
  Text<100> ExtraText4, ExtraText5;
  Text<18> FileId;
  bool HasChangeNotes = false;  // the last load read change notes (comment lines after the first)
  Hooks hooks;
};

inline State& state() {
  static State s;
  return s;
}

}  // namespace files
