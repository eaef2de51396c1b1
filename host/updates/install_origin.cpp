/*
 * Decides whether the running program came from dpkg by searching dpkg's file lists for its path.
 * A program that no list names, or whose path is unknown, counts as self-updating. Paths are
 * compared after resolving links, or lexically normalized when resolution fails.
 */
#include "updates/install_origin.hpp"

#include <fstream>
#include <string>
#include <system_error>

#include "platform/system.hpp"

namespace kavun::updates {
namespace fs = std::filesystem;
namespace {

fs::path resolved(const fs::path& path) {
  std::error_code error;
  auto canonical = fs::weakly_canonical(path, error);
  return error ? path.lexically_normal() : canonical;
}

// Whether one installed path of a file list is `program` (already resolved). Only lines with
// the same file name are resolved, so a whole list costs one comparison a line.
bool names_program(const std::string& line, const fs::path& program) {
  // An exact text match needs no disk access. A line such as /opt/kavun/../kavun/bin/kavun matches
  // only after it is resolved.
  if (line == program.native()) return true;
  const fs::path listed(line);
  return listed.filename() == program.filename() && resolved(listed) == program;
}

bool list_names(const fs::path& list, const fs::path& program) {
  std::ifstream in(list);
  std::string line;
  while (std::getline(in, line)) {
    if (names_program(line, program)) return true;
  }
  return false;
}

}  // namespace

bool listed_by_dpkg(const fs::path& program, const fs::path& info_dir) {
  const auto wanted = resolved(program);
  std::error_code error;
  fs::directory_iterator lists(info_dir, error);
  if (error) return false;  // no dpkg on this system
  for (const auto& entry : lists) {
    // Only .list files are read. One that cannot be opened yields no lines and so no match.
    if (entry.path().extension() == ".list" && list_names(entry.path(), wanted)) return true;
  }
  return false;
}

InstallOrigin install_origin_of(const fs::path& program, const fs::path& dpkg_info_dir) {
  return listed_by_dpkg(program, dpkg_info_dir) ? InstallOrigin::PackageManager
                                                : InstallOrigin::SelfUpdating;
}

InstallOrigin running_install_origin() {
  const auto program = platform::running_executable();
  return program ? install_origin_of(*program) : InstallOrigin::SelfUpdating;
}

bridge::Json with_install_origin(bridge::Json answer,
                                 const std::function<InstallOrigin()>& origin) {
  // The origin callback runs only for an answer that offers an update. Any other answer is
  // returned unchanged.
  if (answer.is_object() && answer.contains("available") && answer["available"] == true) {
    answer["packageManaged"] = origin() == InstallOrigin::PackageManager;
  }
  return answer;
}

}  // namespace kavun::updates
