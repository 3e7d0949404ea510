#include "ui/state.h"

namespace ui {

State& state() {
  static State s;
  return s;
}

}  // namespace ui
