/*
 * Tests xdg_folder, which takes the folder's XDG variable when it holds an absolute path and
 * otherwise builds the default under HOME, with the environment given as a fixed map.
 */
#include "common/xdg_paths.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kavun {
namespace {

TEST(XdgPaths, AbsoluteVariableElseTheDefaultUnderHome) {
  struct Case {
    XdgFolder folder;
    std::map<std::string, std::string> variables;
    std::optional<std::string> expected;
  };
  // Each folder reads only its own variable, so the state case ignores XDG_DATA_HOME. A relative
  // or empty variable falls back to HOME, and with HOME unset or empty there is no result at all.
  const std::vector<Case> cases = {
      {XdgFolder::data, {{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}}, "/data"},
      {XdgFolder::data, {{"HOME", "/home/u"}}, "/home/u/.local/share"},
      {XdgFolder::config, {{"HOME", "/home/u"}}, "/home/u/.config"},
      {XdgFolder::config, {{"XDG_CONFIG_HOME", "/etc/u"}}, "/etc/u"},
      {XdgFolder::cache, {{"HOME", "/home/u"}}, "/home/u/.cache"},
      {XdgFolder::state, {{"HOME", "/home/u"}}, "/home/u/.local/state"},
      {XdgFolder::state, {{"XDG_STATE_HOME", "/s"}, {"XDG_DATA_HOME", "/d"}}, "/s"},
      // Relative or empty values are ignored.
      {XdgFolder::data, {{"XDG_DATA_HOME", "data"}, {"HOME", "/home/u"}}, "/home/u/.local/share"},
      {XdgFolder::data, {{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share"},
      // Without HOME there is no default.
      {XdgFolder::data, {{"XDG_DATA_HOME", "relative"}}, std::nullopt},
      {XdgFolder::data, {{"HOME", ""}}, std::nullopt},
      {XdgFolder::cache, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto folder = xdg_folder(c.folder, fixed_environment(c.variables));
    // The streamed text names a failing case by its expected path.
    EXPECT_EQ(folder ? std::optional<std::string>(folder->string()) : std::nullopt, c.expected)
        << (c.expected ? *c.expected : "nothing");
  }
}

}  // namespace
}  // namespace kavun
