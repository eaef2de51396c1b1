#pragma once
// What a package's signature says the package is. The release script writes
// "kavun-music <version> <platform>" into the signature's trusted comment, which is signed
// together with the package, so the version and platform cannot be changed without the key.
// The manifest's own version is not signed: it only says what is on offer.
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "updates/semver.hpp"

namespace kavun::updates {

struct SignedRelease {
  SemVer version;
  std::string platform;  // "<os>-<arch>", for example "linux-x86_64"
};

// Reads "kavun-music <version> <platform>".
Result<SignedRelease> parse_signed_release(std::string_view trusted_comment);

// A package may be installed only as what it was signed as: the version on offer, for this
// platform, and newer than the running version (an old package offered under a new number is a
// rollback).
Status<> check_signed_release(const SignedRelease& signed_release, const SemVer& offered,
                              const std::string& platform, const SemVer& running);

}  // namespace kavun::updates
