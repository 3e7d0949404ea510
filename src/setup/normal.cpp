#include "setup/normal.h"

#include "base/settings.h"
#include "base/current.h"
#include "platform/files.h"
#include "platform/host.h"
#include "prom/prom.h"
#include "setup/setup.h"
#include "base/format.h"
#include "ui/window.h"

namespace setup {

void NormalSettings(NormalFor start) {
  base::Settings& s = base::settings();
  // The date costs a read of the time zone; a comment no one sees needs none.
  base::currentFile().FileComment = start == NormalFor::BatchReading ? "" : "(C) Morrenlund " + base::DateText(base::DateForm::Year);
  base::currentFile().CurrentName = "NONAME";
  s.AutostartFile = "";
  s.LogFileName = "HISTORY.LOG";  // in the setup folder, whatever its length
  s.DefaultFolder = "C:\\";
  s.DriveLetter = 'C';
  s.LeftMargin = 7;
  s.PageLength = 64;
  s.Signature = "";
  s.SetupString = "\\027E";
  s.ResetString = "";
  s.PrintDest = 1;
  s.PrintDest1 = 1;
  s.PrintDest2 = 7;
  // An open trace output is closed first, so its last lines reach it.
  StopTrace();
  s.PrinterType = 2;
  s.Printer1 = 2;
  s.Printer2 = 0;
  s.Charset = 0;
  s.Sound = false;
  s.Relief = true;
  s.SaveFileHistory = false;
  s.CompressFiles = true;
  s.ShowExtraComments = true;
  s.LongChecksum = false;
  s.BackChar = 0xB1;
  s.HexPrintStart = "0000";
  s.HexPrintEnd = prom::state().PromEndText.str();
  // The hex editor's block destination joins here with the hex editor.
  s.PrintLanguage = 0;
  if (start == NormalFor::Screen)
    ui::LoadColourSet(ui::ColourSet::ColourScreen);
  else
    ui::UseColourSet(ui::ColourSet::ColourScreen);
}

}  // namespace setup
