/*
 * Provides a fresh database per test on SQLite or PostgreSQL, plus temporary folders. SQLite needs
 * only a randomly named temp folder that holds the file path. For PostgreSQL the code first checks
 * that the server programs are installed. It then takes a cluster URL from a state file left by an
 * outside fixture, or else starts one cluster per process through a script, stopped when statics
 * are destroyed at exit. A random database is created there and dropped with FORCE in the
 * destructor. Skip reasons and failure reasons are kept apart.
 */
#include "support/test_database.hpp"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>

#include <libpq-fe.h>

namespace kavun::services::testing {
namespace {

std::string read_first_line(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// A cluster this test program started itself, removed when the program ends.
class OwnCluster {
 public:
  // The state folder gets a random name so that concurrent test programs do not share one; the
  // script's output goes to a log file beside it.
  OwnCluster() : state_(std::filesystem::temp_directory_path() / random_name("kavun-pg-state-")) {
    const std::string command = std::string("bash '") + KAVUN_SERVICES_PG_SCRIPT + "' start '" +
                                state_.string() + "' > '" + state_.string() + ".log' 2>&1";
    // On success the script has written the connection URL as the first line of state/url. On
    // failure the log text becomes the reason.
    if (std::system(command.c_str()) == 0) {
      url_ = read_first_line(state_ / "url");
    } else {
      std::stringstream log;
      log << std::ifstream(state_.string() + ".log").rdbuf();
      why_not_ = "could not start a PostgreSQL cluster: " + log.str();
    }
  }
  ~OwnCluster() {
    const std::string command = std::string("bash '") + KAVUN_SERVICES_PG_SCRIPT + "' stop '" +
                                state_.string() + "' > /dev/null 2>&1";
    [[maybe_unused]] const int ignored = std::system(command.c_str());
    std::filesystem::remove(state_.string() + ".log");
  }
  const std::string& url() const { return url_; }
  const std::string& why_not() const { return why_not_; }

  static std::string random_name(const std::string& prefix) {
    std::random_device device;
    // Two draws from random_device are appended as decimal text, which makes collisions between
    // names unlikely.
    return prefix + std::to_string(device()) + std::to_string(device());
  }

 private:
  std::filesystem::path state_;
  std::string url_;
  std::string why_not_;
};

enum class Status { ok, failed };

Status run_admin(const std::string& admin_url, const std::string& sql, std::string* error) {
  PGconn* connection = PQconnectdb(admin_url.c_str());
  // Both a failed connection and a failed statement give Status::failed; the message is copied
  // only when error is given.
  bool ok = PQstatus(connection) == CONNECTION_OK;
  if (ok) {
    PGresult* result = PQexec(connection, sql.c_str());
    // Only PGRES_COMMAND_OK counts as success, the status that CREATE DATABASE and DROP DATABASE
    // return.
    ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok && error) *error = PQresultErrorMessage(result);
    PQclear(result);
  } else if (error) {
    *error = PQerrorMessage(connection);
  }
  PQfinish(connection);
  return ok ? Status::ok : Status::failed;
}

std::string with_database(const std::string& admin_url, const std::string& name) {
  // Replaces the text after the last '/' with the name; "host/postgres" with "t1" gives "host/t1".
  return admin_url.substr(0, admin_url.rfind('/') + 1) + name;
}

}  // namespace

std::string backend_name(Backend backend) {
  return backend == Backend::sqlite ? "SQLite" : "PostgreSQL";
}

std::string missing_postgres() {
  std::error_code error;
  // The error_code overload turns a missing /usr/lib/postgresql into an empty loop instead of an
  // exception. Any version folder holding both initdb and pg_ctl counts.
  for (const auto& version : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
    if (std::filesystem::exists(version.path() / "bin" / "initdb") &&
        std::filesystem::exists(version.path() / "bin" / "pg_ctl")) {
      return "";
    }
  }
  return "PostgreSQL server programs not found in /usr/lib/postgresql/*/bin (apt-get install "
         "postgresql)";
}

std::string postgres_admin_url(std::string* why_not) {
  const auto state_url = std::filesystem::path(KAVUN_SERVICES_PG_STATE) / "url";
  // An existing state file takes precedence, and no cluster of its own is started.
  if (std::filesystem::exists(state_url)) return read_first_line(state_url);
  static std::once_flag started;
  static std::unique_ptr<OwnCluster> cluster;
  // call_once starts at most one cluster per process even when several threads call this. The
  // static pointer keeps the cluster until exit, when its destructor stops it.
  std::call_once(started, [] { cluster = std::make_unique<OwnCluster>(); });
  // why_not is filled on every call, so later callers also learn why the cluster is missing.
  if (why_not) *why_not = cluster->why_not();
  return cluster->url();
}

TestDatabase::TestDatabase(Backend backend) : backend_(backend) {
  if (backend_ == Backend::sqlite) {
    folder_ = std::filesystem::temp_directory_path() / OwnCluster::random_name("kavun-sqlite-");
    std::filesystem::create_directories(folder_);
    location_ = (folder_ / "services.sqlite3").string();
    return;
  }
  missing_ = missing_postgres();
  if (!missing_.empty()) return;
  const std::string admin = postgres_admin_url(&failure_);
  if (admin.empty()) {
    if (failure_.empty()) failure_ = "no PostgreSQL cluster URL";
    return;
  }
  // The name starts with a letter and continues with digits, so it works as an unquoted SQL
  // identifier.
  pg_name_ = OwnCluster::random_name("t");
  if (run_admin(admin, "CREATE DATABASE " + pg_name_, &failure_) != Status::ok) {
    // failure_ already holds the server's message, and the prefix is added before it.
    failure_ = "CREATE DATABASE failed: " + failure_;
    return;
  }
  // location_ stays empty on every failing path, and the destructor relies on that to skip the
  // drop.
  location_ = with_database(admin, pg_name_);
}

TestDatabase::~TestDatabase() {
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // Drops only a database this object created. FORCE ends the remaining connections that would
  // otherwise block the drop.
  if (!pg_name_.empty() && !location_.empty()) {
    run_admin(postgres_admin_url(nullptr), "DROP DATABASE IF EXISTS " + pg_name_ + " WITH (FORCE)",
              nullptr);
  }
}

TempFolder::TempFolder()
    : path_(std::filesystem::temp_directory_path() / OwnCluster::random_name("kavun-test-")) {
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace kavun::services::testing
