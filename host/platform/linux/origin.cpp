/*
 * Reduces a URL to its origin by parsing it with GLib's GUri and joining its scheme, host and any
 * explicit port.
 */
#include "platform/linux/origin.hpp"

#include <glib.h>

namespace kavun::platform::linux_shell {

std::string origin_of(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return "";
  std::string origin;
  if (const char* host = g_uri_get_host(uri); host != nullptr && host[0] != '\0') {
    origin = std::string(g_uri_get_scheme(uri)) + "://" + host;
    // g_uri_get_port gives -1 when the URL names no port, so only a port written in the URL is
    // appended.
    if (const int port = g_uri_get_port(uri); port > 0) origin += ":" + std::to_string(port);
  }
  g_uri_unref(uri);
  return origin;
}

}  // namespace kavun::platform::linux_shell
