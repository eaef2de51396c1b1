/*
 * Reports the operating system family for the Linux build.
 */
#include "platform/system.hpp"

namespace kavun::platform {

OsFamily os_family() { return OsFamily::Linux; }

}  // namespace kavun::platform
