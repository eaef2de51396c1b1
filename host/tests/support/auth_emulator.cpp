/*
 * Starts the Firebase Auth emulator with the UI folder's own firebase-tools, through a shell, and
 * blocks until its port answers. Static checks tell tests whether node and the tools are present
 * and whether the emulator's ports are all free. The emulator is ended with the ChildProcess the
 * value holds.
 */
#include "tests/support/auth_emulator.hpp"

#include <stdexcept>
#include <thread>

#include <httplib.h>

#include "tests/support/scratch_dir.hpp"

namespace kavun::testing {

namespace fs = std::filesystem;

namespace {

const fs::path kUiDir = fs::path(KAVUN_SOURCE_DIR) / "ui";
// The tools are run by node from the script's path, so no global firebase install is needed.
const fs::path kFirebaseTools = kUiDir / "node_modules/firebase-tools/lib/bin/firebase.js";

// The hub and logging ports of ui/firebase.json.
constexpr unsigned short kHubPort = 4400;
constexpr unsigned short kLoggingPort = 4500;

}  // namespace

// A port counts as taken when a loopback connect to it succeeds.
bool AuthEmulator::ports_free() {
  return !port_answers(kPort) && !port_answers(kHubPort) && !port_answers(kLoggingPort);
}

// node must answer --version with status 0 within 10 s; a time-out gives no status and so counts
// as unavailable.
bool AuthEmulator::available() {
  return fs::exists(kFirebaseTools) &&
         run_to_end("/usr/bin/env", {"node", "--version"}, {}, std::chrono::seconds(10)).status ==
             0;
}

AuthEmulator::AuthEmulator(const fs::path& folder) {
  fs::create_directories(folder);
  // firebase-tools reads firebase.json from the folder it runs in; the shell moves there.
  process_ = std::make_unique<ChildProcess>(
      "/bin/sh",
      std::vector<std::string>{"-c",
                               "cd \"$KAVUN_UI_DIR\" && exec node \"$KAVUN_FIREBASE_TOOLS\" "
                               "emulators:start --only auth --project demo-kavun"},
      std::map<std::string, std::string>{{"KAVUN_UI_DIR", kUiDir.string()},
                                         {"KAVUN_FIREBASE_TOOLS", kFirebaseTools.string()},
                                         {"NO_UPDATE_NOTIFIER", "1"},
                                         {"FIREBASE_CLI_DISABLE_UPDATE_CHECK", "true"},
                                         {"CI", "true"}},
      folder / "auth-emulator.log");
  // Polls GET / every 250 ms until it answers 200, for at most 90 s. It throws with the log text
  // if the child ends first or the deadline passes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (true) {
    httplib::Client probe("127.0.0.1", kPort);
    if (auto reply = probe.Get("/"); reply && reply->status == 200) return;
    if (!process_->running() || std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("the Auth emulator did not start: " +
                               read_file(folder / "auth-emulator.log"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
}

}  // namespace kavun::testing
