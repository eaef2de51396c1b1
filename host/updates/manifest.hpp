#pragma once
// The release manifest served by the update endpoint. Two shapes are read:
//   {"version", "notes"?, "pub_date"?, "platforms": {"<key>": {"url", "signature"}}}
//   {"version", "notes"?, "pub_date"?, "url", "signature"}   (one platform per endpoint)
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "updates/semver.hpp"

namespace kavun::updates {

struct PackageRef {
  std::string url;
  std::string signature;  // Base64 of a minisign signature file
};

struct ReleaseManifest {
  SemVer version;
  std::string version_text;  // as written in the manifest
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // RFC 3339, checked on reading
  // Keyed by platform; the flat shape is stored under the empty key, which every platform takes.
  std::map<std::string, PackageRef> packages;
};

Result<ReleaseManifest> parse_manifest(std::string_view body);

// The package for the first of `keys` that the manifest offers.
Result<PackageRef> pick_package(const ReleaseManifest& manifest,
                                const std::vector<std::string>& keys);

// True for "2026-01-31T12:00:00Z"-style times: date, "T", time, optional fraction, offset.
bool is_rfc3339(std::string_view text);

}  // namespace kavun::updates
