#pragma once
// Finishing what an install left when it ended half-way (a crash, a power cut): run when the
// program starts. An install works in a folder beside the bundle (kStagingPrefix + random);
// the swap itself is one atomic exchange, so the bundle's path always holds a whole program,
// and what is left is that folder, holding either the new bundle (before the exchange) or the
// old one (after). File systems without the exchange swap with two renames, the old bundle
// waiting in the folder as "previous": if the bundle's path is empty, it goes back.
#include <filesystem>
#include <string>
#include <vector>

#include "updates/platform.hpp"

namespace kavun::updates {

inline constexpr const char* kStagingPrefix = ".kavun-update-";
inline constexpr const char* kPreviousBundle = "previous";

// Recovers beside `bundle`: an empty bundle path gets its previous bundle back, and working
// folders of installs that are no longer running are removed (a running install's folder is
// locked and left alone). Answers what was done, one line per step, for the log.
std::vector<std::string> recover_interrupted_install(const std::filesystem::path& bundle);

// The same for the running program's bundle, when it runs from an install folder made for
// updates (never for a build tree or a shared folder).
void recover_interrupted_install_of_running_program(const Platform& platform);

}  // namespace kavun::updates
