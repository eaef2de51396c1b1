/*
 * Serves bundle files through a cache of slots keyed by bundle key, all guarded by one mutex. Each
 * public method takes the lock and asks slot_for, which checks an entry once by decompressing it
 * and records its content type and entity tag; plain_of then supplies the decompressed bytes on
 * demand, and page builds the policy-rewritten HTML, keeping it only when it holds no nonce
 * placeholders.
 */
#include "bundle/asset_store.hpp"

#include <sodium.h>

#include "bundle/asset_lookup.hpp"
#include "bundle/brotli.hpp"
#include "bundle/content_type.hpp"

namespace kavun::bundle {
namespace {

// "\"" + Base64url(SHA-256(bytes)) + "\"". The embedded bytes decide the plain ones, so their
// hash tells every version of the file apart.
std::string entity_tag_of(std::span<const unsigned char> bytes) {
  // The tag is taken over the compressed bytes, not the decompressed ones.
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, bytes.data(), bytes.size());
  char encoded[sodium_base64_ENCODED_LEN(sizeof digest, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
  sodium_bin2base64(encoded, sizeof encoded, digest, sizeof digest,
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  // Unpadded URL-safe Base64 contains no quote characters, so the result is a valid quoted tag.
  return "\"" + std::string(encoded) + "\"";
}

bool has_nonce_placeholder(std::string_view html) {
  return html.find(kScriptNoncePlaceholder) != std::string_view::npos ||
         html.find(kStyleNoncePlaceholder) != std::string_view::npos;
}

}  // namespace

AssetStore::AssetStore(const EmbeddedBundle& bundle, config::CspPolicy policy,
                       NonceSource make_nonce)
    : bundle_(bundle), policy_(std::move(policy)), make_nonce_(std::move(make_nonce)) {}

AssetStore::Slot* AssetStore::slot_for(std::string_view key) {
  // Callers hold mutex_; the slot is created even for a missing key, so later calls for it stop at
  // the checked flag without searching again.
  auto [it, inserted] = slots_.try_emplace(std::string(key));
  Slot& slot = it->second;
  if (slot.checked) return slot.file ? &slot : nullptr;
  // Set before any lookup, so a missing or corrupt entry is remembered as null and never
  // decompressed again.
  slot.checked = true;
  const BundleEntry* entry = find_entry(bundle_, key);
  if (entry == nullptr) return nullptr;
  // Decompressed once to check it and to read its signature; kept only for pages, which are
  // small and always sent plain.
  auto bytes = brotli_decompress(entry->content);
  if (!bytes) return nullptr;
  slot.file =
      StoredFile{entry->content, content_type_for(key, *bytes), entity_tag_of(entry->content)};
  if (is_page(key)) slot.plain = std::make_shared<const std::string>(std::move(*bytes));
  return &slot;
}

SharedBytes AssetStore::plain_of(Slot& slot) {
  // A failed decompression is not stored, so the next call tries again.
  if (!slot.plain) {
    auto bytes = brotli_decompress(slot.file->compressed);
    if (!bytes) return nullptr;
    slot.plain = std::make_shared<const std::string>(std::move(*bytes));
  }
  return slot.plain;
}

std::optional<StoredFile> AssetStore::file(std::string_view key) {
  const std::lock_guard lock(mutex_);
  // The slot pointer stays valid after the lock is released because unordered_map never moves its
  // elements, but it is only used while the lock is held.
  Slot* slot = slot_for(key);
  if (slot == nullptr) return std::nullopt;
  return slot->file;
}

SharedBytes AssetStore::plain(std::string_view key) {
  const std::lock_guard lock(mutex_);
  Slot* slot = slot_for(key);
  return slot == nullptr ? nullptr : plain_of(*slot);
}

std::optional<ServedPage> AssetStore::page(std::string_view key) {
  const std::lock_guard lock(mutex_);
  Slot* slot = slot_for(key);
  if (slot == nullptr) return std::nullopt;
  if (slot->fixed_page) return slot->fixed_page;
  const SharedBytes html = plain_of(*slot);
  if (!html) return std::nullopt;
  auto prepared =
      apply_page_policy(policy_, *html, page_script_hashes(bundle_, key), {}, make_nonce_);
  ServedPage page{std::make_shared<const std::string>(std::move(prepared.html)),
                  std::move(prepared.policy)};
  // Pages with a placeholder are rebuilt on every call so each reply carries fresh nonces; only
  // the others are cached.
  if (!has_nonce_placeholder(*html)) slot->fixed_page = page;
  return page;
}

}  // namespace kavun::bundle
