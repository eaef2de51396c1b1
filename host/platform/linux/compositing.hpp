#pragma once
// How the web view draws: with accelerated compositing (layers drawn by the graphics card) or
// in software. Accelerated compositing moves the spinning record, the rings and the spectrum to
// the card, but on a display whose OpenGL is itself a software rasterizer (Xvfb, remote
// sessions, machines without a driver) it costs more than plain software drawing and may show
// nothing at all, so those displays get software drawing.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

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

// The choice that can be made before the display's OpenGL is asked: `forced` as above, else
// software drawing on a machine without a graphics device. None: ask the display.
std::optional<Compositing> compositing_without_display(std::optional<std::string_view> forced,
                                                       bool graphics_device);

// Sets the view's drawing to `compositing`. Software drawing also draws canvases in software:
// the web view would otherwise draw each canvas frame through the display's OpenGL, which here
// is a software rasterizer, and read it back for the software page (the spectrum strip, 24
// frames a second, cost about a tenth of the player's CPU that way). WebGL, which the page
// does not use, is off there for the same reason.
void apply_compositing(WebKitSettings* settings, Compositing compositing);

// The OpenGL renderer name of the display of `screen`, none when no OpenGL context can be made
// there. Main thread only. The probe leaves every existing window as it was.
std::optional<std::string> display_gl_renderer(GdkScreen* screen);

}  // namespace kavun::platform::linux_shell
