#include "server/bundle_handler.hpp"

#include "bundle/asset_lookup.hpp"

namespace kavun::server {

RequestHandler make_bundle_handler(const bundle::EmbeddedBundle& bundle,
                                   const config::CspPolicy& policy,
                                   bundle::NonceSource make_nonce) {
  return [&bundle, &policy, make_nonce = std::move(make_nonce)](
             const HttpRequest& request) -> std::optional<HttpResponse> {
    auto asset = bundle::lookup_asset(bundle, policy, request.path(), make_nonce);
    if (!asset) return std::nullopt;
    HttpResponse response{200, {{"Content-Type", asset->content_type}}, std::move(asset->bytes)};
    if (asset->policy) response.headers.emplace_back("Content-Security-Policy", *asset->policy);
    response.headers.emplace_back("Cache-Control", "no-cache");
    return response;
  };
}

}  // namespace kavun::server
