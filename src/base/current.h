// Operations on the current file record.
#pragma once
#include <string>
#include <string_view>

#include "base/currentfile.h"

namespace base {

// Empties the per-file information (comments, revisions, extra texts); not the image or names.
void ClearFileInfo();
// Rebuilds FileId and, with SaveFileHistory on, moves the file to the top of FileHistory.
void UpdateFileId();
// The new, unnamed file NONAME.
void ResetToNoname();

// The current file's host name when name and extension are its DOS form (the name part cut to 8
// characters, in any case), so that a save under them writes that file; empty otherwise.
std::string HostNameFor(std::string_view name, std::string_view extension);
// The name part of the current file as the host spells it while CurrentName is its DOS form,
// else CurrentName: what a file kept beside it (NAME.SAV) is called.
std::string HostStem();

}  // namespace base
