/*
 * Turns a sign-in outcome into a bridge event and a script that points the main window at the
 * frontend's "/desktop-auth" route, with the tokens or the error as fragment parameters. The event
 * is emitted before the navigation script runs.
 */
#include "auth/auth_delivery.hpp"

#include "auth/text.hpp"
#include "common/logging.hpp"
#include "common/percent_encoding.hpp"

namespace kavun::auth {
namespace {

std::string desktop_auth_address(const std::string& base) {
  // Returns an unclosed single-quoted string. Callers append the fragment and close the quote. The
  // base is script-escaped, and the appended values are percent-encoded as components, so "&" or
  // "'" inside them stays part of the value.
  return "window.location.href = '" + script_string_escape(base) + "/desktop-auth#";
}

}  // namespace

nlohmann::ordered_json auth_result_json(const AuthResult& result) {
  return {{"id_token", result.id_token},
          {"access_token", result.access_token},
          {"email", result.email}};
}

std::string success_script(const std::string& base, const AuthResult& result) {
  return desktop_auth_address(base) + "id_token=" + percent_encode_component(result.id_token) +
         "&access_token=" + percent_encode_component(result.access_token) +
         "&email=" + percent_encode_component(result.email) + "';";
}

std::string failure_script(const std::string& base, const std::string& error) {
  return desktop_auth_address(base) + "error=" + percent_encode_component(error) + "'; ";
}

void deliver_outcome(const Result<AuthResult>& outcome, bridge::HostServices& host,
                     const std::string& frontend_base) {
  const auto log = logging::module("google_auth");
  // Only the email is logged.
  if (outcome) {
    log->info("OAuth success for: {}", outcome->email);
    host.emit_event("google-auth-result", auth_result_json(*outcome));
    host.eval_in_main_window(success_script(frontend_base, *outcome));
    log->info("Navigating WKWebView to /desktop-auth (base={}) for: {}", frontend_base,
              outcome->email);
  } else {
    log->error("OAuth error: {}", outcome.error());
    host.emit_event("google-auth-error", outcome.error());
    host.eval_in_main_window(failure_script(frontend_base, outcome.error()));
  }
}

}  // namespace kavun::auth
