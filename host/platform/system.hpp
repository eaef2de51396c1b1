#pragma once
// What the modules below the window shell (updates, keep-awake) ask of the operating system.
// Each operating system's folder implements it: platform/linux/system/ here, and a macOS
// backend's platform/macos/system/. CMake builds only the folder of the system it targets, so
// the modules themselves carry no operating-system conditions.
#include <spawn.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace kavun::platform {

enum class OsFamily { Linux, MacOS };

// The operating system this build runs on; modules pick their row of a per-system table by it.
OsFamily os_family();

// The running program's path, with links resolved.
Result<std::filesystem::path> running_executable();
// The arguments the program was started with, without the program name.
Result<std::vector<std::string>> running_arguments();

// A pipe whose two ends are closed in child programs; false when it cannot be made.
bool open_cloexec_pipe(int ends[2]);
// Asks a spawn to close every descriptor above the standard three in the child, where the
// system can; elsewhere the descriptors are already marked close-on-exec.
void close_inherited_descriptors(posix_spawn_file_actions_t& actions);

// Swaps two paths in one step: 0, or the errno value (ENOTSUP and the like when the file
// system or the system cannot).
int exchange_paths(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace kavun::platform
