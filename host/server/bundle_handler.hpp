#pragma once
#include "bundle/bundle_types.hpp"
#include "bundle/page_policy.hpp"
#include "config/app_config.hpp"
#include "server/ui_server.hpp"

namespace kavun::server {

// Serves the embedded bundle. HTML pages: 200 with their type, their computed policy and
// "no-cache". Every other file: its stored Brotli bytes unchanged to clients that accept "br"
// and its plain bytes (decompressed once) to the others, with a strong entity tag that an
// If-None-Match answers with 304; files whose names carry their content hash may be kept for
// a year, the others are revalidated. A path that resolves to nothing is dropped.
RequestHandler make_bundle_handler(const bundle::EmbeddedBundle& bundle,
                                   const config::CspPolicy& policy,
                                   bundle::NonceSource make_nonce = bundle::random_nonce);

}  // namespace kavun::server
