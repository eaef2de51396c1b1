#pragma once
// Settings read from a table of options: each one a command-line flag and, optionally, an
// environment variable. A flag wins over its variable; an option given neither way keeps the
// settings' default. The environment is passed in, so tests read against their own table.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/environment.hpp"
#include "common/result.hpp"

namespace kavun::options {

// A valued option takes "--flag VALUE" or "--flag=VALUE"; a toggle is also given bare
// ("--flag"), meaning "true".
enum class Form { valued, toggle };

template <class Settings>
struct Option {
  const char* flag;
  const char* variable;  // nullptr: the command line only
  const char* help;
  std::function<Status<>(Settings&, const std::string&)> apply;
  Form form = Form::valued;
};

// The command line as flag -> text; a repeated flag keeps its last value. Fails when a valued
// flag ends the line without its value.
Result<std::map<std::string, std::string>> command_line_values(
    const std::vector<std::string>& args, const std::vector<std::string_view>& toggles);

// A whole number of at least `minimum`, nothing else (no sign, blank or suffix).
Result<std::size_t> parse_count(const std::string& name, const std::string& text,
                                std::size_t minimum);

// "1", "true", "yes", "on" and "0", "false", "no", "off" or an empty text.
Result<bool> parse_toggle(const std::string& text);

// Comma-separated items with blanks around them trimmed; empty items are dropped.
std::vector<std::string> split_list(const std::string& text);

// One help entry: "  --flag VALUE  (VARIABLE or "flag only")" and the help on the next line.
std::string usage_entry(const char* flag, const char* variable, const char* help);

// Options that store their text as it is, a whole number of at least `minimum` (errors name
// the flag without its dashes), or a toggle, into one member of the settings.
template <class Settings>
Option<Settings> text_option(const char* flag, const char* variable, const char* help,
                             std::string Settings::*member) {
  return {flag, variable, help, [member](Settings& settings, const std::string& text) -> Status<> {
            settings.*member = text;
            return Done{};
          }};
}

template <class Settings>
Option<Settings> count_option(const char* flag, const char* variable, const char* help,
                              std::size_t minimum, std::size_t Settings::*member) {
  const std::string name = std::string(flag).substr(2);
  return {flag, variable, help,
          [name, minimum, member](Settings& settings, const std::string& text) -> Status<> {
            auto count = parse_count(name, text, minimum);
            if (!count) return fail(count.error());
            settings.*member = *count;
            return Done{};
          }};
}

template <class Settings>
Option<Settings> toggle_option(const char* flag, const char* variable, const char* help,
                               bool Settings::*member) {
  return {flag, variable, help,
          [member](Settings& settings, const std::string& text) -> Status<> {
            auto on = parse_toggle(text);
            if (!on) return fail(on.error());
            settings.*member = *on;
            return Done{};
          },
          Form::toggle};
}

// Applies every option of `table` found in `args` or `environment` to `settings`, in table
// order. Errors name the flag; an unknown flag is an error too.
template <class Settings>
Status<> read(const std::vector<Option<Settings>>& table, const std::vector<std::string>& args,
              const Environment& environment, Settings& settings) {
  std::vector<std::string_view> toggles;
  for (const auto& option : table) {
    if (option.form == Form::toggle) toggles.emplace_back(option.flag);
  }
  auto given = command_line_values(args, toggles);
  if (!given) return fail(given.error());
  for (const auto& option : table) {
    std::optional<std::string> value;
    if (auto flag = given->find(option.flag); flag != given->end()) {
      value = flag->second;
      given->erase(flag);
    } else if (option.variable != nullptr) {
      value = environment(option.variable);
    }
    if (!value) continue;
    if (auto applied = option.apply(settings, *value); !applied) {
      return fail(std::string(option.flag) + ": " + applied.error());
    }
  }
  if (!given->empty()) return fail("unknown option " + given->begin()->first);
  return Done{};
}

template <class Settings>
std::string usage(const std::vector<Option<Settings>>& table) {
  std::string text;
  for (const auto& option : table) text += usage_entry(option.flag, option.variable, option.help);
  return text;
}

}  // namespace kavun::options
