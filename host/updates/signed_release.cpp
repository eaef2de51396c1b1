/*
 * Reads a package signature's trusted comment as three whitespace-separated words and checks what
 * it names against the update on offer. parse_signed_release yields the version and the platform.
 * check_signed_release then requires, in this order, the platform to match, the version to equal
 * the offered one, and the version to be greater than the running one.
 */
#include "updates/signed_release.hpp"

#include <sstream>
#include <vector>

namespace kavun::updates {
namespace {

constexpr std::string_view kProduct = "kavun-music";

std::vector<std::string> words_of(std::string_view text) {
  std::istringstream stream{std::string(text)};
  std::vector<std::string> words;
  // Extraction splits on any whitespace and skips runs of it, so extra spaces or a trailing
  // newline add no words.
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

}  // namespace

Result<SignedRelease> parse_signed_release(std::string_view trusted_comment) {
  const auto words = words_of(trusted_comment);
  // Exactly three words are required, with the product name first.
  if (words.size() != 3 || words[0] != kProduct) {
    return fail("the signature does not name a release of this program (its trusted comment is \"" +
                std::string(trusted_comment) + "\")");
  }
  auto version = SemVer::parse(words[1]);
  if (!version) return fail("the signature names no valid version: " + version.error());
  return SignedRelease{std::move(*version), words[2]};
}

Status<> check_signed_release(const SignedRelease& signed_release, const SemVer& offered,
                              const std::string& platform, const SemVer& running) {
  if (signed_release.platform != platform) {
    return fail("the package was signed for " + signed_release.platform + ", not for " + platform);
  }
  // Equality ignores build metadata, so a package signed as 1.2.0+x matches an offer of 1.2.0.
  if (!(signed_release.version == offered)) {
    return fail("the package was signed as version " + signed_release.version.to_string() +
                ", but is offered as " + offered.to_string());
  }
  // An equal version fails too, so the running version cannot be installed again.
  if (signed_release.version <= running) {
    return fail("the package's version " + signed_release.version.to_string() +
                " is not newer than the running " + running.to_string());
  }
  return Done{};
}

}  // namespace kavun::updates
