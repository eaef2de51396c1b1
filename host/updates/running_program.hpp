#pragma once
// The running program as the updater sees it: its path and its command-line arguments.
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace kavun::updates {

Result<std::filesystem::path> running_executable();
// The arguments the program was started with, without the program name.
Result<std::vector<std::string>> running_arguments();

}  // namespace kavun::updates
