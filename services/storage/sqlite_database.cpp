/*
 * Implements Database over one SQLite file. SqliteDatabase holds a pool of SqliteConnection
 * objects, each a sqlite3 handle on the same path with prepared statements cached under the
 * caller's SQL text, which is rewritten from $N to ?N placeholders before preparing. transact
 * queues this process's writers on a mutex, borrows a connection, begins a transaction, runs the
 * work through a SqliteSession that forwards every query to that connection, then commits or rolls
 * back. run_with_retries repeats attempts that fail with busy or locked codes.
 */
#include "storage/sqlite_database.hpp"

#include <filesystem>
#include <mutex>
#include <unordered_map>

#include <sqlite3.h>

#include "storage/connection_pool.hpp"
#include "storage/transaction_runner.hpp"

namespace kavun::services::storage {
namespace {

// SQLite names numbered parameters ?1, ?2, …; the shared SQL writes them $1, $2, ….
std::string sqlite_parameters(std::string_view sql) {
  // The rewrite is in place and keeps the digits, so "a = $1 AND b = $12" becomes "a = ?1 AND b =
  // ?12" with the same length. The loop stops one short of the end, so a trailing '$' is left
  // alone and i + 1 stays in range.
  std::string converted(sql);
  for (std::size_t i = 0; i + 1 < converted.size(); ++i) {
    if (converted[i] == '$' && std::isdigit(static_cast<unsigned char>(converted[i + 1]))) {
      converted[i] = '?';
    }
  }
  return converted;
}

class SqliteConnection {
 public:
  static Result<std::unique_ptr<SqliteConnection>> open(const std::string& path) {
    sqlite3* handle = nullptr;
    // CREATE makes a missing file; NOMUTEX turns off SQLite's per-connection locking, so one
    // connection must never be used by two threads at once.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    // Wrapped before checking rc, so a handle returned alongside a failed open is still closed by
    // the destructor.
    std::unique_ptr<SqliteConnection> connection(new SqliteConnection(handle));
    if (rc != SQLITE_OK) {
      return fail("cannot open " + path + ": " + std::string(sqlite3_errstr(rc)));
    }
    // A locked file is retried for up to 10000 ms before a statement gives SQLITE_BUSY.
    sqlite3_busy_timeout(handle, 10000);
    // WAL lets readers and one writer work at once; synchronous=FULL makes each commit
    // reach the disk before the request is answered, so an acknowledged write survives a
    // crash of the process or of the machine.
    for (const char* pragma :
         {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"}) {
      // Only the message is kept, because open reports plain-text errors.
      if (auto done = connection->execute(pragma); !done) return fail(done.error().text);
    }
    return connection;
  }

  ~SqliteConnection() {
    // Each cached statement is finalized before the handle is closed.
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close_v2(handle_);
  }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // Parameters bind at 1-based indexes matching ?1, ?2, …. sqlite3_column_text turns integers into
  // text, so every value arrives as text, and a NULL column gives nullptr.
  Result<SqlRows, SqlError> query(std::string_view sql, const std::vector<SqlParam>& params) {
    auto prepared = prepare(sql);
    if (!prepared) return fail(prepared.error());
    sqlite3_stmt* statement = *prepared;
    for (std::size_t i = 0; i < params.size(); ++i)
      bind(statement, static_cast<int>(i + 1), params[i]);
    SqlRows rows;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      const int columns = sqlite3_column_count(statement);
      SqlRow row;
      row.reserve(static_cast<std::size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        const auto* text = sqlite3_column_text(statement, c);
        if (text == nullptr) {
          row.emplace_back(std::nullopt);
        } else {
          row.emplace_back(
              std::string(reinterpret_cast<const char*>(text),
                          static_cast<std::size_t>(sqlite3_column_bytes(statement, c))));
        }
      }
      rows.push_back(std::move(row));
    }
    // The statement is reset and its bindings cleared on success and on error alike, so the cached
    // statement starts clean and a later call binding fewer parameters never inherits old values.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (rc != SQLITE_DONE) return fail(error(rc));
    return rows;
  }

  Result<Done, SqlError> execute(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(handle_, sql, nullptr, nullptr, &message);
    std::string text = message ? message : "";
    sqlite3_free(message);
    // Busy or locked codes make the error retryable; the message is copied before SQLite's buffer
    // is freed.
    if (rc != SQLITE_OK) return fail(SqlError{text, is_busy(rc)});
    return Done{};
  }

 private:
  explicit SqliteConnection(sqlite3* handle) : handle_(handle) {}

  static bool is_busy(int rc) {
    // Masking to the low byte folds extended codes such as SQLITE_BUSY_SNAPSHOT into their primary
    // code.
    const int primary = rc & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
  }

  SqlError error(int rc) const { return SqlError{sqlite3_errmsg(handle_), is_busy(rc)}; }

  // The cache key is the original $N text, so conversion runs only on first use; a failed prepare
  // is not cached.
  Result<sqlite3_stmt*, SqlError> prepare(std::string_view sql) {
    std::string key(sql);
    if (auto found = statements_.find(key); found != statements_.end()) return found->second;
    const std::string text = sqlite_parameters(sql);
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(handle_, text.c_str(), static_cast<int>(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) return fail(error(rc));
    statements_.emplace(std::move(key), statement);
    return statement;
  }

  static void bind(sqlite3_stmt* statement, int index, const SqlParam& param) {
    if (const auto* text = std::get_if<std::string>(&param)) {
      // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string does not have to
      // outlive the binding.
      sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()),
                        SQLITE_TRANSIENT);
    } else if (const auto* number = std::get_if<std::int64_t>(&param)) {
      sqlite3_bind_int64(statement, index, *number);
    } else {
      // The remaining alternative is std::nullptr_t, which binds SQL NULL.
      sqlite3_bind_null(statement, index);
    }
  }

  sqlite3* handle_;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

class SqliteSession final : public SqlSession {
 public:
  explicit SqliteSession(SqliteConnection& connection) : connection_(connection) {}
  Result<SqlRows, SqlError> query(std::string_view sql,
                                  const std::vector<SqlParam>& params) override {
    return connection_.query(sql, params);
  }
  Dialect dialect() const override { return Dialect::sqlite; }

 private:
  SqliteConnection& connection_;
};

class SqliteDatabase final : public Database {
 public:
  SqliteDatabase(const std::string& path, std::size_t connections)
      : pool_(connections, [path] { return SqliteConnection::open(path); }) {}

  Status<> transact(Access access, const Work& work) override {
    // Writers of this process queue here in turn, instead of polling the file lock with
    // SQLite's sleeping busy handler, which gives long tail latencies under load. The busy
    // timeout still covers other processes on the same file.
    std::unique_lock<std::mutex> writing(write_turn_, std::defer_lock);
    // The lock is held for the whole retry loop, pauses included; readers skip it.
    if (access == Access::write) writing.lock();
    return run_with_retries([&]() -> Result<Done, SqlError> {
      auto lease = pool_.borrow();
      if (!lease) return fail(SqlError{lease.error(), false});
      auto& connection = **lease;
      // BEGIN IMMEDIATE takes the write lock at the start; a plain BEGIN takes locks only when
      // statements need them.
      auto begun = connection.execute(access == Access::write ? "BEGIN IMMEDIATE" : "BEGIN");
      // A busy BEGIN is retryable through is_busy; nothing has started, so the connection is not
      // marked broken.
      if (!begun) return fail(begun.error());
      SqliteSession session(connection);
      auto outcome = run_guarded(work, session, [&] {
        (void)connection.execute("ROLLBACK");  // the connection is dropped either way
        lease->mark_broken();
      });
      if (!outcome || *outcome == Outcome::rollback) {
        // A failed ROLLBACK marks the connection broken, since it may still be inside the
        // transaction.
        if (!connection.execute("ROLLBACK")) lease->mark_broken();
        if (!outcome) return fail(outcome.error());
        return Done{};
      }
      auto committed = connection.execute("COMMIT");
      if (!committed) {
        // After a failed COMMIT, such as a busy one, the transaction can still be open, so
        // ROLLBACK ends it before the next attempt.
        if (!connection.execute("ROLLBACK")) lease->mark_broken();
        return fail(committed.error());
      }
      return Done{};
    });
  }

  Dialect dialect() const override { return Dialect::sqlite; }

 private:
  ConnectionPool<SqliteConnection> pool_;
  std::mutex write_turn_;
};

}  // namespace

Result<std::unique_ptr<Database>> open_sqlite(const std::string& path, std::size_t connections) {
  std::error_code error;
  // A bare file name such as "app.db" has an empty parent, so no folder is created;
  // create_directories leaves error unset for a folder that already exists.
  const auto folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  if (error) return fail("cannot create " + folder.string() + ": " + error.message());
  // Open one connection up front so a bad path fails at start-up, not on the first request.
  auto probe = SqliteConnection::open(path);
  if (!probe) return fail(probe.error());
  return std::unique_ptr<Database>(std::make_unique<SqliteDatabase>(path, connections));
}

}  // namespace kavun::services::storage
