#pragma once
#include <string>

namespace kavun::app {

// Marks the page as running inside the desktop host, before the page's own scripts.
inline std::string desktop_init_script() {
  return "window.__DESKTOP_HOST__ = true;\n"
         "window.__ZEMORA_ERRORS__ = [];\n"
         "console.log(\"[Kavun Music] v0.1.0 desktop runtime active\");\n";
}

}  // namespace kavun::app
