#include "support/reset.h"

#include "base/modules.h"
#include "base/settings.h"
#include "core/kodning.h"
#include "core/imagewindows.h"
#include "radio/radio.h"
#include "files/comments.h"
#include "base/current.h"
#include "files/errors.h"
#include "files/filelist.h"
#include "files/importexport.h"
#include "hexedit/hexedit.h"
#include "platform/files.h"
#include "platform/host.h"
#include "print/print.h"
#include "program/program.h"
#include "setup/setup.h"
#include "terminal/screen.h"
#include "prom/prom.h"
#include "ui/state.h"

namespace testing_support {

void ResetAll() {
  platform::Host* keep = platform::state().host;
  platform::state() = {};
  platform::state().host = keep;
  platform::state().fixedDate = platform::Date{2026, 12, 22};
  terminal::screen() = {};
  platform::fileState() = {};
  platform::ResetOpenFiles();
  ui::state() = {};
  base::modules() = {};
  base::settingsState() = {};
  setup::runtime() = {};
  prom::state() = {};
  radio::state() = {};
  core::kodning() = {};
  program::state() = {};
  base::currentFile() = {};
  files::commentsState() = {};
  codec::exportState() = {};
  files::pickerState() = {};
  hexedit::state() = {};
  print::state() = {};
  prom::SetObserver(&core::ImageWindows());
}

}  // namespace testing_support
