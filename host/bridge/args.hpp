#pragma once
// Decoding of command arguments. A missing or wrongly typed member is rejected with
// "invalid args `name` for command `command`: <decoding error>".
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace kavun::bridge {

Result<std::string> string_arg(const nlohmann::json& args, const std::string& name,
                               const std::string& command);
Result<std::vector<std::string>> string_list_arg(const nlohmann::json& args,
                                                 const std::string& name,
                                                 const std::string& command);

}  // namespace kavun::bridge
