// The update manifest (latest.json) as fetched from the update endpoint, then the choice of a
// package for this machine.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/must_hold.hpp"
#include "updates/manifest.hpp"

namespace {

using kavun::fuzz::must_hold;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)kavun::updates::is_rfc3339(input);
  const auto manifest = kavun::updates::parse_manifest(input);
  if (!manifest) {
    must_hold(!manifest.error().empty(), "a refusal says why");
    return 0;
  }
  if (manifest->packages.empty()) {
    must_hold(!kavun::updates::pick_package(*manifest, {"linux-x86_64"}).ok(),
              "a manifest without packages offers none");
  }
  if (manifest->pub_date) {
    must_hold(kavun::updates::is_rfc3339(*manifest->pub_date), "pub_date is an RFC 3339 time");
  }
  const auto version = kavun::updates::SemVer::parse(manifest->version_text);
  must_hold(version && *version == manifest->version, "the version is the one written");
  (void)kavun::updates::pick_package(*manifest, {"linux-x86_64"});
  (void)kavun::updates::pick_package(*manifest, {"linux-x86_64-deb", "linux-x86_64"});
  return 0;
}
