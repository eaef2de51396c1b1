#pragma once
// Read access to environment settings, so sign-in can be run against a chosen environment.
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace kavun::auth {

// Answers a variable's value, or nothing when it is not set.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;

// The process environment. A variable whose value is not valid UTF-8 counts as not set.
Environment process_environment();

// A fixed set of variables (for tests and tools).
Environment fixed_environment(std::map<std::string, std::string> variables);

}  // namespace kavun::auth
