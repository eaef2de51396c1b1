/*
 * Checks `has_graphics_device` against fake device folders built in scratch directories: only a
 * DRI card or render node, or an NVIDIA control or device node, counts, and a missing folder means
 * no device.
 */
#include "platform/linux/graphics_device.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scratch_dir.hpp"

namespace kavun::platform::linux_shell {
namespace {

TEST(GraphicsDevice, OnlyADeviceADriverCanDrawWithCounts) {
  struct Case {
    std::vector<std::string> entries;  // under the device folder
    bool expected;
  };
  const std::vector<Case> cases = {
      {{}, false},
      {{"null", "tty0", "input/event0"}, false},
      {{"dri/by-path/readme"}, false},  // the folder without a device in it
      {{"dri/card0"}, true},
      {{"dri/renderD128"}, true},
      {{"nvidiactl"}, true},
      {{"nvidia0", "null"}, true},
  };
  for (const auto& c : cases) {
    testing::ScratchDir devices;
    // Each entry becomes an empty file; nested names such as "dri/card0" also create their folder.
    for (const auto& entry : c.entries) devices.write(entry, "");
    std::string listed;
    for (const auto& entry : c.entries) listed += entry + " ";
    EXPECT_EQ(has_graphics_device(devices.path()), c.expected) << "devices: " << listed;
  }
  // A folder that does not exist gives false rather than an error.
  EXPECT_FALSE(has_graphics_device("/nonexistent/devices"));
}

}  // namespace
}  // namespace kavun::platform::linux_shell
