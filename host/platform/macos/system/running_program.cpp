/*
 * Finds the running program's resolved path and its arguments on macOS through the loader's and C
 * runtime's own records instead of argv from main.
 */
#include <crt_externs.h>
#include <mach-o/dyld.h>

#include "platform/system.hpp"

namespace kavun::platform {

Result<std::filesystem::path> running_executable() {
  uint32_t size = 0;
  // A first call with a zero size only stores the buffer length needed, null included.
  _NSGetExecutablePath(nullptr, &size);
  std::string path(size, '\0');
  if (_NSGetExecutablePath(path.data(), &size) != 0) return fail("cannot find the running program");
  std::error_code error;
  auto resolved = std::filesystem::canonical(path.c_str(), error);
  if (error) return fail("cannot find the running program: " + error.message());
  return resolved;
}

Result<std::vector<std::string>> running_arguments() {
  const int count = *_NSGetArgc();
  char** values = *_NSGetArgv();
  std::vector<std::string> arguments;
  // Index 0 is the program name, so arguments start at 1.
  for (int i = 1; i < count; ++i) arguments.emplace_back(values[i]);
  return arguments;
}

}  // namespace kavun::platform
