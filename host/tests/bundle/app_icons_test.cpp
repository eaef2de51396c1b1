// The icons the host carries: the application icon and the package sizes, as PNG files of the
// sizes their names say (ICO and ICNS hold PNG images too).
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/scratch_dir.hpp"

namespace kavun {
namespace {

const std::filesystem::path kIcons = std::filesystem::path(KAVUN_SOURCE_DIR) / "host" / "icons";

// Width and height from a PNG's header, or nothing when the file is not a PNG.
std::optional<std::pair<unsigned, unsigned>> png_size(const std::string& bytes) {
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0) return std::nullopt;
  const auto number = [&](size_t at) {
    unsigned value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  return std::pair{number(16), number(20)};
}

TEST(AppIcons, EverySizeIsThereAndIsWhatItsNameSays) {
  const std::vector<std::pair<std::string, unsigned>> pngs = {
      {"icon.png", 1024}, {"32x32.png", 32}, {"128x128.png", 128}, {"128x128@2x.png", 256}};
  for (const auto& [name, side] : pngs) {
    EXPECT_EQ(png_size(testing::read_file(kIcons / name)), (std::pair{side, side})) << name;
  }
  const auto icns = testing::read_file(kIcons / "icon.icns");
  ASSERT_GE(icns.size(), 8U);
  EXPECT_EQ(icns.substr(0, 4), "icns");
  const auto ico = testing::read_file(kIcons / "icon.ico");
  ASSERT_GE(ico.size(), 6U);
  EXPECT_EQ(ico.substr(0, 4), std::string("\0\0\1\0", 4));  // an icon resource
}

}  // namespace
}  // namespace kavun
