#include "core/log.hpp"

#include <mutex>

#include <spdlog/sinks/stdout_sinks.h>

namespace kavun::services::logging {
namespace {

constexpr const char* kTargetPrefix = "zemora_music_lib::";
constexpr const char* kPattern = "[%Y-%m-%d][%H:%M:%S][%n][%l] %v";

}  // namespace

std::shared_ptr<spdlog::logger> module(const std::string& name) {
  // spdlog's registry is process-wide by design; the lock keeps two threads from racing to
  // register the same module.
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  const std::string target = kTargetPrefix + name;
  if (auto existing = spdlog::get(target)) return existing;
  auto logger =
      std::make_shared<spdlog::logger>(target, std::make_shared<spdlog::sinks::stderr_sink_mt>());
  logger->set_pattern(kPattern);
  logger->set_level(spdlog::level::info);
  logger->flush_on(spdlog::level::info);
  spdlog::register_logger(logger);
  return logger;
}

}  // namespace kavun::services::logging
