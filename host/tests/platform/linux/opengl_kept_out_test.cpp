#include "platform/linux/opengl_kept_out.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/scratch_dir.hpp"

namespace kavun::platform::linux_shell {
namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

TEST(EnvironmentOverride, PutsBackWhatWasThereOrNothing) {
  constexpr const char* kName = "KAVUN_TEST_OVERRIDDEN";
  for (const std::optional<std::string>& before :
       {std::optional<std::string>(), std::optional<std::string>("old"),
        std::optional<std::string>("")}) {
    before ? ::setenv(kName, before->c_str(), 1) : ::unsetenv(kName);
    {
      const EnvironmentOverride override(kName, "new");
      EXPECT_EQ(variable(kName), "new");
    }
    EXPECT_EQ(variable(kName), before) << "before: " << before.value_or("(unset)");
  }
  ::unsetenv(kName);
}

// An OpenGL driver's library in this process's memory map: a vendor library of the
// vendor-neutral EGL or GLX library, or a Mesa driver.
bool opengl_driver_loaded() {
  const std::string maps = testing::read_file("/proc/self/maps");
  for (const std::string_view driver : {"libEGL_", "libGLX_", "_dri.so"}) {
    if (maps.find(driver) != std::string::npos) return true;
  }
  return false;
}

// Starts the toolkit and makes a window with a web view the way the shell does, with or without
// the driver kept out first; exits 0 when a driver got loaded, 1 when none did, 2 when the
// environment a child process would inherit changed, 3 without a display.
[[noreturn]] void start_like_the_shell(bool keep_out) {
  const auto egl_list_before = variable("__EGL_VENDOR_LIBRARY_FILENAMES");
  std::optional<EnvironmentOverride> gtk_without_opengl;
  if (keep_out) {
    keep_egl_drivers_out_of_this_process();
    gtk_without_opengl.emplace(kGtkOpenGlVariable, kGtkOpenGlDisabled);
  }
  if (!gtk_init_check(nullptr, nullptr)) std::_Exit(3);
  gtk_without_opengl.reset();
  if (variable("__EGL_VENDOR_LIBRARY_FILENAMES") != egl_list_before ||
      variable(kGtkOpenGlVariable).has_value()) {
    std::_Exit(2);
  }
  WebKitWebContext* context = webkit_web_context_new();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_realize(window);
  std::_Exit(opengl_driver_loaded() ? 0 : 1);
}

TEST(OpenGlKeptOut, TheToolkitAndTheWebEngineStartWithoutTheDriverWhileChildrenKeepIt) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display";
  if (std::getenv(kGtkOpenGlVariable) != nullptr) GTEST_SKIP() << "GDK_GL is set here";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Without keeping it out, the same start loads a driver: the check below can see one.
  EXPECT_EXIT(start_like_the_shell(false), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(start_like_the_shell(true), ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace kavun::platform::linux_shell
