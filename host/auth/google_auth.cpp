/*
 * Starts a native Google sign-in in two halves. open_google_auth runs while the command is being
 * handled: it binds the loopback listener, makes the PKCE pair, the state and the credentials,
 * opens the consent page and packs everything into a SignInTask. That task is spawned detached on
 * a strand of the runtime. There, run_sign_in drives sign_in, which turns the released socket back
 * into an acceptor, waits for the redirect and exchanges the code for tokens. run_sign_in ends by
 * handing its one outcome to deliver_outcome.
 */
#include "auth/google_auth.hpp"

#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>

#include "auth/auth_delivery.hpp"
#include "auth/consent_url.hpp"
#include "auth/google_endpoints.hpp"
#include "auth/loopback_listener.hpp"
#include "auth/pkce.hpp"
#include "auth/text.hpp"
#include "auth/token_exchange.hpp"
#include "common/logging.hpp"

namespace kavun::auth {
namespace {

// Everything one sign-in task needs once the command has returned.
struct SignInTask {
  // The raw listening descriptor released from LoopbackListener. sign_in gives it to an acceptor,
  // or closes it itself when that assignment fails.
  int listener_fd;
  TokenRequest token_request;  // the code is filled in when the browser comes back
  std::string state;           // the redirect must carry it
  TokenEndpoints endpoints;
  std::string frontend_base;
  std::chrono::steady_clock::duration callback_limit;
  bridge::HostServices* host;  // outlives every task
};

// Takes the task by reference, so the code it receives is written into run_sign_in's own copy of
// token_request before the exchange uses it.
asio::awaitable<Result<AuthResult>> sign_in(SignInTask& task) {
  asio::ip::tcp::acceptor listener(co_await asio::this_coro::executor);
  std::error_code error;
  // On failure the acceptor has not taken the descriptor, so it is closed by hand before the error
  // is returned.
  listener.assign(asio::ip::tcp::v4(), task.listener_fd, error);
  if (error) {
    ::close(task.listener_fd);
    co_return fail("from_std failed: " + error.message());
  }
  // The acceptor is moved in, and wait_for_callback closes it once its single connection is
  // accepted. The redirect must carry task.state, or this fails with kStateMismatch.
  auto code = co_await wait_for_callback(std::move(listener), task.callback_limit, task.state);
  if (!code) co_return fail(code.error());
  task.token_request.code = std::move(*code);
  co_return co_await exchange_code_for_tokens(task.token_request, task.endpoints);
}

// Takes the task by value, so its copy lives in this coroutine's frame after open_google_auth has
// returned, until the outcome is delivered.
asio::awaitable<void> run_sign_in(SignInTask task) {
  Result<AuthResult> outcome = fail("not finished");
  try {
    outcome = co_await sign_in(task);
  } catch (const std::exception& exception) {
    // Keep the promise of exactly one outcome even if the runtime itself fails.
    outcome = fail(std::string("Sign-in failed: ") + exception.what());
  }
  // Reached both after the normal path and after a caught std::exception, so each of those ends
  // delivers exactly once.
  deliver_outcome(outcome, *task.host, task.frontend_base);
}

}  // namespace

// Every step that can fail quickly runs before the browser opens, so a configuration or socket
// error comes back as the command's own failure rather than as a later event.
Result<std::string> open_google_auth(bridge::HostServices& host, asio::io_context& runtime,
                                     const Environment& environment, const SignInOptions& options) {
  auto listener = LoopbackListener::create();
  if (!listener) return fail(listener.error());
  const std::string port = std::to_string(listener->port());
  const std::string redirect_uri = "http://127.0.0.1:" + port;

  auto pkce = generate_pkce_pair();
  if (!pkce) return fail(pkce.error());
  auto state = generate_sign_in_state();
  if (!state) return fail(state.error());
  auto credentials = get_google_credentials(environment, options.built_in);
  if (!credentials) return fail(credentials.error());

  const GoogleEndpoints endpoints = resolve_google_endpoints(environment);
  const std::string consent_url = build_consent_url(endpoints.authorization, credentials->client_id,
                                                    redirect_uri, pkce->challenge, *state);
  const std::string frontend_base = get_frontend_base(environment);
  const auto log = logging::module("google_auth");
  log->info("Opening Google OAuth URL (port={})", port);
  // Only the first 12 characters of the client identifier are logged, and the secret is not logged
  // here.
  log->info("[Auth] frontend_base={}  client_id={}...", frontend_base,
            first_characters(credentials->client_id, 12));

  // If the browser cannot be opened, the listener still owns its socket and closes it when this
  // function returns.
  if (auto opened = host.open_in_browser(consent_url); !opened) {
    return fail("Failed to open browser: " + opened.error());
  }
  // release() takes the descriptor out of the listener, so the listener's destructor at return
  // leaves it open for the task.
  SignInTask task{
      .listener_fd = listener->release(),
      .token_request = {.code = {},
                        .verifier = std::move(pkce->verifier),
                        .redirect_uri = redirect_uri,
                        .client_id = std::move(credentials->client_id),
                        .client_secret = std::move(credentials->client_secret)},
      .state = std::move(*state),
      .endpoints = {endpoints.token, endpoints.userinfo},
      .frontend_base = frontend_base,
      .callback_limit = options.callback_limit,
      .host = &host,
  };
  // The task runs detached on a strand of its own, and this returns at once with the port. The
  // result reaches the page later through host.
  asio::co_spawn(asio::make_strand(runtime), run_sign_in(std::move(task)), asio::detached);
  return "Browser opened, listening on port " + port;
}

}  // namespace kavun::auth
