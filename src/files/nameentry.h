// The "Filnamn" dialog: folder, name and extension edited as three values, kept by the caller.
#pragma once
#include <string>

#include "platform/text.h"

namespace files {

// Edits the caller's folder, name and extension in place and returns folder + name + "." +
// extension. LastKey is Esc when the user left with Esc (edits made before it stay).
std::string FileNameEntry(platform::Text<79>& folder, platform::Text<8>& name,
                          platform::Text<3>& extension);

}  // namespace files
