#pragma once
// kavun-services on 127.0.0.1:8787, the address the built UI's catalogue and clients name, with
// the demo media and a scratch database; stopped when the value goes out of scope.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"

namespace kavun::testing {

class LocalServices {
 public:
  static constexpr unsigned short kPort = 8787;

  // Starts the service; throws when it does not answer in time. Its output goes to
  // `folder`/services.log. `extra_args` are added to its command line (the Auth emulator's
  // project, say).
  LocalServices(const std::filesystem::path& media_dir, const std::filesystem::path& folder,
                const std::vector<std::string>& extra_args = {});

 private:
  std::unique_ptr<ChildProcess> process_;
};

// The demo media folder (build/media), generated first when it is missing or stale (the
// generator keeps output that is up to date). Throws when generation fails.
std::filesystem::path ensure_demo_media();

}  // namespace kavun::testing
