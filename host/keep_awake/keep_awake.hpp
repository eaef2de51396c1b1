#pragma once

namespace kavun::keep_awake {

// Starts the platform's keep-awake tool for the lifetime of this process. Never fails:
// every problem is ignored, and the process keeps no handle on the tool.
void start() noexcept;

}  // namespace kavun::keep_awake
