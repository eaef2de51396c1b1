/*
 * Splits command-line arguments into flag texts, and converts option texts into counts, toggles
 * and lists for the option templates.
 */
#include "common/options.hpp"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace kavun::options {

Result<std::map<std::string, std::string>> command_line_values(
    const std::vector<std::string>& args, const std::vector<std::string_view>& toggles) {
  std::map<std::string, std::string> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    // Splitting at the first "=" keeps later ones in the value: "--name=a=b" gives "a=b".
    if (const auto eq = arg.find('='); eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    } else if (std::find(toggles.begin(), toggles.end(), arg) != toggles.end()) {
      value = "true";
    } else if (i + 1 < args.size()) {
      // The next argument is taken as the value even when it starts with dashes.
      value = args[++i];
    } else {
      return fail("missing value for " + arg);
    }
    given[arg] = value;
  }
  return given;
}

Result<std::size_t> parse_count(const std::string& name, const std::string& text,
                                std::size_t minimum) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // An empty text, a sign, a blank, a suffix such as "3k" or a number beyond size_t all fail here.
  if (error != std::errc{} || end != text.data() + text.size() || value < minimum) {
    return fail(name + " must be a whole number of at least " + std::to_string(minimum));
  }
  return value;
}

Result<bool> parse_toggle(const std::string& text) {
  if (text == "1" || text == "true" || text == "yes" || text == "on") return true;
  // Matching is case-sensitive, so "TRUE" fails; an empty text, as from "--flag=", means false.
  if (text == "0" || text == "false" || text == "no" || text == "off" || text.empty()) {
    return false;
  }
  return fail("expected true or false, got \"" + text + "\"");
}

std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream stream(text);
  std::string item;
  while (std::getline(stream, item, ',')) {
    const auto first = item.find_first_not_of(" \t");
    // Items holding only blanks are skipped: " a, ,b " gives "a" and "b".
    if (first == std::string::npos) continue;
    items.push_back(item.substr(first, item.find_last_not_of(" \t") - first + 1));
  }
  return items;
}

std::string usage_entry(const char* flag, const char* variable, const char* help) {
  const std::string source = variable != nullptr ? std::string(variable) : "flag only";
  // "--port" with "PORT" gives "  --port VALUE  (PORT)", then the help indented six spaces.
  return "  " + std::string(flag) + " VALUE  (" + source + ")\n      " + help + "\n";
}

}  // namespace kavun::options
