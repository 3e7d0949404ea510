// Operations on the current file record.
#pragma once
#include "base/currentfile.h"

namespace files {

// Empties the per-file information (comments, revisions, extra texts); not the image or names.
void ClearFileInfo();
// Rebuilds FileId and, with SaveFileHistory on, moves the file to the top of FileHistory.
void UpdateFileId();
// The new, unnamed file NONAME.
void ResetToNoname();

}  // namespace files
