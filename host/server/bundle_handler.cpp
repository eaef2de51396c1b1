/*
 * Serves the embedded bundle: one AssetStore, made when the handler is made and shared by every
 * call, answers each request once its path resolves to a bundle key. Page keys get their HTML with
 * the computed policy and are always revalidated. Other keys get Brotli or plain bytes with an
 * entity tag, and long caching only when the name carries a content hash. A key that resolves to
 * nothing, or any lookup that comes back empty, makes the handler return nothing, and the
 * connection then closes without an answer.
 */
#include "server/bundle_handler.hpp"

#include "bundle/asset_lookup.hpp"
#include "bundle/asset_store.hpp"
#include "bundle/hashed_name.hpp"
#include "server/content_coding.hpp"
#include "server/entity_tag.hpp"

namespace kavun::server {
namespace {

constexpr std::string_view kRevalidate = "no-cache";
// 31536000 seconds is 365 days; immutable tells the client not to revalidate within that time.
constexpr std::string_view kKeepForAYear = "public, max-age=31536000, immutable";

std::optional<HttpResponse> page_response(bundle::AssetStore& store, const std::string& key) {
  auto page = store.page(key);
  auto file = store.file(key);
  if (!page || !file) return std::nullopt;
  HttpResponse response{200,
                        {{"Content-Type", file->content_type},
                         {"Content-Security-Policy", std::move(page->policy)},
                         {"Cache-Control", std::string(kRevalidate)}},
                        {}};
  // The view is taken before the move; moving the pointer leaves the HTML where it is, so the view
  // stays valid.
  const std::string_view bytes = *page->html;
  response.shared = SharedBody{std::move(page->html), bytes};
  return response;
}

std::optional<HttpResponse> file_response(bundle::AssetStore& store, const std::string& key,
                                          const HttpRequest& request) {
  auto file = store.file(key);
  if (!file) return std::nullopt;
  const bool brotli = accepts_brotli(request.header("Accept-Encoding"));
  // The two encodings are different representations and so carry different tags.
  const std::string tag =
      brotli ? file->entity_tag.substr(0, file->entity_tag.size() - 1) + "-br\"" : file->entity_tag;
  HttpResponse response{
      200,
      {{"Content-Type", file->content_type},
       {"Cache-Control", std::string(bundle::has_content_hash(key) ? kKeepForAYear : kRevalidate)},
       {"ETag", tag},
       {"Vary", "Accept-Encoding"}},
      {}};
  // The check comes before any body is chosen, so a 304 carries the same headers but no bytes.
  if (const auto condition = request.header("If-None-Match");
      condition && none_match_hits(*condition, tag)) {
    response.status = 304;
    return response;
  }
  if (brotli) {
    response.headers.emplace_back("Content-Encoding", "br");
    const auto& stored = file->compressed;
    // The owner is left empty, so these bytes are taken to live as long as the program.
    response.shared =
        SharedBody{nullptr, {reinterpret_cast<const char*>(stored.data()), stored.size()}};
    return response;
  }
  auto plain = store.plain(key);
  if (!plain) return std::nullopt;
  const std::string_view bytes = *plain;
  response.shared = SharedBody{std::move(plain), bytes};
  return response;
}

}  // namespace

RequestHandler make_bundle_handler(const bundle::EmbeddedBundle& bundle,
                                   const config::CspPolicy& policy,
                                   bundle::NonceSource make_nonce) {
  auto store = std::make_shared<bundle::AssetStore>(bundle, policy, std::move(make_nonce));
  return [store](const HttpRequest& request) -> std::optional<HttpResponse> {
    const auto key = bundle::resolve_key(store->bundle(), request.path());
    if (!key) return std::nullopt;
    if (bundle::is_page(*key)) return page_response(*store, *key);
    return file_response(*store, *key, request);
  };
}

}  // namespace kavun::server
