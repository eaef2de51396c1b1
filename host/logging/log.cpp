#include "logging/log.hpp"

#include <mutex>
#include <vector>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace kavun::logging {
namespace {

constexpr const char* kTargetPrefix = "zemora_music_lib::";
constexpr const char* kPattern = "[%Y-%m-%d][%H:%M:%S][%n][%l] %v";

// spdlog's registry is process-wide by design; the sinks are set once before other threads run.
std::vector<spdlog::sink_ptr>& sinks() {
  static std::vector<spdlog::sink_ptr> shared = {std::make_shared<spdlog::sinks::stdout_sink_mt>()};
  return shared;
}

}  // namespace

void init(const std::filesystem::path& log_dir, const std::string& file_name) {
  std::error_code error;
  std::filesystem::create_directories(log_dir, error);
  if (!error) {
    try {
      sinks().push_back(
          std::make_shared<spdlog::sinks::basic_file_sink_mt>((log_dir / file_name).string()));
    } catch (const spdlog::spdlog_ex&) {
      // A log file that cannot be opened leaves standard output as the only sink.
    }
  }
  spdlog::set_level(spdlog::level::info);
  spdlog::flush_on(spdlog::level::info);
}

std::shared_ptr<spdlog::logger> module(const std::string& name) {
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  const std::string target = kTargetPrefix + name;
  if (auto existing = spdlog::get(target)) return existing;
  auto logger = std::make_shared<spdlog::logger>(target, sinks().begin(), sinks().end());
  logger->set_pattern(kPattern);
  logger->set_level(spdlog::level::info);
  spdlog::register_logger(logger);
  return logger;
}

}  // namespace kavun::logging
