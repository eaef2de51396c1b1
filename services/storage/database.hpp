#pragma once
// Storage behind one interface with two backends: an embedded SQLite file and a PostgreSQL
// server. Callers write one SQL text for both (numbered parameters $1, $2, …) and run all
// the statements of one request inside one transaction.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.hpp"

namespace kavun::services::storage {

enum class Dialect { sqlite, postgres };
enum class Access { read, write };

using SqlParam = std::variant<std::nullptr_t, std::string, std::int64_t>;
using SqlValue = std::optional<std::string>;  // every column arrives as text, or NULL
using SqlRow = std::vector<SqlValue>;
using SqlRows = std::vector<SqlRow>;

struct SqlError {
  std::string text;
  bool retryable = false;  // lock conflict or serialization failure: the whole transaction
                           // may run again
};

// One open transaction on one connection.
class SqlSession {
 public:
  virtual ~SqlSession() = default;
  virtual Result<SqlRows, SqlError> query(std::string_view sql,
                                          const std::vector<SqlParam>& params = {}) = 0;
  virtual Dialect dialect() const = 0;
};

// What a unit of work tells the database: commit its changes or roll them back.
enum class Outcome { commit, rollback };
using Work = std::function<Result<Outcome, SqlError>(SqlSession&)>;

class Database {
 public:
  virtual ~Database() = default;
  // Runs work in one transaction on a pooled connection. Work that fails with a retryable
  // error runs again (a few times), so it must only write its results when it succeeds.
  virtual Status<> transact(Access access, const Work& work) = 0;
  virtual Dialect dialect() const = 0;
};

// Opens the database named by a setting: a postgresql:// or postgres:// URL, else a SQLite
// file path (an optional "sqlite:" prefix is dropped). Applies pending migrations.
Result<std::unique_ptr<Database>> open_database(const std::string& location,
                                                std::size_t connections);

// Reads a column as a whole number (0 when NULL).
std::int64_t as_integer(const SqlValue& value);

}  // namespace kavun::services::storage
