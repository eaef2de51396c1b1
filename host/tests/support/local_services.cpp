/*
 * Starts the built kavun-services binary on a fixed loopback port with a scratch SQLite database
 * and the given media folder, then waits until it is ready. A separate helper runs the catalogue
 * generator to produce the demo media folder before the service is used.
 */
#include "tests/support/local_services.hpp"

#include <stdexcept>
#include <thread>

#include <httplib.h>

#include "tests/support/scratch_dir.hpp"

namespace kavun::testing {

namespace fs = std::filesystem;

LocalServices::LocalServices(const fs::path& media_dir, const fs::path& folder,
                             const std::vector<std::string>& extra_args) {
  fs::create_directories(folder);
  // The media base URL points back at this same service, under /media.
  const std::string base = "http://127.0.0.1:" + std::to_string(kPort);
  std::vector<std::string> args = {"--listen",         "127.0.0.1:" + std::to_string(kPort),
                                   "--database",       (folder / "services.sqlite3").string(),
                                   "--media-dir",      media_dir.string(),
                                   "--media-base-url", base + "/media"};
  // Extra arguments come last, after the fixed ones.
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  process_ =
      std::make_unique<ChildProcess>(fs::path(KAVUN_BUILD_DIR) / "kavun-services", args,
                                     std::map<std::string, std::string>{}, folder / "services.log");
  // Ready when this process says it listens and the port answers: an answer alone may come from
  // another program holding the port, while this one failed to bind and ended.
  const std::string listening = "listening on 127.0.0.1:" + std::to_string(kPort);
  // Checks every 100 ms for up to 30 s; if the child ends early, it throws with the log instead of
  // waiting out the deadline.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (true) {
    httplib::Client probe("127.0.0.1", kPort);
    // Both checks are needed: the port answer alone could come from another program, while the log
    // line alone could appear before the port accepts.
    if (read_file(folder / "services.log").find(listening) != std::string::npos && probe.Get("/")) {
      return;
    }
    if (!process_->running() || std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("kavun-services did not start on port " + std::to_string(kPort) +
                               ": " + read_file(folder / "services.log"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Runs the generator under node with a 4-minute limit.
fs::path ensure_demo_media() {
  const fs::path media = fs::path(KAVUN_BUILD_DIR) / "media";
  const auto output =
      run_to_end("/usr/bin/env",
                 {"node", (fs::path(KAVUN_SOURCE_DIR) / "scripts/catalogue/generate.mjs").string(),
                  "media", "--dir", media.string()},
                 {}, std::chrono::minutes(4));
  // A time-out leaves the status empty, and an empty optional compares unequal to 0, so a time-out
  // also throws.
  if (output.status != 0) throw std::runtime_error("demo media generation failed: " + output.text);
  return media;
}

}  // namespace kavun::testing
