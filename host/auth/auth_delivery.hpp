#pragma once
// Handing a sign-in's outcome to the page: an event on the bridge, and navigation of the
// main window to the "/desktop-auth" route with the outcome in the address fragment.
#include <string>

#include <nlohmann/json.hpp>

#include "auth/token_exchange.hpp"
#include "bridge/host_services.hpp"

namespace kavun::auth {

// {id_token, access_token, email}, in that order.
nlohmann::ordered_json auth_result_json(const AuthResult& result);

// window.location.href = '<base>/desktop-auth#id_token=..&access_token=..&email=..';
std::string success_script(const std::string& base, const AuthResult& result);
// window.location.href = '<base>/desktop-auth#error=..'; (with a trailing blank)
std::string failure_script(const std::string& base, const std::string& error);

// Logs the outcome, emits "google-auth-result" or "google-auth-error" and navigates the main
// window. Tokens never reach the log.
void deliver_outcome(const Result<AuthResult>& outcome, bridge::HostServices& host,
                     const std::string& frontend_base);

}  // namespace kavun::auth
