#pragma once
// Test files on disk: media to serve, seed lists for the service to read.
#include <filesystem>
#include <string>

namespace kavun::services::testing {

// Writes bytes to a file, creating its folders.
void write_file(const std::filesystem::path& file, const std::string& bytes);

}  // namespace kavun::services::testing
