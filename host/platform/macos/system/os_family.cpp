/*
 * Reports macOS as the system this build runs on.
 */
#include "platform/system.hpp"

namespace kavun::platform {

OsFamily os_family() { return OsFamily::MacOS; }

}  // namespace kavun::platform
