#include "core/welcome.h"

#include <string>

#include "base/settings.h"
#include "terminal/terminal.h"
#include "base/format.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/window.h"

namespace core {

namespace {

void SetLine(int k, std::string_view text) { ui::state().ScreenLines[k] = base::CenterText(text, 60); }

}  // namespace

void WelcomeScreen(uint8_t tenths) {
  ui::ClearLines(3);
  ui::state().ScreenLines[0] = "";
  const std::string bar = "\xFE\xFE\xFE\xFE\xFE";
  SetLine(2, bar + "  Welcome to " + setup::state().ProgramName + " Personality Programming Tool  " + bar);
  SetLine(4, "Version " + std::string(kProgramVersion));
  SetLine(5, "Compiled 2016-02-12");
  ui::state().ScreenLines[8] = "\xC4";
  SetLine(10, "Copyright (C) 1985-" + base::DateText(4) + " Vastrand fast LMR-utrustning");
  SetLine(11, "All rights reserved");
  ui::TextWindow(0, 0, 0, 12, ui::Colour::Welcome);
  ui::WaitKey(tenths);
  // Batch printing clears its running flag here once printing exists.
}

void AboutScreen() {
  ui::ClearLines(3);
  ui::ScreenSave();
  auto& L = ui::state().ScreenLines;
  L[0] = "About VELK";
  L[2] = base::CenterText("Programsystemet VELK ver. " + std::string(kProgramVersion) + " f\x94r kundprogrammering", 60);
  L[3] = base::CenterText("av Vastrand fast LMR-utrustning", 60);
  L[5] = base::CenterText("Kompilator: " + std::string(kCompilerText.substr(0, 28)), 60);
  L[6] = base::CenterText("Sk\x84rm och tangentbord: " + platform::TerminalLibraryText(), 60);
  L[7] = base::CenterText("Programpackare: ingen, programmet k\x94rs okomprimerat", 60);
  L[9] = base::CenterText("Programmet skrevs av utvecklingsavdelningen", 60);
  L[10] = base::CenterText("hos Vastrand under \x86ren 1985-1990", 60);
  ui::TextWindow(0, 0, 0, 11, ui::Colour::Note);
  ui::WaitKey(0);
  ui::ScreenRestore();
}

}  // namespace core
