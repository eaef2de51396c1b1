/*
 * Tests the option table reader. Each Option binds a flag, an optional environment variable and a
 * help text to one member of a settings struct, and read fills that struct from arguments and a
 * fixed environment. Flags override variables, a repeated flag keeps its last value, and members
 * not mentioned keep their defaults.
 */
#include "common/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavun::options {
namespace {

struct Sample {
  std::string name = "default";
  std::size_t count = 1;
  bool verbose = false;
};

// Built once and shared by every test; the toggle gets nullptr as its variable, so only its flag
// sets it and usage shows it as "flag only".
const std::vector<Option<Sample>>& sample_table() {
  static const std::vector<Option<Sample>> table = {
      text_option<Sample>("--name", "SAMPLE_NAME", "a name", &Sample::name),
      count_option<Sample>("--count", "SAMPLE_COUNT", "a count", 1, &Sample::count),
      toggle_option<Sample>("--verbose", nullptr, "a toggle", &Sample::verbose),
  };
  return table;
}

TEST(Options, FlagsWinOverVariablesAndDefaultsStay) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> variables;
    std::string name;
    std::size_t count;
    bool verbose;
  };
  // "--flag=value" splits at the first "=" only (name a=b), a bare toggle means true, and "=off"
  // turns it false.
  const std::vector<Case> cases = {
      {{}, {}, "default", 1, false},
      {{}, {{"SAMPLE_NAME", "env"}, {"SAMPLE_COUNT", "7"}}, "env", 7, false},
      {{"--name", "flag"}, {{"SAMPLE_NAME", "env"}}, "flag", 1, false},
      {{"--name=a=b", "--count=3"}, {}, "a=b", 3, false},
      {{"--name", "one", "--name", "two"}, {}, "two", 1, false},
      {{"--verbose"}, {}, "default", 1, true},
      {{"--verbose", "--name", "x"}, {}, "x", 1, true},
      {{"--verbose=off"}, {}, "default", 1, false},
      {{}, {{"VERBOSE", "true"}}, "default", 1, false},  // flag only: no variable
  };
  for (const auto& c : cases) {
    Sample sample;
    const auto read_back = read(sample_table(), c.args, fixed_environment(c.variables), sample);
    ASSERT_TRUE(read_back.ok()) << read_back.error();
    EXPECT_EQ(sample.name, c.name);
    EXPECT_EQ(sample.count, c.count);
    EXPECT_EQ(sample.verbose, c.verbose);
  }
}

TEST(Options, ErrorsNameTheFlag) {
  // A count must be plain digits of at least 1: a sign or a trailing space is refused, not
  // trimmed. Each message names the flag.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--count", "0"}, "--count: count must be a whole number of at least 1"},
      {{"--count", "+2"}, "--count: count must be a whole number of at least 1"},
      {{"--count", "2 "}, "--count: count must be a whole number of at least 1"},
      {{"--verbose=maybe"}, "--verbose: expected true or false, got \"maybe\""},
      {{"--frobnicate", "1"}, "unknown option --frobnicate"},
      {{"--name"}, "missing value for --name"},
  };
  for (const auto& [args, error] : cases) {
    Sample sample;
    const auto read_back = read(sample_table(), args, fixed_environment({}), sample);
    ASSERT_FALSE(read_back.ok()) << args[0];
    EXPECT_EQ(read_back.error(), error);
  }
}

TEST(Options, TogglesListsAndHelp) {
  // Toggle words match exactly in lower case, so "TRUE" fails, and an empty value means false.
  for (const char* on : {"1", "true", "yes", "on"}) EXPECT_TRUE(*parse_toggle(on)) << on;
  for (const char* off : {"0", "false", "no", "off", ""}) EXPECT_FALSE(*parse_toggle(off)) << off;
  EXPECT_FALSE(parse_toggle("TRUE").ok());
  // Items are split on commas, trimmed of spaces and tabs, and empty ones dropped.
  EXPECT_EQ(split_list(" http://a , http://b,, \t,c"),
            (std::vector<std::string>{"http://a", "http://b", "c"}));
  EXPECT_EQ(usage(sample_table()),
            "  --name VALUE  (SAMPLE_NAME)\n      a name\n"
            "  --count VALUE  (SAMPLE_COUNT)\n      a count\n"
            "  --verbose VALUE  (flag only)\n      a toggle\n");
}

}  // namespace
}  // namespace kavun::options
