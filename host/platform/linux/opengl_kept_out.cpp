#include "platform/linux/opengl_kept_out.hpp"

#include <epoxy/egl.h>

#include <cstdlib>

namespace kavun::platform::linux_shell {
namespace {

// The vendor-neutral EGL library takes its list of drivers from this variable, when set, as a
// colon-separated list of driver descriptions: empty, it finds none.
constexpr const char* kEglDriverList = "__EGL_VENDOR_LIBRARY_FILENAMES";

}  // namespace

EnvironmentOverride::EnvironmentOverride(const char* name, const char* value) : name_(name) {
  if (const char* current = std::getenv(name)) previous_ = current;
  ::setenv(name, value, 1);
}

EnvironmentOverride::~EnvironmentOverride() {
  if (previous_) {
    ::setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

void keep_egl_drivers_out_of_this_process() {
  const EnvironmentOverride no_drivers(kEglDriverList, "");
  // Asking for the client extensions makes the library load its driver list now.
  eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
}

}  // namespace kavun::platform::linux_shell
