#pragma once
#include "bundle/bundle_types.hpp"
#include "bundle/page_policy.hpp"
#include "config/app_config.hpp"
#include "server/ui_server.hpp"

namespace kavun::server {

// Serves the embedded bundle: every answer is 200 with the file's type, "no-cache", and for
// HTML pages their computed policy. A path that resolves to nothing is dropped.
RequestHandler make_bundle_handler(const bundle::EmbeddedBundle& bundle,
                                   const config::CspPolicy& policy,
                                   bundle::NonceSource make_nonce = bundle::random_nonce);

}  // namespace kavun::server
