#pragma once
// The running program as the updater sees it: its path and its command-line arguments, as the
// operating system's layer reports them.
#include "platform/system.hpp"

namespace kavun::updates {

using platform::running_arguments;
using platform::running_executable;

}  // namespace kavun::updates
