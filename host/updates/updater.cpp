/*
 * Takes an update from the endpoint query to the installed package. Updater::create validates
 * endpoints, transport rules, the running version and the public key before any network use. check
 * tries each endpoint in turn with its placeholders filled, and read_manifest turns the first
 * usable reply into an offer only for a greater version. download_and_install reads the signature,
 * checks the install folder, and downloads into a staging folder. It verifies the file and the
 * trusted comment before installing.
 */
#include "updates/updater.hpp"

#include "common/logging.hpp"
#include "platform/system.hpp"
#include "updates/package_install.hpp"
#include "updates/signed_release.hpp"

namespace kavun::updates {
namespace {

constexpr const char* kNoValidRelease = "Could not fetch a valid release JSON from the remote";

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a value that contains the pattern is not
  // replaced again and the loop ends.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// "{{name}}" and its percent-encoded forms.
void fill_placeholder(std::string& url, const std::string& name, const std::string& value) {
  // For example, "{{target}}", "%7B%7Btarget%7D%7D" and "%7b%7btarget%7d%7d" are all replaced.
  for (const auto* open_close : {"{{|}}", "%7B%7B|%7D%7D", "%7b%7b|%7d%7d"}) {
    const std::string pair = open_close;
    const auto bar = pair.find('|');
    replace_all(url, pair.substr(0, bar) + name + pair.substr(bar + 1), value);
  }
}

}  // namespace

// Resolved in order: executable, then bundle, then arguments. Any failure stops the resolution,
// and prompt is left empty.
Result<InstallTarget> InstallTarget::for_running_program(const Platform& platform) {
  auto program = platform::running_executable();
  if (!program) return fail(program.error());
  auto bundle = locate_bundle(platform, *program);
  if (!bundle) return fail(bundle.error());
  auto arguments = platform::running_arguments();
  if (!arguments) return fail(arguments.error());
  return InstallTarget{.bundle = std::move(*bundle),
                       .program = std::move(*program),
                       .arguments = std::move(*arguments),
                       .prompt = {}};
}

Result<Updater> Updater::create(const config::UpdaterSettings& settings,
                                const std::string& current_version, UpdaterOptions options) {
  if (settings.endpoints.empty()) return fail("no update endpoint is configured");
  TransportOptions transport{.allow_insecure = settings.allow_insecure_transport,
                             .ca_file = options.ca_file,
                             .stop = options.stop};
  for (const auto& endpoint : settings.endpoints) {
    // Each endpoint's transport is checked up front, so a single disallowed endpoint makes
    // creation fail.
    if (auto allowed = check_transport(endpoint, transport); !allowed) return fail(allowed.error());
  }
  auto current = SemVer::parse(current_version);
  if (!current) return fail("the running version is not valid: " + current.error());
  if (settings.public_key.empty()) return fail("no public key is configured for update signatures");
  // An empty key setting fails before this point; here the key is read from a base64 file.
  auto key = PublicKey::from_base64_file(settings.public_key);
  if (!key) return fail("the configured public key is not valid: " + key.error());
  return Updater(settings.endpoints, *key, std::move(*current), current_version, std::move(options),
                 std::move(transport));
}

std::string Updater::endpoint_url(const std::string& endpoint) const {
  std::string url = endpoint;
  fill_placeholder(url, "current_version", current_text_);
  fill_placeholder(url, "target", options_.platform.os);
  fill_placeholder(url, "arch", options_.platform.arch);
  // With an empty bundle kind, as on Linux, "{{bundle_type}}" becomes empty text.
  fill_placeholder(url, "bundle_type", options_.platform.bundle_kind);
  return url;
}

Result<std::optional<OfferedUpdate>> Updater::check() const {
  const auto log = logging::module("updater");
  for (const auto& endpoint : endpoints_) {
    const auto url = endpoint_url(endpoint);
    // Endpoints are tried in their configured order. A failed request or a status outside 2xx is
    // logged, and the next endpoint is tried.
    auto reply = http_get(url, {"Accept: application/json"}, transport_);
    if (!reply) {
      log->warn("update endpoint {} failed: {}", url, reply.error());
      continue;
    }
    // 204 means no update and stops the search, without asking the remaining endpoints.
    if (reply->status == 204) return std::optional<OfferedUpdate>{};
    if (reply->status < 200 || reply->status >= 300) {
      log->warn("update endpoint {} answered status {}", url, reply->status);
      continue;
    }
    // The first 2xx reply decides the result: a bad manifest fails here rather than falling
    // through to the next endpoint.
    return read_manifest(reply->body);
  }
  // Reached only when every endpoint failed or answered outside 2xx.
  return fail(kNoValidRelease);
}

Result<std::optional<OfferedUpdate>> Updater::read_manifest(const std::string& body) const {
  auto manifest = parse_manifest(body);
  if (!manifest) return fail(manifest.error());
  // Only a greater version is an update; an equal or lower one would be a downgrade.
  if (manifest->version <= current_) return std::optional<OfferedUpdate>{};
  // Keys are tried best first, for example "darwin-x86_64-app" before "darwin-x86_64".
  auto package = pick_package(*manifest, platform_keys(options_.platform));
  if (!package) return fail(package.error());
  return std::optional<OfferedUpdate>{OfferedUpdate{.version = manifest->version_text,
                                                    .current_version = current_text_,
                                                    .notes = manifest->notes,
                                                    .pub_date = manifest->pub_date,
                                                    .package = std::move(*package)}};
}

Status<> Updater::signed_release_matches(const Signature& signature,
                                         const OfferedUpdate& update) const {
  auto signed_release = parse_signed_release(signature.trusted_comment());
  if (!signed_release) return fail(signed_release.error());
  auto offered = SemVer::parse(update.version);
  if (!offered) return fail("the offered version is not valid: " + offered.error());
  // The bundle kind is left out, so the text matches the "<os>-<arch>" written into the trusted
  // comment.
  const std::string platform = options_.platform.os + "-" + options_.platform.arch;
  return check_signed_release(*signed_release, *offered, platform, current_);
}

Status<> Updater::download_and_install(const OfferedUpdate& update, const InstallTarget& target,
                                       const DownloadProgress& progress) const {
  // The signature is read before anything is created or downloaded, so an unreadable one costs no
  // download.
  auto signature = Signature::from_base64_file(update.package.signature);
  if (!signature) return fail("the update's signature cannot be read: " + signature.error());
  if (auto ready = check_install_folder(target, options_.platform); !ready) return ready;
  auto staging = make_staging_folder(target);
  if (!staging) return fail(staging.error());
  // The package lives inside the staging folder, which goes away with its TempDir.
  const auto package_file = staging->folder.path() / "package.tar.gz";
  if (auto downloaded = download_package(update.package.url, transport_, package_file, progress);
      !downloaded) {
    return downloaded;
  }
  // The trusted comment is checked only after verify_file succeeds. On success, verified holds the
  // value later passed on as the package's sha256.
  const auto verified = signature->verify_file(key_, package_file);
  if (!verified) return fail(verified.error());
  if (auto signed_as = signed_release_matches(*signature, update); !signed_as) return signed_as;
  logging::module("updater")->info("the package of version {} has a good signature",
                                   update.version);
  // The staging folder is passed along so the install works inside the same folder the package was
  // downloaded to.
  return install_package({.file = package_file, .sha256 = *verified}, target, options_.platform,
                         *staging);
}

}  // namespace kavun::updates
