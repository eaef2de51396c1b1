#pragma once
// Read access to environment variables, passed in rather than read from the process, so
// settings can be read against a chosen environment (tests pass a fixed table).
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace kavun {

// Answers a variable's value, or nothing when it is not set.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;

// The process environment. A variable whose value is not valid UTF-8 counts as not set: values
// end up in URLs, JSON and logs, which hold text only.
Environment process_environment();

// A fixed set of variables (for tests and tools).
Environment fixed_environment(std::map<std::string, std::string> variables);

}  // namespace kavun
