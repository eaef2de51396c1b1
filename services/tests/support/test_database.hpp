#pragma once
// A fresh, empty database for one test on either backend: a SQLite file in a temporary
// folder, or a new database in the throw-away PostgreSQL cluster. Removed afterwards.
#include <filesystem>
#include <string>

namespace kavun::services::testing {

enum class Backend { sqlite, postgres };
std::string backend_name(Backend backend);

// The URL of the cluster's maintenance database. Under CTest the cluster fixture has
// written it to a state file; a test program run by hand starts its own cluster once and
// removes it at exit. Empty, with the reason in why_not, when no cluster can run.
std::string postgres_admin_url(std::string* why_not);

class TestDatabase {
 public:
  explicit TestDatabase(Backend backend);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  // The database setting for the service; empty when the backend is unavailable.
  const std::string& location() const { return location_; }
  const std::string& unavailable_reason() const { return why_not_; }

 private:
  Backend backend_;
  std::string location_;
  std::string why_not_;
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
