// The real program starts the keep-awake tool first thing, the tool lives exactly as long as
// the program, and a missing tool does not stop the program from starting.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "tests/support/child_process.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/webdriver.hpp"

namespace kavun::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const fs::path kProgram = fs::path(KAVUN_BUILD_DIR) / "kavun-music";

// Process ids whose command line holds exactly these arguments.
std::vector<pid_t> processes_running(const std::vector<std::string>& arguments) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream file(entry.path() / "cmdline", std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    std::vector<std::string> parts;
    std::string part;
    while (std::getline(contents, part, '\0')) parts.push_back(part);
    if (parts == arguments) found.push_back(std::stoi(entry.path().filename().string()));
  }
  return found;
}

// True when process `pid` holds the listening TCP socket of `port`.
bool listens_on(pid_t pid, int port) {
  char port_hex[8];
  std::snprintf(port_hex, sizeof(port_hex), ":%04X", port);
  std::set<std::string> inodes;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream file(table);
    std::string line;
    std::getline(file, line);  // header
    while (std::getline(file, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode;
      if (state == "0A" && local.ends_with(port_hex)) inodes.insert("socket:[" + inode + "]");
    }
  }
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (inodes.contains(fs::read_symlink(entry.path(), error).string())) return true;
  }
  return false;
}

bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 300; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return condition();
}

class KeepAwakeE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_available()) GTEST_SKIP() << "no display (run the suite under xvfb-run)";
    if (!fs::exists(kProgram)) GTEST_SKIP() << "build/kavun-music is not built";
  }
  ScratchDir home_;
  std::map<std::string, std::string> environment(const std::string& path) const {
    return {{"HOME", home_.path().string()},
            {"XDG_DATA_HOME", (home_.path() / "data").string()},
            {"XDG_STATE_HOME", (home_.path() / "state").string()},
            {"PATH", path}};
  }
};

TEST_F(KeepAwakeE2eTest, ToolHoldsTheInhibitorForTheProgramsLifetime) {
  // A stand-in for systemd-inhibit that records its arguments, then runs the command it was
  // given (the part after its own options) as the real tool would.
  const auto record = home_.path() / "inhibit-arguments";
  const auto tool = home_.write("bin/systemd-inhibit",
                                "#!/bin/sh\n"
                                "printf '%s\\n' \"$@\" > \"" +
                                    record.string() +
                                    ".part\"\n"
                                    "/bin/mv \"" +
                                    record.string() + ".part\" \"" + record.string() +
                                    "\"\n"
                                    "while [ \"${1#--}\" != \"$1\" ]; do shift; done\n"
                                    "exec \"$@\"\n");
  fs::permissions(tool, fs::perms::owner_all);
  const std::string path = (home_.path() / "bin").string() + ":/usr/bin:/bin";
  ChildProcess program(kProgram, {}, environment(path), home_.path() / "program.log");
  const std::string pid = std::to_string(program.pid());

  ASSERT_TRUE(eventually([&] { return fs::exists(record); }))
      << read_file(home_.path() / "program.log");
  EXPECT_EQ(read_file(record),
            "--what=idle:sleep\n--who=Kavun Music\n"
            "--why=Kavun Music keeps the computer awake while it runs\n"
            "--mode=block\ntail\n--pid=" +
                pid + "\n-f\n/dev/null\n");
  const std::vector<std::string> waiter = {"tail", "--pid=" + pid, "-f", "/dev/null"};
  ASSERT_TRUE(eventually([&] { return processes_running(waiter).size() == 1; }));

  // The program ends abruptly, without a chance to clean up: the tool still goes with it.
  ::kill(program.pid(), SIGKILL);
  ASSERT_TRUE(program.wait_for_exit(10s));
  EXPECT_TRUE(eventually([&] { return processes_running(waiter).empty(); }));
}

TEST_F(KeepAwakeE2eTest, ProgramStartsWithoutTheTool) {
  ScratchDir empty;
  ChildProcess program(kProgram, {}, environment(empty.path().string()),
                       home_.path() / "program.log");

  // The program's own UI server listens once start-up went past the keep-awake step.
  EXPECT_TRUE(eventually([&] { return listens_on(program.pid(), 3001); }))
      << read_file(home_.path() / "program.log");
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(program.running()) << read_file(home_.path() / "program.log");
}

}  // namespace
}  // namespace kavun::testing
