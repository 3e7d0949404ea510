// The "Filnamn" dialog: folder, name and extension edited as three values, kept by the caller.
#pragma once
#include <string>

#include "platform/text.h"

namespace files {

// What the dialog gives back: folder + name + "." + extension, and whether the user left it with
// Esc (edits made before it stay).
struct FileName {
  std::string path;
  bool cancelled = false;
};

// Edits the caller's folder, name and extension in place.
FileName FileNameEntry(platform::CutText<79>& folder, platform::CutText<8>& name, platform::CutText<3>& extension);

}  // namespace files
