// The current file: what the PROM image belongs to. Plain data that every layer may read; the
// operations on it live with the file menu.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "platform/text.h"

namespace base {

using platform::CutText;

struct CommentEntry {
  CutText<10> Date;
  CutText<16> Name;
  CutText<64> Comment;
};

// What a save needs of the file picker. The program points it at the picker's own routine at
// start-up; unset, nothing is done.
struct Hooks {
  std::function<void()> readDiskLabel;  // re-reads the disk label after a completed write
};

struct CurrentFile {
  CutText<8> CurrentName = "NONAME";
  CutText<3> FileExtension = "R40";
  platform::PathText CurrentPath;  // a DOS path, or a host path of any length
  // The last name of CurrentPath as the host spells it (code page 437), in any case and of any
  // length, while the image is that file's; CurrentName is its DOS form. Empty for a new image.
  CutText<255> HostName;
  CutText<8> SavedName;
  char PromRevision = 'A';
  uint16_t FileRevision = 1;
  CutText<80> FileComment;
  std::array<CommentEntry, 21> CommentTable{};  // entries 1..20; 1 is the file comment
  uint8_t CommentCount = 0;
  CutText<100> ExtraText4, ExtraText5;
  CutText<18> FileId;
  bool HasChangeNotes = false;  // the last load read change notes (comment lines after the first)
  Hooks hooks;
};

inline CurrentFile& currentFile() {
  static CurrentFile s;
  return s;
}

}  // namespace base
