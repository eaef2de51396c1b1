#pragma once
// The server backend: PostgreSQL through libpq, for when one machine is outgrown. Each
// pooled connection prepares every statement once and reuses it.
#include <memory>
#include <string>

#include "storage/database.hpp"

namespace kavun::services::storage {

Result<std::unique_ptr<Database>> open_postgres(const std::string& url, std::size_t connections);

}  // namespace kavun::services::storage
