#pragma once
// Whether this machine has a device a graphics driver could draw with. Without one, every
// OpenGL on it is a software rasterizer, and the page's drawing can be chosen before the
// display's OpenGL is ever asked (see compositing.hpp).
#include <filesystem>

namespace kavun::platform::linux_shell {

// The device folder of a running system.
inline const std::filesystem::path kDeviceFolder = "/dev";

// True when `devices` holds a kernel graphics device (dri/card*, dri/renderD*) or the device of
// a driver that draws without one (nvidia*).
bool has_graphics_device(const std::filesystem::path& devices);

}  // namespace kavun::platform::linux_shell
