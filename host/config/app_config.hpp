#pragma once
// The host's fixed configuration: identity, content security policy, "asset" scope,
// the page's permission table and the updater settings. Built once at start-up.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kavun::config {

struct Identity {
  std::string product_name;  // also the window title
  std::string version;       // semantic version the updater compares against
  std::string build;         // build number reported to the page
  std::string identifier;    // names the data and log folders
  std::string package_name;
  std::string authors;
};

// One directive of the policy: its name and its sources, in order.
struct CspDirective {
  std::string name;
  std::vector<std::string> sources;
};
using CspPolicy = std::vector<CspDirective>;

// Where a "$HOME/**"-style pattern points: the kind of standard folder it starts from.
enum class UserFolder { Home, Audio, Download, Document, Desktop };
struct ScopePattern {
  UserFolder folder;
  std::string text;  // as written, for example "$AUDIO/**"
};

// Shell operations the page may call, for one window and the origins it may show.
struct Capability {
  std::string window_label;
  std::vector<std::string> origins;  // "http://localhost:3001" style origins
  std::set<std::string> operations;  // shell operation names, for example "window.start_drag"
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string public_key;  // Base64 of a minisign public-key file
  bool allow_insecure_transport = false;
};

// Limits of the file commands.
struct FileSettings {
  uint64_t max_copy_bytes = 4ULL * 1024 * 1024 * 1024;  // the largest file a playlist copy takes
};

struct AppConfig {
  Identity identity;
  std::string bundle_scheme;  // the shell's own scheme, named in the policy
  std::string ui_origin;      // http://localhost:3001
  CspPolicy csp;
  std::vector<ScopePattern> asset_scope;
  Capability capability;
  UpdaterSettings updater;
  FileSettings files;
};

// The configuration compiled into this build.
AppConfig make_app_config();

// The policy as one header text: directives joined by "; ", sources by single spaces.
std::string serialize_csp(const CspPolicy& policy);

}  // namespace kavun::config
