/*
 * Checks how the shell finds which processes hold a listening TCP port and whether to treat them
 * as itself. `listening_sockets` parses /proc/net/tcp-style text for one port, `port_holder`
 * checks a live loopback socket, `judge_holders` applies the ownership rules to sockets and the
 * kinds of process holding them, and `user_manager_arguments` recognises a user service manager by
 * its NUL-separated command line.
 */
#include "platform/linux/port_listener.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/loopback_socket.hpp"

namespace kavun::platform::linux_shell {
namespace {

TEST(PortListener, FindsListeningSocketsOfAPortInProcNet) {
  // Port 3001 is 0x0BB9 in the local address column; state 0A is listening and 01 is established.
  // Row 2 is port 3002 (0BBA), and the garbage row has to be skipped without failing.
  const std::string tcp =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
      "timeout inode\n"
      "   0: 0100007F:0BB9 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        "
      "0 416724 1 0000000039054a7a 100 0 0 10 0\n"
      "   1: 0100007F:0BB9 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1000        "
      "0 416725 1 0000000039054a7b 20 4 30 10 -1\n"
      "   2: 0100007F:0BBA 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        "
      "0 289085 1 00000000be2f6398 100 0 0 10 0\n"
      "   3: garbage\n";
  // The IPv6 local address takes 32 hex digits, but the port after the colon is read the same way.
  const std::string tcp6 =
      "  sl  local_address                         remote_address                        st "
      "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 00000000000000000000000001000000:0BB9 00000000000000000000000000000000:0000 0A "
      "00000000:00000000 00:00000000 00000000   999        0 417010 1 00000000e38c3726 100 0 0 "
      "10 0\n";
  const auto v4 = listening_sockets(tcp, 3001);  // the established connection is no listener
  ASSERT_EQ(v4.size(), 1U);
  // The inode and uid columns become `inode` and `owner`.
  EXPECT_EQ(v4[0].inode, 416724U);
  EXPECT_EQ(v4[0].owner, 1000U);
  const auto v6 = listening_sockets(tcp6, 3001);
  ASSERT_EQ(v6.size(), 1U);
  EXPECT_EQ(v6[0].owner, 999U);
  EXPECT_TRUE(listening_sockets(tcp, 3003).empty());
  EXPECT_TRUE(listening_sockets("", 3001).empty());
}

TEST(PortListener, TellsThisProgramFromAnyOther) {
  const kavun::testing::LoopbackSocket listener(1);
  // This test program holds the socket: it is "this program" to itself, and another program
  // to any other program file.
  EXPECT_EQ(port_holder(listener.port()), PortHolder::ThisProgram);
  // The second argument names the program file to compare against, so the same socket held by this
  // test counts as another program when /bin/sh is named.
  EXPECT_EQ(port_holder(listener.port(), "/bin/sh"), PortHolder::OtherProgram);
  // An empty result on port 0 means nobody, not an error.
  EXPECT_EQ(port_holder(0), PortHolder::Nobody);  // no socket ever listens on port 0
}

// One rule case: a name for failure messages, the sockets each with their owning uid and the kinds
// of process holding them, and whether the service manager may stand in for the program.
struct HolderRuleCase {
  const char* name;
  std::vector<SocketHolders> sockets;
  ServiceManager manager;
  PortHolder expected;
};

TEST(PortListener, TrustsOnlyTheProgramAndTheUsersOwnServiceManager) {
  constexpr uid_t kUser = 1000;
  constexpr uid_t kOther = 1001;
  using enum HolderKind;
  // In this table, ThisProgram needs every socket owned by kUser and held by at least one process,
  // each of which is the program or, when accepted, the manager. An empty list gives Nobody, and
  // anything else gives OtherProgram.
  const std::vector<HolderRuleCase> cases = {
      {"nothing listens", {}, ServiceManager::Accepted, PortHolder::Nobody},
      {"the program", {{kUser, {Program}}}, ServiceManager::Refused, PortHolder::ThisProgram},
      {"the manager before it starts the service",
       {{kUser, {ServiceManager}}},
       ServiceManager::Accepted,
       PortHolder::ThisProgram},
      {"the manager and the service it started",
       {{kUser, {ServiceManager, Program}}},
       ServiceManager::Accepted,
       PortHolder::ThisProgram},
      {"the manager where it does not count",
       {{kUser, {ServiceManager, Program}}},
       ServiceManager::Refused,
       PortHolder::OtherProgram},
      {"another program of this user",
       {{kUser, {Other}}},
       ServiceManager::Accepted,
       PortHolder::OtherProgram},
      {"another program beside the manager",
       {{kUser, {ServiceManager, Other}}},
       ServiceManager::Accepted,
       PortHolder::OtherProgram},
      {"another user's socket", {{kOther, {}}}, ServiceManager::Accepted, PortHolder::OtherProgram},
      {"another user's socket beside ours",
       {{kUser, {Program}}, {kOther, {}}},
       ServiceManager::Accepted,
       PortHolder::OtherProgram},
      {"a socket of this user that no process of it holds",
       {{kUser, {}}},
       ServiceManager::Accepted,
       PortHolder::OtherProgram},
      {"IPv4 and IPv6 sockets, both ours",
       {{kUser, {ServiceManager}}, {kUser, {Program}}},
       ServiceManager::Accepted,
       PortHolder::ThisProgram},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(judge_holders(c.sockets, kUser, c.manager), c.expected) << c.name;
  }
}

TEST(PortListener, KnowsAUserManagerByItsArguments) {
  using namespace std::string_view_literals;
  // Arguments are NUL-separated, and the first is the program's path; "--user" has to be a whole
  // later argument.
  EXPECT_TRUE(user_manager_arguments("/lib/systemd/systemd\0--user\0"sv));
  EXPECT_TRUE(user_manager_arguments("/usr/lib/systemd/systemd\0--log-level=debug\0--user\0"sv));
  EXPECT_FALSE(user_manager_arguments("/usr/lib/systemd/systemd\0--system\0"sv));
  // A lone "--user" is the program's own name, so it does not count.
  EXPECT_FALSE(user_manager_arguments("--user\0"sv));  // the program's own name
  // "--username" is not "--user", and an empty command line matches nothing.
  EXPECT_FALSE(user_manager_arguments("/usr/lib/systemd/systemd\0--username\0"sv));
  EXPECT_FALSE(user_manager_arguments(""sv));
}

}  // namespace
}  // namespace kavun::platform::linux_shell
