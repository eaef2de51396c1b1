#pragma once
// Copies one file into a folder under the first name nobody holds yet, safely against other
// copies racing for the same names.
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/result.hpp"

namespace kavun::files {

// Copies the regular file at `source` into `folder` as `name`, or as the first free numbered
// variant of it (song_1.mp3, song_2.mp3, ...). The contents go to a hidden temporary file
// first and are then linked in under a name that must not exist yet, so a name is never
// taken twice and a failed copy leaves nothing under the chosen name. A source of more than
// `max_bytes` is refused ("File too large"), as is one that is not a plain file. Answers the
// new path; failures answer the operating system's error text.
Result<std::filesystem::path> copy_under_free_name(const std::string& source,
                                                   const std::filesystem::path& folder,
                                                   const std::string& name, uint64_t max_bytes);

}  // namespace kavun::files
