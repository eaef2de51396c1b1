/*
 * Builds the two Environment kinds: one asks the process on each call, the other answers from a
 * map it captures when made.
 */
#include "common/environment.hpp"

#include <cstdlib>

#include "common/utf8.hpp"

namespace kavun {

Environment process_environment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());  // NOLINT(concurrency-mt-unsafe): read only
    // Unset and non-UTF-8 values alike answer nothing.
    if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
  };
}

Environment fixed_environment(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const std::string& name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

}  // namespace kavun
