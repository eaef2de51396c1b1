#pragma once
// The embedded UI bundle: every built UI file, Brotli-compressed, keyed by its URL path,
// with the script hashes computed when the bundle was built.
#include <cstddef>
#include <span>
#include <string_view>

namespace kavun::bundle {

struct BundleEntry {
  std::string_view key;                    // URL path, beginning with "/"
  std::span<const unsigned char> content;  // Brotli-compressed bytes
};

struct PageHashes {
  std::string_view page;                            // key of the HTML page
  std::span<const std::string_view> script_hashes;  // inline scripts, in document order
};

struct EmbeddedBundle {
  std::span<const BundleEntry> entries;
  std::span<const std::string_view> global_script_hashes;  // one per script file
  std::span<const PageHashes> page_hashes;
};

// Placeholders the build writes into nonce attributes; the server replaces each occurrence
// with a fresh nonce.
inline constexpr std::string_view kScriptNoncePlaceholder = "__KAVUN_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__KAVUN_STYLE_NONCE__";

// Defined by the generated table that is compiled into the program.
const EmbeddedBundle& embedded_bundle();

}  // namespace kavun::bundle
