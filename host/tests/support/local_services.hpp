#pragma once
// kavun-services on 127.0.0.1:8787, the address the built UI's catalogue and clients name, with
// the demo media and a scratch database; stopped when the value goes out of scope.
#include <filesystem>
#include <memory>

#include "tests/support/child_process.hpp"

namespace kavun::testing {

class LocalServices {
 public:
  static constexpr unsigned short kPort = 8787;

  // Starts the service; throws when it does not answer in time. Its output goes to
  // `folder`/services.log.
  LocalServices(const std::filesystem::path& media_dir, const std::filesystem::path& folder);

 private:
  std::unique_ptr<ChildProcess> process_;
};

// The demo media folder (build/media), generated first when it is missing or stale (the
// generator keeps output that is up to date). Throws when generation fails.
std::filesystem::path ensure_demo_media();

}  // namespace kavun::testing
