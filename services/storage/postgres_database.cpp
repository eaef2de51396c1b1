/*
 * Implements the Database interface over libpq. A PostgresDatabase holds a pool of
 * PostgresConnection objects, each owning one PGconn and a cache from SQL text to
 * prepared-statement name. transact borrows a connection, issues BEGIN or BEGIN READ ONLY, hands
 * the work a PostgresSession that forwards every query to that same connection, then commits or
 * rolls back; run_with_retries repeats the whole attempt on retryable errors. Connections left in
 * doubt are marked broken on their lease, and parameters and results both travel as text.
 */
#include "storage/postgres_database.hpp"

#include <cstring>
#include <unordered_map>

#include <libpq-fe.h>

#include "storage/connection_pool.hpp"
#include "storage/transaction_runner.hpp"

namespace kavun::services::storage {
namespace {

using ResultHandle = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Serialization failures and deadlocks end a transaction that may simply run again.
bool is_retryable(const PGresult* result) {
  // With no result, or no SQLSTATE field in it, the error counts as not retryable, so
  // run_with_retries ends the request at once.
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  return state != nullptr && (std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0);
}

// Drops the trailing newlines and spaces that libpq messages end with, so "ERROR: x\n" becomes
// "ERROR: x"; a null text gives an empty message.
std::string trimmed_message(const char* text) {
  std::string message = text ? text : "";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return message;
}

class PostgresConnection {
 public:
  // The object takes ownership of the handle before the status check, so when connecting fails the
  // returned error destroys it and the destructor still calls PQfinish.
  static Result<std::unique_ptr<PostgresConnection>> open(const std::string& url) {
    std::unique_ptr<PostgresConnection> connection(
        new PostgresConnection(PQconnectdb(url.c_str())));
    if (PQstatus(connection->handle_) != CONNECTION_OK) {
      return fail("cannot connect to PostgreSQL: " +
                  trimmed_message(PQerrorMessage(connection->handle_)));
    }
    return connection;
  }

  ~PostgresConnection() { PQfinish(handle_); }
  PostgresConnection(const PostgresConnection&) = delete;
  PostgresConnection& operator=(const PostgresConnection&) = delete;

  // Used after a failed statement to tell a SQL error, after which the connection still works,
  // from a lost server.
  bool healthy() const { return PQstatus(handle_) == CONNECTION_OK; }

  // Prepares each distinct SQL text once per connection, then executes it. texts is sized up front
  // and never resized, so the c_str pointers into it stay valid until PQexecPrepared returns; a
  // null parameter leaves nullptr, which libpq sends as SQL NULL. Example: {"abc", 42, nullptr}
  // becomes {"abc", "42", NULL}.
  Result<SqlRows, SqlError> query(std::string_view sql, const std::vector<SqlParam>& params) {
    auto name = prepare(sql, params.size());
    if (!name) return fail(name.error());
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (const auto* text = std::get_if<std::string>(&params[i])) {
        values[i] = text->c_str();
      } else if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
        texts[i] = std::to_string(*number);
        values[i] = texts[i].c_str();
      }
    }
    // Null lengths and formats mark every parameter as text, and the final 0 asks for text
    // results, matching SqlValue's all-text columns.
    ResultHandle result(PQexecPrepared(handle_, name->c_str(), static_cast<int>(values.size()),
                                       values.data(), nullptr, nullptr, 0),
                        &PQclear);
    return rows_of(result.get());
  }

  // Runs parameterless control statements such as BEGIN, COMMIT and ROLLBACK without preparing
  // them; any rows are discarded.
  Result<Done, SqlError> execute(const char* sql) {
    ResultHandle result(PQexec(handle_, sql), &PQclear);
    auto rows = rows_of(result.get());
    if (!rows) return fail(rows.error());
    return Done{};
  }

 private:
  explicit PostgresConnection(PGconn* handle) : handle_(handle) {}

  // Accepts both row-returning and command statuses; anything else becomes an SqlError carrying
  // the result's message, or the connection's when there is no result at all.
  Result<SqlRows, SqlError> rows_of(PGresult* result) const {
    const auto status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
      return fail(
          SqlError{trimmed_message(result ? PQresultErrorMessage(result) : PQerrorMessage(handle_)),
                   is_retryable(result)});
    }
    SqlRows rows;
    const int count = PQntuples(result);
    const int columns = PQnfields(result);
    rows.reserve(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) {
      SqlRow row;
      row.reserve(static_cast<std::size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        // PQgetvalue gives an empty string for NULL as well, so the NULL check must come first to
        // keep NULL and "" apart.
        if (PQgetisnull(result, r, c)) {
          row.emplace_back(std::nullopt);
        } else {
          row.emplace_back(std::string(PQgetvalue(result, r, c),
                                       static_cast<std::size_t>(PQgetlength(result, r, c))));
        }
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  // Names statements s1, s2, … in order of first use, from the cache size; the third distinct SQL
  // text gets "s3". A failed prepare is not cached, so the same name is tried again on the next
  // call.
  Result<std::string, SqlError> prepare(std::string_view sql, std::size_t params) {
    std::string key(sql);
    if (auto found = names_.find(key); found != names_.end()) return found->second;
    std::string name = "s" + std::to_string(names_.size() + 1);
    ResultHandle result(
        PQprepare(handle_, name.c_str(), key.c_str(), static_cast<int>(params), nullptr), &PQclear);
    auto rows = rows_of(result.get());
    if (!rows) return fail(rows.error());
    names_.emplace(std::move(key), name);
    return name;
  }

  PGconn* handle_;
  std::unordered_map<std::string, std::string> names_;
};

class PostgresSession final : public SqlSession {
 public:
  explicit PostgresSession(PostgresConnection& connection) : connection_(connection) {}
  Result<SqlRows, SqlError> query(std::string_view sql,
                                  const std::vector<SqlParam>& params) override {
    return connection_.query(sql, params);
  }
  Dialect dialect() const override { return Dialect::postgres; }

 private:
  PostgresConnection& connection_;
};

class PostgresDatabase final : public Database {
 public:
  // The factory captures the URL by value, so the pool can open further connections after the
  // constructor returns.
  PostgresDatabase(const std::string& url, std::size_t connections)
      : pool_(connections, [url] { return PostgresConnection::open(url); }) {}

  Status<> transact(Access access, const Work& work) override {
    return run_with_retries([&]() -> Result<Done, SqlError> {
      auto lease = pool_.borrow();
      // A pool failure is marked not retryable, so it ends the request without further attempts.
      if (!lease) return fail(SqlError{lease.error(), false});
      auto& connection = **lease;
      // A read request opens a read-only transaction, so the server refuses any write inside it.
      auto begun = connection.execute(access == Access::write ? "BEGIN" : "BEGIN READ ONLY");
      if (!begun) {
        // Only a dead connection is marked broken; after an ordinary SQL failure the connection
        // stays usable.
        if (!connection.healthy()) lease->mark_broken();
        return fail(begun.error());
      }
      PostgresSession session(connection);
      // An exception from the work rolls back and marks the connection broken, then passes through
      // run_with_retries, which catches nothing, so thrown errors are never retried.
      auto outcome = run_guarded(work, session, [&] {
        (void)connection.execute("ROLLBACK");  // the connection is dropped either way
        lease->mark_broken();
      });
      // Failed work and a requested rollback both roll back. A failed ROLLBACK or a lost server
      // marks the connection broken, since it may still be inside the transaction; the work's
      // error keeps its retryable flag, so a serialization failure reruns the whole work.
      if (!outcome || *outcome == Outcome::rollback) {
        if (!connection.execute("ROLLBACK") || !connection.healthy()) lease->mark_broken();
        if (!outcome) return fail(outcome.error());
        return Done{};
      }
      // COMMIT can fail on its own, for example with a serialization failure; its error keeps its
      // retryable flag for run_with_retries.
      auto committed = connection.execute("COMMIT");
      if (!committed) {
        if (!connection.healthy()) lease->mark_broken();
        return fail(committed.error());
      }
      return Done{};
    });
  }

  Dialect dialect() const override { return Dialect::postgres; }

 private:
  ConnectionPool<PostgresConnection> pool_;
};

}  // namespace

// The probe connection is destroyed when this returns; the pool opens its own connections.
Result<std::unique_ptr<Database>> open_postgres(const std::string& url, std::size_t connections) {
  // One connection up front, so a wrong address fails at start-up.
  auto probe = PostgresConnection::open(url);
  if (!probe) return fail(probe.error());
  return std::unique_ptr<Database>(std::make_unique<PostgresDatabase>(url, connections));
}

}  // namespace kavun::services::storage
