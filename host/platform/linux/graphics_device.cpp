#include "platform/linux/graphics_device.hpp"

#include <array>
#include <string_view>
#include <system_error>

namespace kavun::platform::linux_shell {
namespace {

struct DeviceNames {
  std::string_view folder;  // under the device folder
  std::string_view prefix;  // of the device's name
};

// Kernel graphics devices (any driver using the kernel's rendering manager) and the
// proprietary NVIDIA driver's devices, present even without its kernel mode setting.
constexpr std::array<DeviceNames, 3> kGraphicsDevices = {
    DeviceNames{"dri", "card"}, DeviceNames{"dri", "renderD"}, DeviceNames{"", "nvidia"}};

bool folder_has_entry_starting(const std::filesystem::path& folder, std::string_view prefix) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename().string().starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace

bool has_graphics_device(const std::filesystem::path& devices) {
  for (const auto& names : kGraphicsDevices) {
    if (folder_has_entry_starting(devices / names.folder, names.prefix)) return true;
  }
  return false;
}

}  // namespace kavun::platform::linux_shell
