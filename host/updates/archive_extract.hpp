#pragma once
// Unpacking of update packages (gzip-compressed tar) into a folder, refusing every entry that
// could land outside it: absolute paths, ".." components, links whose target leaves the folder,
// and entries that are neither files, folders nor links.
#include <filesystem>

#include "common/result.hpp"

namespace kavun::updates {

Status<> extract_tar_gz(const std::filesystem::path& archive,
                        const std::filesystem::path& destination);

}  // namespace kavun::updates
