/*
 * Starts child programs with posix_spawn from an explicit argument vector. run_process collects
 * the child's standard output through a pipe and then waits for its exit status. spawn_program
 * starts a program with an extended environment and returns its pid without waiting. Both build a
 * FileActions set that closes inherited descriptors, and both turn string vectors into
 * null-terminated char* arrays with c_argv. Those arrays stay valid only while their source
 * strings live.
 */
#include "updates/process.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/system.hpp"

extern char** environ;  // NOLINT: the process environment, handed to children unchanged

namespace kavun::updates {
namespace {

// Holds the spawn file actions so they are destroyed on every return path; copying is deleted
// because two copies would destroy the same object twice.
struct FileActions {
  posix_spawn_file_actions_t actions{};
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
};

// When the pipe cannot be opened, both ends stay -1, and run_process detects this through
// read_end.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int ends[2];
    if (platform::open_cloexec_pipe(ends)) {
      read_end = ends[0];
      write_end = ends[1];
    }
  }
  ~Pipe() {
    close_write();
    if (read_end >= 0) ::close(read_end);
  }
  // Resetting to -1 keeps the destructor from closing the same descriptor a second time.
  void close_write() {
    if (write_end >= 0) ::close(write_end);
    write_end = -1;
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
};

std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  // The pointers point into the caller's strings, so argv must outlive the spawn call; the
  // const_cast is there because the spawn functions take char* const[].
  for (const auto& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

void close_inherited(FileActions& files) { platform::close_inherited_descriptors(files.actions); }

int wait_for(pid_t pid) {
  int status = 0;
  // An interruption by a signal retries the wait; any other waitpid error yields -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // Gives the exit code of a normal exit and -1 for a signal-terminated child.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

Result<ProcessOutcome> run_process(const std::vector<std::string>& argv) {
  if (argv.empty()) return fail("no program to run");
  Pipe output;
  if (output.read_end < 0) return fail(std::string("cannot create a pipe: ") + strerror(errno));
  FileActions files;
  // In the child, the pipe's write end becomes standard output, while standard input and error are
  // inherited as they are.
  posix_spawn_file_actions_adddup2(&files.actions, output.write_end, STDOUT_FILENO);
  close_inherited(files);
  auto pointers = c_argv(argv);
  pid_t pid = 0;
  if (const int error =
          posix_spawnp(&pid, argv[0].c_str(), &files.actions, nullptr, pointers.data(), environ);
      error != 0) {
    return fail("cannot start `" + argv[0] + "`: " + strerror(error));
  }
  // The parent closes its write end at once; otherwise a write end would stay open in this process
  // and read would never see end of file.
  output.close_write();
  ProcessOutcome outcome;
  std::array<char, 4096> buffer{};
  while (true) {
    const ssize_t count = ::read(output.read_end, buffer.data(), buffer.size());
    if (count > 0) {
      outcome.output.append(buffer.data(), static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      break;
    }
  }
  // The wait comes after the pipe is drained, because a child that fills the pipe would block if
  // nobody were reading.
  outcome.exit_code = wait_for(pid);
  return outcome;
}

Result<pid_t> spawn_program(const std::string& program, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& added_environment) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  FileActions files;
  close_inherited(files);
  auto pointers = c_argv(argv);
  // The added variables come first: a lookup takes the first entry of a name.
  std::vector<std::string> environment = added_environment;
  // For example, added {"K=1"} with an environment of {"PATH=…", "K=0"} gives {"K=1", "PATH=…",
  // "K=0"}.
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  auto environment_pointers = c_argv(environment);
  pid_t pid = 0;
  // posix_spawn, unlike posix_spawnp, does no PATH lookup, so program is used as the path given.
  if (const int error = posix_spawn(&pid, program.c_str(), &files.actions, nullptr, pointers.data(),
                                    environment_pointers.data());
      error != 0) {
    return fail("cannot start `" + program + "`: " + strerror(error));
  }
  return pid;
}

}  // namespace kavun::updates
