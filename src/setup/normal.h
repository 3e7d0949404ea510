// The normal settings.
#pragma once
#include <string>

namespace setup {

// Who the normal settings are put in force for.
enum class NormalFor {
  Screen,       // the desktop is drawn in the normal colours
  Batch,        // nothing is drawn: a batch run shows nothing
  BatchReading, // nor is the file comment dated: the batch command reads a file first, whose
                // comment takes its place
};
void NormalSettings(NormalFor start = NormalFor::Screen);

}  // namespace setup
