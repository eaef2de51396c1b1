#pragma once
// The embedded backend: one SQLite file in WAL mode with foreign keys on. Readers run side
// by side; writers take the file's write lock at BEGIN IMMEDIATE, so two writers never
// deadlock upgrading a read lock.
#include <memory>
#include <string>

#include "storage/database.hpp"

namespace kavun::services::storage {

Result<std::unique_ptr<Database>> open_sqlite(const std::string& path, std::size_t connections);

}  // namespace kavun::services::storage
