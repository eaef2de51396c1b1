#pragma once
// How the web view draws: with accelerated compositing (layers drawn by the graphics card) or
// in software. Accelerated compositing moves the spinning record, the rings and the spectrum to
// the card, but on a display whose OpenGL is itself a software rasterizer (Xvfb, remote
// sessions, machines without a driver) it costs more than plain software drawing and may show
// nothing at all, so those displays get software drawing.
#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <string_view>

namespace kavun::platform::linux_shell {

enum class Compositing { accelerated, software };

// The choice for a display: `forced` is the KAVUN_GPU setting ("0" software, any other value
// accelerated, none: decide from the display); `gl_renderer` the display's OpenGL renderer
// name, none when the display offers no OpenGL.
Compositing choose_compositing(std::optional<std::string_view> forced,
                               std::optional<std::string_view> gl_renderer);

// The OpenGL renderer name of the display of `screen`, none when no OpenGL context can be made
// there. Main thread only. The probe leaves every existing window as it was.
std::optional<std::string> display_gl_renderer(GdkScreen* screen);

}  // namespace kavun::platform::linux_shell
