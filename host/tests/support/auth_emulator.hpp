#pragma once
// The Firebase Auth emulator (project "demo-kavun") that the built UI signs in against, started
// from the UI's own firebase-tools; ended with the value.
#include <filesystem>
#include <memory>

#include "tests/support/child_process.hpp"

namespace kavun::testing {

class AuthEmulator {
 public:
  static constexpr unsigned short kPort = 9099;

  // Starts the emulator; throws when it does not answer in time. Its output goes to
  // `folder`/auth-emulator.log.
  explicit AuthEmulator(const std::filesystem::path& folder);

  // True when the emulator's ports (its own, the hub's and the logging port) are all free.
  static bool ports_free();
  // True when the UI's node_modules hold firebase-tools and node runs.
  static bool available();

 private:
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace kavun::testing
