#pragma once
#include <string>

#include "bridge/command.hpp"

namespace kavun::media {

// "local_media_base": answers {"base": "http://127.0.0.1:<port>/<secret>/"}, the address the
// page's media elements use for local files; an error when the route could not start
// (`base` empty).
bridge::Command local_media_base_command(std::string base);

}  // namespace kavun::media
