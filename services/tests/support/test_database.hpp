#pragma once
// A fresh, empty database for one test on either backend: a SQLite file in a temporary
// folder, or a new database in the throw-away PostgreSQL cluster. Removed afterwards.
#include <filesystem>
#include <string>

namespace kavun::services::testing {

enum class Backend { sqlite, postgres };
std::string backend_name(Backend backend);

// Empty when this machine has the PostgreSQL server programs; otherwise says what is missing.
// That is the one prerequisite a test may skip over: the tests do not install software.
std::string missing_postgres();

// The URL of the cluster's maintenance database. Under CTest the cluster fixture has
// written it to a state file; a test program run by hand starts its own cluster once and
// removes it at exit. Empty, with the reason in why_not, when no cluster could be started.
std::string postgres_admin_url(std::string* why_not);

class TestDatabase {
 public:
  explicit TestDatabase(Backend backend);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  // The database setting for the service; empty when there is none (see the two below).
  const std::string& location() const { return location_; }
  // A prerequisite the test does not own is missing (no PostgreSQL on this machine): the test
  // skips, saying which.
  const std::string& missing_prerequisite() const { return missing_; }
  // The database could not be made although everything it needs is there: the test fails.
  const std::string& failure() const { return failure_; }

 private:
  Backend backend_;
  std::string location_;
  std::string missing_;
  std::string failure_;
  std::filesystem::path folder_;
  std::string pg_name_;
};

// A temporary folder removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kavun::services::testing
