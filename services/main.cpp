// kavun-services: the community service (and later the other local services) as one HTTP
// program. Reads its settings, opens the storage, serves until SIGINT or SIGTERM.
#include <csignal>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/service.hpp"
#include "common/logging.hpp"

namespace {

// The signals that stop the program.
sigset_t stop_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

// Waits for SIGINT/SIGTERM on a dedicated thread, then stops the server.
void stop_on_signal(kavun::services::Service& service) {
  std::thread([signals = stop_signals(), &service]() mutable {
    int received = 0;
    sigwait(&signals, &received);
    kavun::logging::module("services")->info("stopping on signal {}", received);
    service.stop();
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kavun::services;
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (const auto& arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::cout << settings_usage();
      return 0;
    }
  }
  // Records go to standard error, so standard output holds only what was asked for (--help).
  kavun::logging::init({.console = kavun::logging::Console::standard_error, .file = std::nullopt});
  auto log = kavun::logging::module("services");
  auto settings = Settings::load(args, kavun::process_environment());
  if (!settings) {
    std::cerr << "kavun-services: " << settings.error() << "\n\n" << settings_usage();
    return 2;
  }
  // Block the stop signals before any thread starts, so only the waiting thread sees them.
  const sigset_t signals = stop_signals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  auto service = Service::create(*settings);
  if (!service) {
    log->error("cannot start: {}", service.error());
    return 1;
  }
  auto port = (*service)->bind();
  if (!port) {
    log->error("cannot start: {}", port.error());
    return 1;
  }
  if (settings->firebase_project.empty()) {
    log->warn("no Firebase project configured: signed requests will be refused");
  }
  if (settings->auth_emulator) {
    log->warn("Auth emulator mode: unsigned ID tokens are accepted");
  }
  for (const auto& name : ignored_emulator_variables(*settings, kavun::process_environment())) {
    log->warn("{} is ignored: Auth emulator mode is only turned on by --auth-emulator", name);
  }
  if (const auto variable = kavun::process_environment()("KAVUN_DEV_SIGN_IN");
      variable && !variable->empty() && !settings->dev_sign_in) {
    log->warn(
        "KAVUN_DEV_SIGN_IN is ignored: development sign-in is only turned on by --dev-sign-in");
  }
  if (settings->dev_sign_in) {
    log->warn("development sign-in endpoints are on under /dev/oauth: local test accounts only");
  }
  log->info("media folder: {}", settings->media_dir);
  if (!settings->media_store.empty()) {
    log->info("uploads kept in {} at {} ({})", settings->media_store, settings->s3_endpoint,
              settings->s3_region);
  }
  log->info("storage: {}", redacted_database(settings->database));
  log->info("listening on {}", (*service)->listening_on());
  stop_on_signal(**service);
  (*service)->run();
  log->info("stopped");
  return 0;
}
