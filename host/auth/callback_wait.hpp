#pragma once
// Waiting for the browser's redirect on the loopback listener.
#include <chrono>
#include <string>

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include "common/result.hpp"

namespace kavun::auth {

// How long the browser has to come back before the sign-in gives up.
inline constexpr std::chrono::seconds kCallbackLimit{120};

// The page the browser shows after a code arrived (384 bytes of UTF-8).
extern const std::string kSignedInPage;

// The full HTTP/1.1 answer carrying kSignedInPage.
std::string signed_in_answer();

// The failure of a redirect whose `state` is missing or not this sign-in's (another local
// program connected first and tried to end the sign-in with a code of its own).
inline constexpr const char* kStateMismatch =
    "Sign-in callback refused: its state does not match this sign-in";

// Accepts one connection within `limit`, reads its request head (up to the blank line that ends
// it, at most 8192 bytes, however many pieces it comes in) and answers the
// authorization code it carries, after sending the signed-in page, when its `state` parameter
// is `state`. The listener is closed as soon as that connection is accepted: it takes exactly
// one in its life. Failures: the time-out text, "Accept error: ...", the read's own error text,
// kStateMismatch (a code or error without this sign-in's state; nothing is answered),
// "Google OAuth denied: <error>" or "No code in callback. Path: <first line>". The limit also
// covers the read, so a browser that connects and never sends cannot keep the sign-in waiting.
asio::awaitable<Result<std::string>> wait_for_callback(asio::ip::tcp::acceptor listener,
                                                       std::chrono::steady_clock::duration limit,
                                                       std::string state);

}  // namespace kavun::auth
