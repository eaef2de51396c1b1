/*
 * Resolves the OAuth client and the front-end origin from the environment. When a variable is not
 * set, it falls back to the values in the build settings or to a fixed local address.
 */
#include "auth/google_credentials.hpp"

#include "build_settings.hpp"

namespace kavun::auth {

GoogleCredentials built_in_credentials() {
  return {build_settings::kGoogleClientId, build_settings::kGoogleClientSecret};
}

Result<GoogleCredentials> get_google_credentials(const Environment& environment,
                                                 const GoogleCredentials& built_in) {
  // A variable that is set wins even when its value is empty, and an empty value then fails the
  // check below; only an unset variable falls back to built_in.
  GoogleCredentials credentials{
      environment("GOOGLE_OAUTH_CLIENT_ID").value_or(built_in.client_id),
      environment("GOOGLE_CLIENT_SECRET").value_or(built_in.client_secret),
  };
  if (credentials.client_id.empty()) {
    return fail("Google OAuth not configured: set GOOGLE_OAUTH_CLIENT_ID");
  }
  if (credentials.client_secret.empty()) {
    return fail("Google OAuth not configured: set GOOGLE_CLIENT_SECRET");
  }
  return credentials;
}

std::string get_frontend_base(const Environment& environment) {
  return environment("DESKTOP_FRONTEND_URL").value_or("http://localhost:3001");
}

}  // namespace kavun::auth
