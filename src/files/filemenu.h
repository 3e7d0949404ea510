// The file menu "Filmeny" and the save warning that guards unsaved changes.
#pragma once

namespace files {

enum FileMenuResult : int {
  kMenuNothing = 0,   // nothing for the main menu to do
  kMenuLoaded = 1,    // a file was loaded or imported: read the radio type back from the image
  kMenuNewImage = 2,  // a new image is wanted (no autostart file set)
  kMenuSaved = 3,     // a save was run
};
int RunFileMenu();

enum SaveWarningResult : int {
  kWarnSaved = 1,     // the user chose to save and the save completed
  kWarnDiscard = 2,   // nothing unsaved, or the user chose not to save
  kWarnGoBack = 3,    // the user went back, or the chosen save did not complete
};
// Callers replace the image only on kWarnSaved or kWarnDiscard.
int SaveWarning();

}  // namespace files
