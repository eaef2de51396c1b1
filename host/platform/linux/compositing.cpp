/*
 * Decides between accelerated and software compositing and applies the choice to WebKit settings.
 * choose_compositing follows a forced value, and otherwise treats a missing or empty renderer
 * name, or one containing a known software rasterizer, as software. compositing_without_display
 * settles the cases that need no display query. display_gl_renderer does that query with a
 * throwaway window and GL context, which RAII deleters release on every return path.
 */
#include "platform/linux/compositing.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

namespace kavun::platform::linux_shell {
namespace {

// Renderer names of Mesa's and others' software rasterizers.
constexpr std::array<std::string_view, 5> kSoftwareRenderers = {
    "llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader"};

// Compares bytes case-insensitively through tolower on unsigned values. Example: "SWRAST" matches
// "swrast".
bool contains_ignoring_case(std::string_view text, std::string_view part) {
  const auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

struct GlContextDeleter {
  void operator()(GdkGLContext* context) const {
    // Clearing the current context before the unref leaves no context current after the probe
    // returns.
    gdk_gl_context_clear_current();
    g_object_unref(context);
  }
};

struct WindowDestroyer {
  void operator()(GdkWindow* window) const { gdk_window_destroy(window); }
};

}  // namespace

Compositing choose_compositing(std::optional<std::string_view> forced,
                               std::optional<std::string_view> gl_renderer) {
  // Any forced value wins. Example: "0" gives software, while "1" or even "" gives accelerated.
  if (forced) return *forced == "0" ? Compositing::software : Compositing::accelerated;
  if (!gl_renderer || gl_renderer->empty()) return Compositing::software;
  const bool software = std::any_of(
      kSoftwareRenderers.begin(), kSoftwareRenderers.end(),
      [&](std::string_view name) { return contains_ignoring_case(*gl_renderer, name); });
  return software ? Compositing::software : Compositing::accelerated;
}

std::optional<Compositing> compositing_without_display(std::optional<std::string_view> forced,
                                                       bool graphics_device) {
  // Without a forced value and without a device, the renderer is passed as none, which gives
  // software; nullopt is returned only when the display must be asked.
  if (forced || !graphics_device) return choose_compositing(forced, std::nullopt);
  return std::nullopt;
}

void apply_compositing(WebKitSettings* settings, Compositing compositing) {
  const bool accelerated = compositing == Compositing::accelerated;
  webkit_settings_set_hardware_acceleration_policy(
      settings, accelerated ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                            : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_2d_canvas_acceleration(settings, accelerated ? TRUE : FALSE);
  webkit_settings_set_enable_webgl(settings, accelerated ? TRUE : FALSE);
}

std::optional<std::string> display_gl_renderer(GdkScreen* screen) {
  if (screen == nullptr) return std::nullopt;
  // The probe's context is made on a small window of its own, never shown. A window that has
  // once made an OpenGL context keeps drawing itself through OpenGL from then on, which on a
  // software rasterizer costs a whole-window copy per frame: the program's window must not.
  GdkWindowAttr attributes{};
  attributes.window_type = GDK_WINDOW_TEMP;
  attributes.wclass = GDK_INPUT_OUTPUT;
  attributes.width = 1;
  attributes.height = 1;
  // Declared before the context, so the reverse order of destruction releases the context before
  // its window is destroyed.
  std::unique_ptr<GdkWindow, WindowDestroyer> probe(
      gdk_window_new(gdk_screen_get_root_window(screen), &attributes, 0));
  if (!probe) return std::nullopt;
  GError* error = nullptr;
  GdkGLContext* raw = gdk_window_create_gl_context(probe.get(), &error);
  if (raw == nullptr) {
    g_clear_error(&error);
    return std::nullopt;
  }
  std::unique_ptr<GdkGLContext, GlContextDeleter> context(raw);
  if (!gdk_gl_context_realize(context.get(), &error)) {
    g_clear_error(&error);
    return std::nullopt;
  }
  // glGetString reads from the current context, so the probe's context is made current first; only
  // the probe window is involved.
  gdk_gl_context_make_current(context.get());
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (name == nullptr) return std::nullopt;
  return std::string(name);
}

}  // namespace kavun::platform::linux_shell
