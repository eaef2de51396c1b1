// The ways the program can listen besides a TCP port: a Unix socket file (mode 0600, in a
// folder closed to others, a stale file of an earlier run replaced), and a socket handed over
// by the service manager (LISTEN_PID/LISTEN_FDS, descriptor 3). Against the real program.
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "support/raw_client.hpp"
#include "support/service_harness.hpp"
#include "support/service_process.hpp"

namespace kavun::services::testing {
namespace {

using namespace std::chrono_literals;

const std::string kPlays = "GET /api/music/track-plays?ids=t1 HTTP/1.1\r\nHost: localhost\r\n\r\n";

class ListenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<TempFolder>();
    sockets_ = folder_->path() / "run";
    std::filesystem::create_directory(sockets_);
    ::chmod(sockets_.c_str(), 0700);
    socket_ = (sockets_ / "services.sock").string();
  }

  std::vector<std::string> args(const std::string& listen) const {
    return {"--listen",    listen,
            "--database",  (folder_->path() / "db.sqlite3").string(),
            "--media-dir", folder_->path().string()};
  }
  std::string log() const { return (folder_->path() / "service.log").string(); }

  // Waits until the socket file answers; false when the process is gone or 30 s pass.
  bool wait_for_socket(pid_t pid) const {
    for (int i = 0; i < 1500; ++i) {
      if (waitpid(pid, nullptr, WNOHANG) != 0) return false;
      if (RawClient::unix_socket(socket_).connected()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  std::unique_ptr<TempFolder> folder_;
  std::filesystem::path sockets_;
  std::string socket_;
};

TEST_F(ListenTest, ServesOnAUnixSocketOnlyItsOwnerMayUse) {
  ServiceProcess process(args("unix:" + socket_), log());
  ASSERT_TRUE(wait_for_socket(process.pid()));
  struct stat status {};
  ASSERT_EQ(::stat(socket_.c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0600U);
  auto client = RawClient::unix_socket(socket_);
  client.send_text(kPlays);
  const auto reply = client.read_reply(5s);
  EXPECT_EQ(status_of(reply), 200) << reply;
  process.stop();
  EXPECT_FALSE(std::filesystem::exists(socket_)) << "the socket file is removed at the end";
}

TEST_F(ListenTest, AStaleSocketFileIsReplacedAndALiveOneRefused) {
  // A socket file nobody answers on, as a killed run leaves it.
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
  }
  ServiceProcess first(args("unix:" + socket_), log());
  ASSERT_TRUE(wait_for_socket(first.pid()));
  // A second program on the same path must not take the socket from the first.
  ServiceProcess second(args("unix:" + socket_), log());
  int exit_status = 0;
  for (int i = 0; i < 500 && waitpid(second.pid(), &exit_status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(WIFEXITED(exit_status) && WEXITSTATUS(exit_status) != 0);
  auto client = RawClient::unix_socket(socket_);
  client.send_text(kPlays);
  EXPECT_EQ(status_of(client.read_reply(5s)), 200);
}

TEST_F(ListenTest, AFolderOthersCanEnterIsRefused) {
  ::chmod(sockets_.c_str(), 0755);
  ServiceProcess process(args("unix:" + socket_), log());
  int exit_status = 0;
  for (int i = 0; i < 500 && waitpid(process.pid(), &exit_status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(WIFEXITED(exit_status) && WEXITSTATUS(exit_status) == 1);
  EXPECT_FALSE(std::filesystem::exists(socket_));
}

// Starts the program as a service manager does: the listening socket as descriptor 3,
// LISTEN_FDS=1 and LISTEN_PID set to the program's own pid.
pid_t start_with_socket(int listener, const std::vector<std::string>& args,
                        const std::string& log) {
  std::vector<std::string> argv_text = {KAVUN_SERVICES_BINARY};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(out, STDERR_FILENO);
    dup2(listener, 3);
    setenv("LISTEN_FDS", "1", 1);
    setenv("LISTEN_PID", std::to_string(getpid()).c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

TEST_F(ListenTest, ServesTheSocketTheServiceManagerHandsOver) {
  // A Unix socket made by the "service manager"; the program's own --listen is ignored.
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(listener, 16), 0);
  const int unused_port = free_port();
  const pid_t pid =
      start_with_socket(listener, args("127.0.0.1:" + std::to_string(unused_port)), log());
  ::close(listener);
  ASSERT_TRUE(wait_for_socket(pid));
  auto client = RawClient::unix_socket(socket_);
  client.send_text(kPlays);
  EXPECT_EQ(status_of(client.read_reply(5s)), 200);
  EXPECT_FALSE(RawClient(unused_port).connected()) << "the TCP address was not bound";
  ::kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

TEST_F(ListenTest, UnixSocketClientsCountAsOneLocalClient) {
  ServiceProcess process(
      {"--listen", "unix:" + socket_, "--database", (folder_->path() / "db.sqlite3").string(),
       "--media-dir", folder_->path().string(), "--played-per-minute", "2",
       "--max-connections-per-address", "4", "--idle-timeout", "60"},
      log());
  ASSERT_TRUE(wait_for_socket(process.pid()));
  std::this_thread::sleep_for(100ms);  // the probe connection above is closed
  const std::string played =
      "POST /api/music/track-played HTTP/1.1\r\nHost: localhost\r\nContent-Type: "
      "application/json\r\nContent-Length: 15\r\n\r\n{\"trackId\":\"a\"}";
  std::vector<int> statuses;
  for (int i = 0; i < 3; ++i) {
    auto client = RawClient::unix_socket(socket_);
    client.send_text(played);
    statuses.push_back(status_of(client.read_reply(5s)));
  }
  EXPECT_EQ(statuses, (std::vector<int>{200, 200, 429}));
  // The connections above are closed on the service's side a moment after the client's.
  std::this_thread::sleep_for(300ms);
  std::vector<RawClient> held;
  for (int i = 0; i < 4; ++i) held.push_back(RawClient::unix_socket(socket_));
  std::this_thread::sleep_for(200ms);
  for (auto& client : held) EXPECT_FALSE(client.closed_within(1ms));
  auto fifth = RawClient::unix_socket(socket_);
  fifth.send_text(kPlays);
  EXPECT_TRUE(fifth.closed_within(2s)) << "a fifth local connection is one too many";
}

}  // namespace
}  // namespace kavun::services::testing
