/*
 * Parses semantic version text into SemVer, prints it back, and orders two versions. parse removes
 * build metadata after '+' first, then the pre-release after the first '-'. What remains must be
 * exactly three dot-separated decimal numbers without leading zeros. The order compares major,
 * minor and patch numerically, then ranks a release above its pre-releases, then compares
 * pre-release identifiers in turn; build metadata never takes part.
 */
#include "updates/semver.hpp"

#include <algorithm>
#include <charconv>

namespace kavun::updates {
namespace {

// Empty text counts as not a number, so an empty part never passes.
bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool valid_identifier(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// full serves only in error messages. "0" is accepted, while "01" is rejected for its leading
// zero.
Result<std::uint64_t> parse_number(std::string_view text, std::string_view full) {
  std::uint64_t value = 0;
  if (!all_digits(text) || (text.size() > 1 && text.front() == '0')) {
    return fail("invalid version `" + std::string(full) + "`: bad number `" + std::string(text) +
                "`");
  }
  // from_chars reports values beyond the uint64 range, such as the twenty digits
  // "99999999999999999999".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) {
    return fail("invalid version `" + std::string(full) + "`: number out of range");
  }
  return value;
}

// Empty parts are kept: "1..2" gives "1", "" and "2", and "" gives one empty part, which later
// validation rejects.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Precedence of two pre-release identifiers: numbers compare numerically and rank below words.
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool a_number = all_digits(a);
  const bool b_number = all_digits(b);
  if (a_number && b_number) {
    // For example, "9" against "10": lengths 1 and 2, so 9 ranks lower.
    if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros, so length decides
    return a.compare(b) <=> 0;
  }
  if (a_number != b_number)
    return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
  // The comparison is byte by byte, so "Beta" ranks below "alpha", because uppercase letters come
  // first in ASCII.
  return a.compare(b) <=> 0;
}

}  // namespace

Result<SemVer> SemVer::parse(std::string_view full) {
  std::string_view text = full;
  // Only a lowercase 'v' is removed.
  if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  SemVer version;
  // The '+' is handled before the '-', so a hyphen in build metadata such as "1.0.0+build-5" is
  // not taken for a pre-release.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    version.build = std::string(text.substr(plus + 1));
    text = text.substr(0, plus);
    for (const auto part : split(version.build, '.')) {
      if (!valid_identifier(part)) return fail("invalid version `" + std::string(full) + "`");
    }
  }
  // Only the first dash splits, so "1.0.0-rc-1" has the single identifier "rc-1".
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    for (const auto part : split(text.substr(dash + 1), '.')) {
      // Numeric identifiers with a leading zero, such as "01", are rejected; mixed ones such as
      // "0a" are allowed.
      if (!valid_identifier(part) || (all_digits(part) && part.size() > 1 && part.front() == '0')) {
        return fail("invalid version `" + std::string(full) + "`: bad pre-release");
      }
      version.pre_release.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  const auto numbers = split(text, '.');
  if (numbers.size() != 3) {
    return fail("invalid version `" + std::string(full) + "`: expected major.minor.patch");
  }
  auto major = parse_number(numbers[0], full);
  if (!major) return fail(major.error());
  auto minor = parse_number(numbers[1], full);
  if (!minor) return fail(minor.error());
  auto patch = parse_number(numbers[2], full);
  if (!patch) return fail(patch.error());
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::string SemVer::to_string() const {
  std::string text =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (std::size_t i = 0; i < pre_release.size(); ++i)
    text += (i == 0 ? "-" : ".") + pre_release[i];
  // The leading 'v' is not written back: "v1.2.0" prints as "1.2.0".
  if (!build.empty()) text += "+" + build;
  return text;
}

std::strong_ordering operator<=>(const SemVer& a, const SemVer& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  // A release outranks any of its pre-releases.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  const auto common = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (auto order = compare_identifier(a.pre_release[i], b.pre_release[i]); order != 0) {
      return order;
    }
  }
  // With all shared identifiers equal, the shorter list ranks lower: "1.0.0-alpha" is below
  // "1.0.0-alpha.1".
  return a.pre_release.size() <=> b.pre_release.size();
}

// Equality goes through the order, so build metadata is ignored: "1.0.0+a" equals "1.0.0+b".
bool operator==(const SemVer& a, const SemVer& b) { return (a <=> b) == 0; }

}  // namespace kavun::updates
