/*
 * Checks how the arguments of the `dialog.open` command become file dialog options and how the
 * chosen paths go back as JSON. `dialog_options_from` returns an expected-like value that holds
 * either the options (directory, multiple, filters with name and extensions) or an error naming
 * the member that had the wrong type. `extension_pattern` builds a glob that matches either letter
 * case, and `chosen_paths_json` gives one string or an array depending on `multiple`.
 */
#include "platform/linux/dialog_options.hpp"

#include <gtest/gtest.h>

namespace kavun::platform::linux_shell {
namespace {

using Json = nlohmann::json;

TEST(DialogOptions, ReadsTheOptionsThePageSends) {
  const auto options = dialog_options_from(
      {{"options",
        {{"multiple", true},
         {"filters", {{{"name", "Audio"}, {"extensions", {"mp3", "flac"}}}}}}}});
  ASSERT_TRUE(options) << options.error();
  EXPECT_FALSE(options->directory);
  EXPECT_TRUE(options->multiple);
  ASSERT_EQ(options->filters.size(), 1U);
  EXPECT_EQ(options->filters[0].name, "Audio");
  EXPECT_EQ(options->filters[0].extensions, (std::vector<std::string>{"mp3", "flac"}));

  // An empty object, a null `options` and a null argument all give the defaults: a single file, no
  // filters.
  for (const Json& none : {Json::object(), Json{{"options", nullptr}}, Json(nullptr)}) {
    const auto defaults = dialog_options_from(none);
    ASSERT_TRUE(defaults) << none.dump();
    EXPECT_FALSE(defaults->directory || defaults->multiple || !defaults->filters.empty());
  }
}

TEST(DialogOptions, RefusesMembersOfTheWrongType) {
  // A wrong type anywhere inside a filter, whether its name or its extensions, is reported as
  // `filters` rather than as the inner member.
  const std::vector<std::pair<Json, std::string>> cases = {
      {{{"options", "all"}}, "`options`"},
      {{{"options", {{"directory", "yes"}}}}, "`directory`"},
      {{{"options", {{"multiple", 1}}}}, "`multiple`"},
      {{{"options", {{"filters", "mp3"}}}}, "`filters`"},
      {{{"options", {{"filters", {7}}}}}, "`filters`"},
      {{{"options", {{"filters", {{{"name", 3}}}}}}}, "`filters`"},
      {{{"options", {{"filters", {{{"extensions", "mp3"}}}}}}}, "`filters`"},
      {{{"options", {{"filters", {{{"extensions", {1}}}}}}}}, "`filters`"},
  };
  for (const auto& [args, name] : cases) {
    const auto options = dialog_options_from(args);
    ASSERT_FALSE(options) << args.dump();
    EXPECT_TRUE(options.error().starts_with("invalid args " + name + " for command `dialog.open`"))
        << options.error();
  }
}

TEST(DialogOptions, PatternsMatchEitherLetterCase) {
  // Each letter becomes a bracket pair of both cases, digits stay as they are, and "*" alone stays
  // "*" with no "*." prefix.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"mp3", "*.[mM][pP]3"}, {"M4A", "*.[mM]4[aA]"}, {"*", "*"}};
  for (const auto& [extension, pattern] : cases) EXPECT_EQ(extension_pattern(extension), pattern);
}

TEST(DialogOptions, ChosenPathsBecomeTextEvenWhenNotUtf8) {
  // \xE9 alone is not valid UTF-8; the expected text has it replaced by U+FFFD, encoded as EF BF
  // BD.
  const std::string latin1 = "/music/caf\xE9.mp3";
  const std::string shown = "/music/caf\xEF\xBF\xBD.mp3";
  EXPECT_EQ(chosen_paths_json({latin1, "/a.mp3"}, true), (Json{shown, "/a.mp3"}));
  EXPECT_EQ(chosen_paths_json({latin1}, false), Json(shown));
  // With nothing chosen, a single-file dialog gives null and a multiple one gives an empty array.
  EXPECT_EQ(chosen_paths_json({}, false), Json(nullptr));
  EXPECT_EQ(chosen_paths_json({}, true), Json::array());
  // nlohmann's dump throws on invalid UTF-8, so this checks that the replacement happened before
  // serializing.
  EXPECT_NO_THROW((void)chosen_paths_json({latin1}, true).dump());
}

}  // namespace
}  // namespace kavun::platform::linux_shell
