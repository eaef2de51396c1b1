#include "storage/database.hpp"

#include <charconv>

#include "storage/migrations.hpp"
#include "storage/postgres_database.hpp"
#include "storage/sqlite_database.hpp"

namespace kavun::services::storage {

Result<std::unique_ptr<Database>> open_database(const std::string& location,
                                                std::size_t connections) {
  const bool postgres =
      location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
  std::string path = location;
  // "sqlite:data.db" opens "data.db"; a location without the prefix is used as the path unchanged.
  if (!postgres && path.rfind("sqlite:", 0) == 0) path = path.substr(7);
  auto opened = postgres ? open_postgres(location, connections) : open_sqlite(path, connections);
  if (!opened) return fail(opened.error());
  if (auto migrated = migrate(**opened); !migrated) return fail(migrated.error());
  return opened;
}

std::int64_t as_integer(const SqlValue& value) {
  if (!value) return 0;
  std::int64_t number = 0;
  // A null value gives 0. Text from_chars cannot read also leaves 0, and reading stops at the
  // first non-digit.
  std::from_chars(value->data(), value->data() + value->size(), number);
  return number;
}

}  // namespace kavun::services::storage
