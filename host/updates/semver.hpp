#pragma once
// Semantic versions (major.minor.patch[-pre][+build]) and their precedence order:
// a pre-release ranks below its release, build metadata is ignored.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace kavun::updates {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers after "-"
  std::string build;                     // text after "+", not part of the order

  // Accepts an optional leading "v", as release tags often carry one.
  static Result<SemVer> parse(std::string_view text);
  std::string to_string() const;
};

std::strong_ordering operator<=>(const SemVer& a, const SemVer& b);
bool operator==(const SemVer& a, const SemVer& b);

}  // namespace kavun::updates
