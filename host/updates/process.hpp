#pragma once
// Starting other programs: waiting for a helper's outcome (the privileged move) or leaving a
// program running on its own (the relaunch after an install). Arguments are passed as a list,
// never through a shell's parsing of one text.
#include <sys/types.h>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace kavun::updates {

struct ProcessOutcome {
  int exit_code = -1;  // -1 when the program ended by a signal
  std::string output;  // what it wrote to standard output
};

// Runs argv[0] (looked up in PATH when it has no "/") and waits for it.
Result<ProcessOutcome> run_process(const std::vector<std::string>& argv);

// Starts `program` with `arguments` (argv[0] is the program's path) and does not wait. The new
// process inherits no descriptor beyond standard input, output and error, and this process's
// environment with the "NAME=value" texts of `added_environment` on top.
Result<pid_t> spawn_program(const std::string& program, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& added_environment = {});

}  // namespace kavun::updates
