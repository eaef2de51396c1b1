#include "storage/migrations.hpp"

#include "core/clock.hpp"

namespace kavun::services::storage {

const std::vector<Migration>& migrations() {
  static const std::vector<Migration> steps = {
      {1,
       {
           // Playlists belong to the Firebase uid that created them.
           "CREATE TABLE playlists ("
           " id TEXT PRIMARY KEY,"
           " owner_uid TEXT NOT NULL,"
           " name TEXT NOT NULL,"
           " created_at BIGINT NOT NULL,"
           " updated_at BIGINT NOT NULL)",
           "CREATE INDEX playlists_by_owner ON playlists (owner_uid, created_at)",
           // Tracks are kept whole as the JSON text the page sent; the smallest position is
           // the first track, so a new track takes the minimum minus one.
           "CREATE TABLE playlist_tracks ("
           " playlist_id TEXT NOT NULL REFERENCES playlists (id) ON DELETE CASCADE,"
           " track_id TEXT NOT NULL,"
           " position BIGINT NOT NULL,"
           " track_json TEXT NOT NULL,"
           " PRIMARY KEY (playlist_id, track_id))",
           "CREATE INDEX playlist_tracks_in_order ON playlist_tracks (playlist_id, position)",
           // A published playlist is the community channel with the same id.
           "CREATE TABLE channels ("
           " id TEXT PRIMARY KEY REFERENCES playlists (id) ON DELETE CASCADE,"
           " name TEXT NOT NULL,"
           " description TEXT NOT NULL,"
           " accent TEXT NOT NULL,"
           " genre TEXT NOT NULL,"
           " mood TEXT NOT NULL,"
           " tags TEXT NOT NULL,"
           " published_at BIGINT NOT NULL,"
           " updated_at BIGINT NOT NULL)",
           // Likes and reports name any channel key (built-in slugs too), so no foreign key.
           "CREATE TABLE channel_likes ("
           " channel_key TEXT NOT NULL,"
           " uid TEXT NOT NULL,"
           " created_at BIGINT NOT NULL,"
           " PRIMARY KEY (channel_key, uid))",
           "CREATE TABLE channel_reports ("
           " id TEXT PRIMARY KEY,"
           " channel_key TEXT NOT NULL,"
           " channel_name TEXT NOT NULL,"
           " reporter_uid TEXT NOT NULL,"
           " reason TEXT NOT NULL,"
           " details TEXT NOT NULL,"
           " created_at BIGINT NOT NULL)",
           "CREATE INDEX channel_reports_by_channel ON channel_reports (channel_key)",
           "CREATE TABLE track_plays ("
           " track_id TEXT PRIMARY KEY,"
           " plays BIGINT NOT NULL)",
       }},
      {2,
       {
           // Which user stored which uploaded file (files are kept by content, so one file
           // may belong to several users), and each user's total for the upload quota.
           "CREATE TABLE uploads ("
           " owner_uid TEXT NOT NULL,"
           " sha256 TEXT NOT NULL,"
           " size BIGINT NOT NULL,"
           " created_at BIGINT NOT NULL,"
           " PRIMARY KEY (owner_uid, sha256))",
           "CREATE TABLE upload_usage ("
           " owner_uid TEXT PRIMARY KEY,"
           " bytes BIGINT NOT NULL)",
       }},
  };
  return steps;
}

namespace {

// Several instances may start at once over one PostgreSQL database: the first takes this
// lock and changes the schema, the others wait and then find the steps recorded. (SQLite's
// write transactions already exclude each other.)
Result<Done, SqlError> lock_schema(SqlSession& session) {
  if (session.dialect() != Dialect::postgres) return Done{};
  auto locked = session.query("SELECT pg_advisory_xact_lock(8787001)");
  if (!locked) return fail(locked.error());
  return Done{};
}

Result<int> current_version(Database& database) {
  int version = 0;
  auto done =
      database.transact(Access::write, [&](SqlSession& session) -> Result<Outcome, SqlError> {
        if (auto locked = lock_schema(session); !locked) return fail(locked.error());
        auto created = session.query(
            "CREATE TABLE IF NOT EXISTS schema_migrations ("
            " version INTEGER PRIMARY KEY, applied_at BIGINT NOT NULL)");
        if (!created) return fail(created.error());
        auto rows = session.query("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
        if (!rows) return fail(rows.error());
        version = static_cast<int>(as_integer(rows->at(0).at(0)));
        return Outcome::commit;
      });
  if (!done) return fail(done.error());
  return version;
}

Status<> apply(Database& database, const Migration& step) {
  return database.transact(Access::write, [&](SqlSession& session) -> Result<Outcome, SqlError> {
    if (auto locked = lock_schema(session); !locked) return fail(locked.error());
    auto seen = session.query("SELECT 1 FROM schema_migrations WHERE version = $1",
                              {std::int64_t{step.version}});
    if (!seen) return fail(seen.error());
    if (!seen->empty()) return Outcome::rollback;
    for (const auto& statement : step.statements) {
      auto applied = session.query(statement);
      if (!applied) return fail(applied.error());
    }
    auto recorded =
        session.query("INSERT INTO schema_migrations (version, applied_at) VALUES ($1, $2)",
                      {std::int64_t{step.version}, now_ms()});
    if (!recorded) return fail(recorded.error());
    return Outcome::commit;
  });
}

// True for a PostgreSQL hot standby, which takes read-only transactions only.
Result<bool> is_replica(Database& database) {
  if (database.dialect() != Dialect::postgres) return false;
  bool replica = false;
  auto done =
      database.transact(Access::read, [&](SqlSession& session) -> Result<Outcome, SqlError> {
        auto rows = session.query("SELECT CASE WHEN pg_is_in_recovery() THEN 1 ELSE 0 END");
        if (!rows) return fail(rows.error());
        replica = as_integer(rows->at(0).at(0)) != 0;
        return Outcome::commit;
      });
  if (!done) return fail(done.error());
  return replica;
}

// A replica's schema arrives from its primary: it is only checked to be the latest one.
Status<> check_replica_schema(Database& database) {
  int version = 0;
  auto done =
      database.transact(Access::read, [&](SqlSession& session) -> Result<Outcome, SqlError> {
        auto rows = session.query("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
        if (!rows) return fail(rows.error());
        version = static_cast<int>(as_integer(rows->at(0).at(0)));
        return Outcome::commit;
      });
  if (!done) return fail("reading the replica's schema version failed: " + done.error());
  const int latest = migrations().back().version;
  if (version < latest) {
    return fail("the replica's schema is at step " + std::to_string(version) + " of " +
                std::to_string(latest) + ": start an instance over the primary first");
  }
  return Done{};
}

}  // namespace

Status<> migrate(Database& database) {
  auto replica = is_replica(database);
  if (!replica) return fail("reading the server's role failed: " + replica.error());
  if (*replica) return check_replica_schema(database);
  auto version = current_version(database);
  if (!version) return fail("reading the schema version failed: " + version.error());
  for (const auto& step : migrations()) {
    if (step.version <= *version) continue;
    if (auto applied = apply(database, step); !applied) {
      return fail("schema step " + std::to_string(step.version) + " failed: " + applied.error());
    }
  }
  return Done{};
}

}  // namespace kavun::services::storage
