#pragma once
// Keeps the computer from sleeping while the host runs, through the platform's keep-awake
// tool (see keep_awake_command.hpp). The tool watches the host's process id and ends by
// itself when the host ends.

namespace kavun::keep_awake {

// Starts the platform's keep-awake tool for the lifetime of this process. Never fails:
// every problem is ignored, and the process keeps no handle on the tool.
void start() noexcept;

}  // namespace kavun::keep_awake
