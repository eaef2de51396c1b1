/*
 * Reports the running program's path and arguments from /proc/self: the target of the exe link,
 * and the NUL-separated cmdline with its first entry, the program name, dropped.
 */
#include "platform/system.hpp"

#include <fstream>
#include <iterator>

namespace kavun::platform {

Result<std::filesystem::path> running_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail("cannot find the running program: " + error.message());
  return path;
}

Result<std::vector<std::string>> running_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  if (!in) return fail("cannot read the program's arguments");
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\0', start);
    arguments.push_back(text.substr(start, end - start));
    // Text without a final NUL still yields its last argument; npos ends the loop after taking it.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());  // the program name
  return arguments;
}

}  // namespace kavun::platform
