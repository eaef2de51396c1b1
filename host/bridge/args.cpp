/*
 * Reads required text and text-list arguments out of a command's JSON arguments, answering the
 * value or an error text built by one shared formatter that names the argument and the command.
 */
#include "bridge/args.hpp"

namespace kavun::bridge {
namespace {

// Prefixes every decoding error with the argument and command names, so both functions report
// failures in one form.
std::string invalid(const std::string& name, const std::string& command,
                    const std::string& detail) {
  return "invalid args `" + name + "` for command `" + command + "`: " + detail;
}

std::string type_name(const nlohmann::json& value) { return value.type_name(); }

}  // namespace

Result<std::string> string_arg(const nlohmann::json& args, const std::string& name,
                               const std::string& command) {
  // Arguments that are not a JSON object are reported as missing the key, the same as an object
  // without it.
  if (!args.is_object() || !args.contains(name)) {
    return fail(invalid(name, command, "command " + command + " missing required key " + name));
  }
  const auto& value = args.at(name);
  // A present member that is null or a number is rejected here, with the library's type name (such
  // as "number") in the text.
  if (!value.is_string()) {
    return fail(
        invalid(name, command, "invalid type: " + type_name(value) + ", expected a string"));
  }
  return value.get<std::string>();
}

Result<std::vector<std::string>> string_list_arg(const nlohmann::json& args,
                                                 const std::string& name,
                                                 const std::string& command) {
  if (!args.is_object() || !args.contains(name)) {
    return fail(invalid(name, command, "command " + command + " missing required key " + name));
  }
  const auto& value = args.at(name);
  if (!value.is_array()) {
    return fail(
        invalid(name, command, "invalid type: " + type_name(value) + ", expected a sequence"));
  }
  // An empty array gives an empty list; one non-text element rejects the whole list.
  std::vector<std::string> items;
  items.reserve(value.size());
  for (const auto& item : value) {
    if (!item.is_string()) {
      return fail(
          invalid(name, command, "invalid type: " + type_name(item) + ", expected a string"));
    }
    items.push_back(item.get<std::string>());
  }
  return items;
}

}  // namespace kavun::bridge
