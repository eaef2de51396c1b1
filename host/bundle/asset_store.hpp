#pragma once
// The embedded bundle prepared for serving. Each file is decompressed when first asked for
// and its plain bytes are kept only once a client has needed them (clients that accept Brotli
// get the stored bytes unchanged); pages without nonce placeholders are prepared once.
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "bundle/bundle_types.hpp"
#include "bundle/page_policy.hpp"
#include "config/app_config.hpp"

namespace kavun::bundle {

using SharedBytes = std::shared_ptr<const std::string>;

struct StoredFile {
  std::span<const unsigned char> compressed;  // the Brotli bytes as embedded
  std::string content_type;
  std::string entity_tag;  // quoted strong tag: the hash of the embedded bytes
};

struct ServedPage {
  SharedBytes html;    // placeholders replaced
  std::string policy;  // the Content-Security-Policy header value
};

class AssetStore {
 public:
  AssetStore(const EmbeddedBundle& bundle, config::CspPolicy policy, NonceSource make_nonce);

  [[nodiscard]] const EmbeddedBundle& bundle() const { return bundle_; }

  // The file under `key`, checked once by decompressing it; nothing when it is missing or its
  // content does not decompress.
  std::optional<StoredFile> file(std::string_view key);

  // The decompressed bytes, made once and kept.
  SharedBytes plain(std::string_view key);

  // An HTML page with its policy. Pages holding nonce placeholders get fresh nonces on every
  // call; the others are the same every time and are prepared once.
  std::optional<ServedPage> page(std::string_view key);

 private:
  struct Slot {
    bool checked = false;
    std::optional<StoredFile> file;
    SharedBytes plain;
    std::optional<ServedPage> fixed_page;
  };

  Slot* slot_for(std::string_view key);  // checked; null when missing or corrupt
  SharedBytes plain_of(Slot& slot);

  const EmbeddedBundle& bundle_;
  const config::CspPolicy policy_;
  const NonceSource make_nonce_;
  std::mutex mutex_;
  std::unordered_map<std::string, Slot> slots_;
};

}  // namespace kavun::bundle
