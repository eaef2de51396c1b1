#pragma once
// The schema's history: numbered steps applied in order, each once, and recorded in the
// table schema_migrations. The same statements serve both backends.
#include <string>
#include <vector>

#include "storage/database.hpp"

namespace kavun::services::storage {

struct Migration {
  int version;
  std::vector<std::string> statements;
};

const std::vector<Migration>& migrations();

// Applies every step newer than the recorded version, each in its own transaction.
Status<> migrate(Database& database);

}  // namespace kavun::services::storage
