/*
 * Maps each XdgFolder to its variable and default path under HOME, then resolves the folder from
 * an Environment.
 */
#include "common/xdg_paths.hpp"

namespace kavun {
namespace {

struct Rule {
  const char* variable;
  const char* under_home;
};

Rule rule_of(XdgFolder folder) {
  switch (folder) {
    case XdgFolder::data:
      return {"XDG_DATA_HOME", ".local/share"};
    case XdgFolder::config:
      return {"XDG_CONFIG_HOME", ".config"};
    case XdgFolder::cache:
      return {"XDG_CACHE_HOME", ".cache"};
    case XdgFolder::state:
      return {"XDG_STATE_HOME", ".local/state"};
  }
  // Reached only for a value outside the enum's four names; it falls back to the data rule.
  return {"XDG_DATA_HOME", ".local/share"};
}

}  // namespace

std::optional<std::filesystem::path> xdg_folder(XdgFolder folder, const Environment& environment) {
  const Rule rule = rule_of(folder);
  // Only a non-empty absolute value is used; anything else falls through to the HOME default.
  if (auto value = environment(rule.variable); value && !value->empty() && value->front() == '/') {
    return std::filesystem::path(*value);
  }
  if (auto home = environment("HOME"); home && !home->empty()) {
    return std::filesystem::path(*home) / rule.under_home;
  }
  return std::nullopt;
}

}  // namespace kavun
