/*
 * Writes a byte string to disk in binary mode, creating any missing parent folders first.
 */
#include "support/write_file.hpp"

#include <fstream>

namespace kavun::services::testing {

void write_file(const std::filesystem::path& file, const std::string& bytes) {
  // The folders must exist first, because opening an ofstream does not create them.
  std::filesystem::create_directories(file.parent_path());
  // Binary mode writes the bytes unchanged, and any existing file is truncated.
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

}  // namespace kavun::services::testing
