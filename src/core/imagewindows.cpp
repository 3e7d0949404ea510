#include "core/imagewindows.h"

#include <algorithm>
#include <string>

#include "base/format.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/window.h"

namespace core {

namespace {

class Windows : public prom::Observer {
 public:
  void AddressOutside(uint16_t address, std::string_view data, std::string_view operation) override {
    ui::Menu box{.title = "WARNING!"};
    box.line(1).text = "Attempt to " + std::string(operation) + " outside prom address limits!";
    box.line(3) = {.text = "Adress: ", .value = base::Hex4(address)};
    box.line(4) = {.text = "Data: ", .value = data.substr(0, std::min<std::size_t>(data.size(), 32))};
    ui::TextWindow(box, 0, 0, 0, 5, ui::Colour::Warning);
    ui::WaitKey(0);
  }
  void Fatal(std::string_view module, std::string_view message, uint16_t value) override {
    ui::FatalError(module, message, value);
  }
  void FillBegins() override { ui::MessageBox("Vänta..."_cp, "", 0, ui::Colour::Note); }
  void ChecksumBegins() override {
    ui::ScreenSave();
    ui::MessageBox("Vänta -- checksumman räknas ut..."_cp, "", 0, ui::Colour::Note);
  }
  void ChecksumDone() override {
    ui::StatusHint(ui::Hint::None);
    ui::ScreenRestore();
  }
  void Traced() override { ui::StatusLine(""); }
  void CannotCompensate(uint16_t difference, std::string_view area) override {
    ui::ScreenSave();
    ui::MessageBox("Checksumman kan inte kompenseras!",
                   "Skillnaden " + base::Hex4(difference) + " ryms inte i kompensationsytan " + std::string(area), 0,
                   ui::Colour::Warning);
    ui::WaitKey(0);
    ui::ScreenRestore();
  }
};

}  // namespace

prom::Observer& ImageWindows() {
  static Windows w;
  return w;
}

}  // namespace core
