#include "keep_awake/keep_awake.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "keep_awake/keep_awake_command.hpp"
#include "tests/support/scratch_dir.hpp"

namespace kavun::keep_awake {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The processes whose parent is this process, with their state letter (Z for a zombie).
std::vector<std::string> children_of_this_process() {
  std::vector<std::string> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat_file(entry.path() / "stat");
    std::string stat;
    if (!std::getline(stat_file, stat)) continue;
    // "pid (comm) state ppid ...": comm may hold blanks, so read after the last ")".
    std::istringstream rest(stat.substr(stat.rfind(')') + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == ::getpid()) children.push_back(entry.path().filename().string() + " " + state);
  }
  return children;
}

// Waits, within a bound, until `path` exists; the fake tool writes it once it has run.
bool wait_for_file(const fs::path& path) {
  for (int i = 0; i < 200 && !fs::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return fs::exists(path);
}

std::vector<std::string> lines_of(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(KeepAwakeCommandTest, MacosLineIsCaffeinateWithThePid) {
  EXPECT_EQ(command_line(macos_command(), 4242),
            (std::vector<std::string>{"caffeinate", "-i", "-m", "-s", "-w", "4242"}));
}

TEST(KeepAwakeCommandTest, LinuxLineHoldsIdleAndSleepUntilThePidEnds) {
  EXPECT_EQ(command_line(linux_command(), 4242),
            (std::vector<std::string>{"systemd-inhibit", "--what=idle:sleep", "--who=Kavun Music",
                                      "--why=Kavun Music keeps the computer awake while it runs",
                                      "--mode=block", "tail", "--pid=4242", "-f", "/dev/null"}));
}

TEST(KeepAwakeTest, StartsTheToolFromTheSearchPathWithTheExactLine) {
  ScratchDir dir;
  const fs::path record = dir.path() / "arguments";
  const fs::path tool = dir.write("bin/" + platform_command().arguments.front(),
                                  "#!/bin/sh\n"
                                  "printf '%s\\n' \"$0\" \"$@\" > \"$KAVUN_TEST_RECORD.part\"\n"
                                  "/bin/mv \"$KAVUN_TEST_RECORD.part\" \"$KAVUN_TEST_RECORD\"\n");
  fs::permissions(tool, fs::perms::owner_all);
  const ScopedEnv path("PATH", (dir.path() / "bin").string());
  const ScopedEnv recorded("KAVUN_TEST_RECORD", record.string());

  start();

  ASSERT_TRUE(wait_for_file(record));
  std::vector<std::string> expected = command_line(platform_command(), ::getpid());
  expected.front() = tool.string();  // the shell names the program by the path it ran
  EXPECT_EQ(lines_of(record), expected);
  EXPECT_EQ(children_of_this_process(), std::vector<std::string>{});
}

TEST(KeepAwakeTest, MissingToolIsIgnoredAndLeavesNoChild) {
  ScratchDir empty;
  const ScopedEnv path("PATH", empty.path().string());

  start();

  EXPECT_EQ(children_of_this_process(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kavun::keep_awake
