#include "base/modules.h"

#include <string>

#include "base/format.h"

namespace base {

Modules& modules() {
  static Modules m;
  return m;
}

void RegisterModule(std::string_view name, std::string_view date) {
  Modules& m = modules();
  if (m.Count >= m.Registry.size()) return;
  m.Registry[m.Count++] = PadRight(std::string(name) + ":", 10) + std::string(date);
}

}  // namespace base
