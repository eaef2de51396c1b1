#pragma once
// Keeps the display's OpenGL driver out of this process when the page is drawn in software.
// The page is drawn in the web process, which keeps its own OpenGL; this process then only
// shows finished pictures. Yet GTK, choosing its window visuals when it opens the display, and
// the web engine, opening an EGL display when its context is made, would each load the driver
// here: with Mesa, the driver and LLVM, about 30 MiB of this process's memory for nothing.
#include <optional>
#include <string>

namespace kavun::platform::linux_shell {

// Sets an environment variable for as long as it lives, then puts back what was there.
// The environment is the whole process's: use it only while no other thread runs.
class EnvironmentOverride {
 public:
  EnvironmentOverride(const char* name, const char* value);
  ~EnvironmentOverride();
  EnvironmentOverride(const EnvironmentOverride&) = delete;
  EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// Makes this process's EGL find no driver, for good, while the environment that child
// processes (the web process among them) inherit stays as it was. The EGL library reads its
// driver list once, at first use: that first use happens here, with an empty list.
// Call before the web engine or any other thread starts.
void keep_egl_drivers_out_of_this_process();

// What GTK reads while it starts (gtk_init) to leave OpenGL alone: hold it across gtk_init.
inline constexpr const char* kGtkOpenGlVariable = "GDK_GL";
inline constexpr const char* kGtkOpenGlDisabled = "disable";

}  // namespace kavun::platform::linux_shell
