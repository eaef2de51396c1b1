/*
 * Parses the JSON arguments of the "dialog.open" command into DialogOptions and turns chosen paths
 * back into JSON. Absent or null options default to false or empty. A value of the wrong type
 * stops parsing with an error naming the argument and the JSON type found. extension_pattern
 * builds case-insensitive glob patterns for filters, and chosen_paths_json shapes the result as an
 * array or a single value.
 */
#include "platform/linux/dialog_options.hpp"

#include "common/percent_encoding.hpp"

namespace kavun::platform::linux_shell {
namespace {

using Json = nlohmann::json;
constexpr const char* kOperation = "dialog.open";

Unexpected<std::string> invalid(const std::string& name, const Json& value,
                                const std::string& expected) {
  return fail("invalid args `" + name + "` for command `" + kOperation +
              "`: invalid type: " + value.type_name() + ", expected " + expected);
}

Result<bool> optional_flag(const Json& options, const char* name) {
  // A null value counts as absent, giving false rather than a type error.
  if (!options.contains(name) || options[name].is_null()) return false;
  if (!options[name].is_boolean()) return invalid(name, options[name], "a boolean");
  return options[name].get<bool>();
}

Result<FileFilter> filter_from(const Json& item) {
  if (!item.is_object()) return invalid("filters", item, "an object");
  FileFilter filter;
  if (item.contains("name")) {
    if (!item["name"].is_string()) return invalid("filters", item["name"], "a string");
    filter.name = item["name"].get<std::string>();
  }
  if (item.contains("extensions")) {
    if (!item["extensions"].is_array()) return invalid("filters", item["extensions"], "a sequence");
    for (const auto& extension : item["extensions"]) {
      if (!extension.is_string()) return invalid("filters", extension, "a string");
      filter.extensions.push_back(extension.get<std::string>());
    }
  }
  return filter;
}

}  // namespace

Result<DialogOptions> dialog_options_from(const Json& args) {
  DialogOptions result;
  // Arguments that are not an object, or that lack options, give the defaults instead of an error.
  if (!args.is_object() || !args.contains("options") || args["options"].is_null()) return result;
  const Json& options = args["options"];
  if (!options.is_object()) return invalid("options", options, "an object");
  auto directory = optional_flag(options, "directory");
  if (!directory) return fail(directory.error());
  auto multiple = optional_flag(options, "multiple");
  if (!multiple) return fail(multiple.error());
  result.directory = *directory;
  result.multiple = *multiple;
  if (options.contains("filters") && !options["filters"].is_null()) {
    if (!options["filters"].is_array()) return invalid("filters", options["filters"], "a sequence");
    // The first malformed filter fails the whole parse; no partial list is returned.
    for (const auto& item : options["filters"]) {
      auto filter = filter_from(item);
      if (!filter) return fail(filter.error());
      result.filters.push_back(std::move(*filter));
    }
  }
  return result;
}

std::string extension_pattern(const std::string& extension) {
  if (extension == "*") return "*";
  std::string pattern = "*.";
  for (const char c : extension) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter) {
      pattern += c;
      continue;
    }
    // For ASCII letters, setting bit 0x20 gives the lowercase form and clearing it gives the
    // uppercase form. Example: "Mp3" becomes "*.[mM][pP]3", with the digit kept as it is.
    const char lower = static_cast<char>(c | 0x20);
    const char upper = static_cast<char>(c & ~0x20);
    pattern += std::string("[") + lower + upper + "]";
  }
  return pattern;
}

Json chosen_paths_json(const std::vector<std::string>& paths, bool multiple) {
  Json texts = Json::array();
  for (const auto& path : paths) texts.push_back(utf8_lossy(path));
  if (multiple) return texts;
  // When multiple is false, no paths give null and several paths give only the first.
  return texts.empty() ? Json(nullptr) : texts.front();
}

}  // namespace kavun::platform::linux_shell
