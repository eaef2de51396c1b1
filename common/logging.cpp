/*
 * Sets up spdlog logging. init fills a shared sink list, and module registers one named logger per
 * module with those sinks, the prefix, the pattern and the Info level. The list starts with a
 * standard output sink, so loggers made before init still write somewhere. Loggers already created
 * keep the sinks they were built with, so init must run first.
 */
#include "common/logging.hpp"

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

spdlog::sink_ptr console_sink(Console console) {
  if (console == Console::standard_error) return std::make_shared<spdlog::sinks::stderr_sink_mt>();
  return std::make_shared<spdlog::sinks::stdout_sink_mt>();
}

std::optional<spdlog::sink_ptr> file_sink(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  // If the folder cannot be made, or spdlog cannot open the file, nothing is answered, and init
  // keeps only the console.
  if (error) return std::nullopt;
  try {
    return std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.string());
  } catch (const spdlog::spdlog_ex&) {
    return std::nullopt;
  }
}

}  // namespace

void init(const Setup& setup) {
  std::vector<spdlog::sink_ptr> chosen = {console_sink(setup.console)};
  if (setup.file) {
    if (auto file = file_sink(*setup.file)) chosen.push_back(*file);
  }
  sinks() = std::move(chosen);
  spdlog::set_level(spdlog::level::info);
  spdlog::flush_on(spdlog::level::info);
}

std::shared_ptr<spdlog::logger> module(const std::string& name) {
  // The lock keeps two threads from racing to register the same module.
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  const std::string target = kTargetPrefix + name;
  // An already registered name is reused, so repeated calls share one logger and register_logger
  // never sees a duplicate.
  if (auto existing = spdlog::get(target)) return existing;
  auto logger = std::make_shared<spdlog::logger>(target, sinks().begin(), sinks().end());
  logger->set_pattern(kPattern);
  logger->set_level(spdlog::level::info);
  logger->flush_on(spdlog::level::info);
  spdlog::register_logger(logger);
  return logger;
}

}  // namespace kavun::logging
