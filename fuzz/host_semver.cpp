// Version texts of update manifests. An accepted version written back reads as the same
// version, and the order is a strict weak order on what was read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/must_hold.hpp"
#include "updates/semver.hpp"

namespace {

using kavun::fuzz::must_hold;
using kavun::updates::SemVer;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Two versions: the input split at its first NUL byte (or the input and itself).
  const auto split = input.find('\0');
  const std::string_view left = input.substr(0, split);
  const std::string_view right = split == std::string_view::npos ? input : input.substr(split + 1);
  const auto a = SemVer::parse(left);
  const auto b = SemVer::parse(right);
  for (const auto* version : {&a, &b}) {
    if (!*version) continue;
    const auto again = SemVer::parse((*version)->to_string());
    must_hold(again.ok(), "a version written back parses");
    must_hold(again->to_string() == (*version)->to_string(), "writing back is stable");
    must_hold(*again == **version, "a version written back is the same version");
    must_hold((**version <=> **version) == 0, "a version equals itself");
  }
  if (a && b) {
    const auto forward = *a <=> *b;
    const auto backward = *b <=> *a;
    must_hold((forward < 0) == (backward > 0) && (forward == 0) == (backward == 0),
              "the order is antisymmetric");
    must_hold((forward == 0) == (*a == *b), "equality agrees with the order");
  }
  return 0;
}
