/*
 * Checks that init creates the log file's missing folders, that module returns the same logger for
 * a repeated name under the shared prefix, and that info records reach the file while debug
 * records are dropped.
 */
#include "common/logging.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kavun::logging {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Logging, ModuleRecordsNameTheirTargetAndReachTheFile) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("kavun-logging-" + std::to_string(::getpid()));
  const auto file = folder / "logs" / "test.log";  // the folder is made on the way
  init({.console = Console::standard_error, .file = file});
  const auto log = module("sample");
  EXPECT_EQ(log, module("sample"));
  EXPECT_EQ(log->name(), "zemora_music_lib::sample");
  log->info("hello {}", 42);
  log->debug("below the level");
  const auto text = read_file(file);  // Info records are flushed as they are written
  EXPECT_NE(text.find("[zemora_music_lib::sample][info] hello 42\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("below the level"), std::string::npos) << text;
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kavun::logging
