// Both backends behind the one interface: migrations, transactions and rollback.
#include <gtest/gtest.h>

#include "storage/database.hpp"
#include "storage/migrations.hpp"
#include "support/test_database.hpp"

namespace kavun::services::testing {
namespace {

using storage::Access;
using storage::Outcome;
using storage::SqlError;
using storage::SqlSession;

// Runs once per backend; see the instantiation at the end.
class DatabaseTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    database_ = std::make_unique<TestDatabase>(GetParam());
    // A backend whose prerequisite is missing skips the test instead of failing it.
    if (!database_->missing_prerequisite().empty()) {
      GTEST_SKIP() << database_->missing_prerequisite();
    }
    ASSERT_EQ(database_->failure(), "");
  }

  std::int64_t count(storage::Database& db, const std::string& sql) {
    // Starts at -1 so a failed query shows as -1 rather than as a real count.
    std::int64_t value = -1;
    auto done = db.transact(Access::read, [&](SqlSession& s) -> Result<Outcome, SqlError> {
      auto rows = s.query(sql);
      if (!rows) return fail(rows.error());
      // Reads the first column of the first row, so the SQL must yield at least one row.
      value = storage::as_integer(rows->at(0).at(0));
      return Outcome::commit;
    });
    EXPECT_TRUE(done.ok()) << done.error();
    return value;
  }

  std::unique_ptr<TestDatabase> database_;
};

TEST_P(DatabaseTest, MigrationsRunOnceAndReopeningKeepsTheData) {
  {
    // The inner scope closes this handle before the second open below, so that open starts from
    // what was stored.
    auto db = storage::open_database(database_->location(), 2);
    ASSERT_TRUE(db.ok()) << db.error();
    // After opening, the newest applied version equals the last listed migration.
    EXPECT_EQ(count(**db, "SELECT MAX(version) FROM schema_migrations"),
              storage::migrations().back().version);
    auto done = (*db)->transact(Access::write, [](SqlSession& s) -> Result<Outcome, SqlError> {
      // $1 and $2 carry the values as bound parameters on both backends.
      auto rows = s.query("INSERT INTO track_plays (track_id, plays) VALUES ($1, $2)",
                          {std::string("t"), std::int64_t{7}});
      if (!rows) return fail(rows.error());
      return Outcome::commit;
    });
    ASSERT_TRUE(done.ok()) << done.error();
  }
  auto again = storage::open_database(database_->location(), 2);
  ASSERT_TRUE(again.ok()) << again.error();
  // One row per migration after two opens shows none ran twice; the 7 written before reopening is
  // still there.
  EXPECT_EQ(count(**again, "SELECT COUNT(*) FROM schema_migrations"),
            static_cast<std::int64_t>(storage::migrations().size()));
  EXPECT_EQ(count(**again, "SELECT plays FROM track_plays WHERE track_id = 't'"), 7);
}

TEST_P(DatabaseTest, RollbackAndFailureLeaveNothingWritten) {
  auto db = storage::open_database(database_->location(), 2);
  ASSERT_TRUE(db.ok()) << db.error();
  const auto insert = [](SqlSession& s) {
    return s.query("INSERT INTO track_plays (track_id, plays) VALUES ('x', 1)");
  };
  auto rolled_back =
      (*db)->transact(Access::write, [&](SqlSession& s) -> Result<Outcome, SqlError> {
        if (auto rows = insert(s); !rows) return fail(rows.error());
        // Rollback is a normal outcome: transact reports ok, but the insert is not kept.
        return Outcome::rollback;
      });
  EXPECT_TRUE(rolled_back.ok());
  // The first insert succeeds and the second statement fails, so the whole transaction must be
  // undone and reported as failed.
  auto failed = (*db)->transact(Access::write, [&](SqlSession& s) -> Result<Outcome, SqlError> {
    if (auto rows = insert(s); !rows) return fail(rows.error());
    auto bad = s.query("INSERT INTO no_such_table VALUES (1)");
    if (!bad) return fail(bad.error());
    return Outcome::commit;
  });
  EXPECT_FALSE(failed.ok());
  // 0 rows shows that neither the rolled-back insert nor the failed one survived.
  EXPECT_EQ(count(**db, "SELECT COUNT(*) FROM track_plays"), 0);
  // The pooled connections are clean afterwards.
  EXPECT_EQ(count(**db, "SELECT COUNT(*) FROM playlists"), 0);
}

TEST_P(DatabaseTest, ForeignKeysCascadeFromPlaylistsToTracks) {
  auto db = storage::open_database(database_->location(), 1);
  ASSERT_TRUE(db.ok()) << db.error();
  auto done = (*db)->transact(Access::write, [](SqlSession& s) -> Result<Outcome, SqlError> {
    // All three run in one transaction: deleting the playlist must remove its track row by
    // cascade.
    for (const char* sql :
         {"INSERT INTO playlists VALUES ('p', 'u', 'n', 0, 0)",
          "INSERT INTO playlist_tracks VALUES ('p', 't', 0, '{}')", "DELETE FROM playlists"}) {
      if (auto rows = s.query(sql); !rows) return fail(rows.error());
    }
    return Outcome::commit;
  });
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_EQ(count(**db, "SELECT COUNT(*) FROM playlist_tracks"), 0);
  auto orphan = (*db)->transact(Access::write, [](SqlSession& s) -> Result<Outcome, SqlError> {
    // A track row naming a playlist that does not exist must be refused by the foreign key.
    auto rows = s.query("INSERT INTO playlist_tracks VALUES ('missing', 't', 0, '{}')");
    if (!rows) return fail(rows.error());
    return Outcome::commit;
  });
  EXPECT_FALSE(orphan.ok());
}

// backend_name gives each instantiation a readable suffix in the test name.
INSTANTIATE_TEST_SUITE_P(Backends, DatabaseTest,
                         ::testing::Values(Backend::sqlite, Backend::postgres),
                         [](const auto& info) { return backend_name(info.param); });

}  // namespace
}  // namespace kavun::services::testing
