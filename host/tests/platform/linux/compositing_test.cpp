/*
 * Checks how the shell picks software or accelerated compositing and applies it to WebKit
 * settings. `choose_compositing` takes the forced value, printed as KAVUN_GPU, and the display's
 * renderer name. A forced value wins over the renderer; otherwise software renderer names, in any
 * letter case, and an empty or absent name mean software. `compositing_without_display` decides
 * before the display is asked, and `apply_compositing` sets the matching WebKit policy, canvas and
 * WebGL switches.
 */
#include "platform/linux/compositing.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

namespace kavun::platform::linux_shell {
namespace {

using Case =
    std::tuple<std::optional<std::string_view>, std::optional<std::string_view>, Compositing>;

// Any real card's renderer name means accelerated, and only the forced values decide against it:
// "1" and "yes" force acceleration even on llvmpipe, and "0" forces software even on an Intel
// card.
TEST(Compositing, AcceleratedOnlyWhereTheDisplayDrawsWithAGraphicsCard) {
  const std::vector<Case> cases = {
      {std::nullopt, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Compositing::accelerated},
      {std::nullopt, "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)",
       Compositing::accelerated},
      {std::nullopt, "NVIDIA GeForce GTX 1650/PCIe/SSE2", Compositing::accelerated},
      {std::nullopt, "llvmpipe (LLVM 15.0.6, 256 bits)", Compositing::software},
      {std::nullopt, "LLVMPIPE (LLVM 15.0.6, 128 bits)", Compositing::software},
      {std::nullopt, "softpipe", Compositing::software},
      {std::nullopt, "Software Rasterizer", Compositing::software},
      {std::nullopt, "Google SwiftShader", Compositing::software},
      {std::nullopt, "", Compositing::software},
      {std::nullopt, std::nullopt, Compositing::software},
      {"1", std::nullopt, Compositing::accelerated},
      {"1", "llvmpipe (LLVM 15.0.6, 256 bits)", Compositing::accelerated},
      {"yes", std::nullopt, Compositing::accelerated},
      {"0", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Compositing::software},
  };
  for (const auto& [forced, renderer, expected] : cases) {
    EXPECT_EQ(choose_compositing(forced, renderer), expected)
        << "KAVUN_GPU=" << forced.value_or("(unset)")
        << " renderer=" << renderer.value_or("(none)");
  }
}

// The result is empty only when nothing is forced and a graphics device exists; then the renderer
// name has to be read from the display.
TEST(Compositing, ChosenWithoutTheDisplayOnlyWhenForcedOrNoGraphicsDeviceExists) {
  struct Row {
    std::optional<std::string_view> forced;
    bool graphics_device;
    std::optional<Compositing> expected;
  };
  for (const auto& row :
       {Row{std::nullopt, false, Compositing::software},
        Row{std::nullopt, true, std::nullopt},  // the display is asked
        Row{"0", true, Compositing::software}, Row{"1", false, Compositing::accelerated},
        Row{"1", true, Compositing::accelerated}}) {
    EXPECT_EQ(compositing_without_display(row.forced, row.graphics_device), row.expected)
        << "KAVUN_GPU=" << row.forced.value_or("(unset)") << " device=" << row.graphics_device;
  }
}

// Software means WebKit is told never to accelerate, with 2D canvas acceleration and WebGL both
// off. Accelerated means always, with both on.
TEST(Compositing, SoftwareDrawingKeepsCanvasesOffTheDisplaysOpenGL) {
  struct Expected {
    Compositing compositing;
    WebKitHardwareAccelerationPolicy policy;
    gboolean canvas_and_webgl;
  };
  for (const auto& expected :
       {Expected{Compositing::software, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, FALSE},
        Expected{Compositing::accelerated, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS, TRUE}}) {
    // Each row gets fresh settings, so the second row cannot pass on values left by the first.
    WebKitSettings* settings = webkit_settings_new();
    apply_compositing(settings, expected.compositing);
    EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(settings), expected.policy);
    EXPECT_EQ(webkit_settings_get_enable_2d_canvas_acceleration(settings),
              expected.canvas_and_webgl);
    EXPECT_EQ(webkit_settings_get_enable_webgl(settings), expected.canvas_and_webgl);
    g_object_unref(settings);
  }
}

}  // namespace
}  // namespace kavun::platform::linux_shell
