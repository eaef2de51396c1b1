#pragma once
// The updater: reads the release manifest from the configured endpoint, decides whether it
// offers a newer version for this platform, and downloads, verifies and installs the package.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "config/app_config.hpp"
#include "updates/https_fetch.hpp"
#include "updates/manifest.hpp"
#include "updates/minisign.hpp"
#include "updates/platform.hpp"
#include "updates/semver.hpp"

namespace kavun::updates {

struct UpdaterOptions {
  Platform platform = current_platform();
  // Certificate authorities to trust instead of the system store (the test suite's own CA).
  std::optional<std::filesystem::path> ca_file;
  // Transfers give up when this is asked to stop.
  std::stop_token stop = {};
};

struct OfferedUpdate {
  std::string version;          // as the manifest writes it
  std::string current_version;  // the running version
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  PackageRef package;
};

// What an install replaces and what it starts again afterwards.
struct InstallTarget {
  std::filesystem::path bundle;        // the installed bundle, replaced by the package's
  std::filesystem::path program;       // absolute path of the program inside `bundle`
  std::vector<std::string> arguments;  // the program's arguments, without its name
  std::vector<std::string> prompt;     // asks for administrator rights; empty: the platform's

  // The running program, its bundle and its arguments.
  static Result<InstallTarget> for_running_program(const Platform& platform);
};

struct DownloadProgress {
  std::function<void(std::size_t chunk_length, std::optional<std::uint64_t> total)> on_chunk;
  std::function<void()> on_finished;
};

class Updater {
 public:
  // Fails when the settings cannot work: no endpoint, an endpoint that is not HTTPS (unless
  // insecure transport is allowed), a running version or public key that does not parse.
  static Result<Updater> create(const config::UpdaterSettings& settings,
                                const std::string& current_version, UpdaterOptions options = {});

  // An offered update, or none when the endpoint answers 204 or offers no greater version.
  Result<std::optional<OfferedUpdate>> check() const;

  // Downloads the package, checks its signature (and that it was signed as the offered version
  // for this platform, newer than the running one), unpacks it and swaps it in for the bundle.
  // Nothing is unpacked before the signature is good; on failure the bundle is unchanged.
  Status<> download_and_install(const OfferedUpdate& update, const InstallTarget& target,
                                const DownloadProgress& progress) const;

 private:
  Updater(std::vector<std::string> endpoints, PublicKey key, SemVer current,
          std::string current_text, UpdaterOptions options, TransportOptions transport)
      : endpoints_(std::move(endpoints)),
        key_(key),
        current_(std::move(current)),
        current_text_(std::move(current_text)),
        options_(std::move(options)),
        transport_(std::move(transport)) {}

  std::string endpoint_url(const std::string& endpoint) const;
  // The verified signature must name the offered version, this platform and a newer version.
  Status<> signed_release_matches(const Signature& signature, const OfferedUpdate& update) const;
  Result<std::optional<OfferedUpdate>> read_manifest(const std::string& body) const;

  std::vector<std::string> endpoints_;
  PublicKey key_;
  SemVer current_;
  std::string current_text_;
  UpdaterOptions options_;
  TransportOptions transport_;
};

}  // namespace kavun::updates
