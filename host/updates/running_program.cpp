/*
 * Reports the running process's executable path and its arguments, with two builds: on Apple
 * systems through the dyld and C runtime argument accessors, elsewhere through /proc/self. Both
 * versions of running_arguments drop the program name and return only the arguments that follow
 * it.
 */
#include "updates/running_program.hpp"

#include <fstream>
#include <iterator>

#if defined(__APPLE__)
#include <crt_externs.h>
#include <mach-o/dyld.h>
#endif

namespace kavun::updates {

#if defined(__APPLE__)

Result<std::filesystem::path> running_executable() {
  uint32_t size = 0;
  // The call with a null buffer only reports the size needed, terminator included, in size.
  _NSGetExecutablePath(nullptr, &size);
  std::string path(size, '\0');
  if (_NSGetExecutablePath(path.data(), &size) != 0) return fail("cannot find the running program");
  std::error_code error;
  // c_str() ends the text at its first nul, dropping the terminator counted into size; canonical
  // then resolves symlinks and ".." parts.
  auto resolved = std::filesystem::canonical(path.c_str(), error);
  if (error) return fail("cannot find the running program: " + error.message());
  return resolved;
}

Result<std::vector<std::string>> running_arguments() {
  const int count = *_NSGetArgc();
  char** values = *_NSGetArgv();
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.emplace_back(values[i]);
  return arguments;
}

#else

Result<std::filesystem::path> running_executable() {
  std::error_code error;
  // The /proc/self/exe link names the executable file with an absolute path.
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail("cannot find the running program: " + error.message());
  return path;
}

Result<std::vector<std::string>> running_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  if (!in) return fail("cannot read the program's arguments");
  // Reads the whole file, in which each argument is followed by a nul.
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::string> arguments;
  std::size_t start = 0;
  // For example, "prog\0-a\0x\0" gives "prog", "-a" and "x"; the final nul ends the loop because
  // start then equals the size. Empty arguments in the middle are kept.
  while (start < text.size()) {
    const auto end = text.find('\0', start);
    arguments.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());  // the program name
  return arguments;
}

#endif

}  // namespace kavun::updates
