#include "core/welcome.h"

#include <string>

#include "base/settings.h"
#include "terminal/terminal.h"
#include "base/format.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/window.h"

namespace core {

void WelcomeScreen(uint8_t tenths) {
  ui::Menu box;
  auto set = [&box](int k, std::string_view text) { box.line(k).text = base::CenterText(text, 60); };
  const std::string bar = "\xFE\xFE\xFE\xFE\xFE";
  set(2, bar + "  Welcome to " + base::settingsState().ProgramName + " Personality Programming Tool  " + bar);
  set(4, "Version " + std::string(base::kProgramVersion));
  set(5, "Compiled 2016-02-12");
  box.line(8).text = ui::kSeparator;
  set(10, "Copyright (C) 1985-" + base::DateText(base::DateForm::Year) + " Vastrand fast LMR-utrustning");
  set(11, "All rights reserved");
  ui::TextWindow(box, 0, 0, 0, 12, ui::Colour::Welcome);
  ui::WaitKey(tenths);
  // Batch printing clears its running flag here once printing exists.
}

void AboutScreen() {
  ui::ScreenSave();
  ui::Menu box{.title = "About VELK"};
  auto set = [&box](int k, const std::string& text) { box.line(k).text = text; };
  set(2, base::CenterText("Programsystemet VELK ver. " + std::string(base::kProgramVersion) + " f\x94r kundprogrammering", 60));
  set(3, base::CenterText("av Vastrand fast LMR-utrustning", 60));
  set(5, base::CenterText("Kompilator: " + std::string(base::kCompilerText.substr(0, 28)), 60));
  set(6, base::CenterText("Sk\x84rm och tangentbord: " + terminal::TerminalLibraryText(), 60));
  set(7, base::CenterText("Programpackare: ingen, programmet k\x94rs okomprimerat", 60));
  set(9, base::CenterText("Programmet skrevs av utvecklingsavdelningen", 60));
  set(10, base::CenterText("hos Vastrand under \x86ren 1985-1990", 60));
  ui::TextWindow(box, 0, 0, 0, 11, ui::Colour::Note);
  ui::WaitKey(0);
  ui::ScreenRestore();
}

}  // namespace core
