// Where no service manager holds the services' address, the program starts kavun-services
// itself: on the local ports of the page's service addresses that nobody holds, with the
// catalogue media copied into the user's media folder (never over the user's files), and stops
// it when the value ends. The real kavun-services of this build is started on a free port.
#include "app/local_services.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "tests/support/child_process.hpp"
#include "tests/support/scratch_dir.hpp"

namespace kavun::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::PortHolder;

struct PortsCase {
  const char* addresses;
  std::vector<unsigned short> ports;
};

TEST(LocalServices, FindsTheLocalPortsAmongThePagesServiceAddresses) {
  const std::vector<PortsCase> cases = {
      {R"({"music":"http://127.0.0.1:8787","community":"http://127.0.0.1:8787"})", {8787}},
      {R"({"music":"http://localhost:9000","community":"http://[::1]:9001/api"})", {9000, 9001}},
      {R"({"music":"http://127.0.0.1","community":"http://127.0.0.1:8787/"})", {80, 8787}},
      // Remote and https addresses are not ours to start; neither are names that look local.
      {R"({"music":"https://api.kavun.app","community":"https://127.0.0.1:8787"})", {}},
      {R"({"music":"http://127.0.0.1.evil.example:8787","community":""})", {}},
      {R"({"music":"http://127.0.0.1:0","community":"http://127.0.0.1:99999"})", {}},
      {R"({"music":8787,"community":null})", {}},
      {R"(["http://127.0.0.1:8787"])", {}},
      {"not json", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(local_service_ports(c.addresses), c.ports) << c.addresses;
  }
}

TEST(LocalServices, PlansTheInstalledLayoutAndTheServicesMediaFolder) {
  const auto plan = local_services_plan("/usr/bin/kavun-music", "/home/a/.local/share/app",
                                        "/home/a/.local/state/app/logs", fixed_environment({}));
  EXPECT_EQ(plan.program, "/usr/bin/kavun-services");
  EXPECT_EQ(plan.catalogue_media, "/usr/share/kavun-music/media");
  EXPECT_EQ(plan.media_dir, "/home/a/.local/share/app/media");
  EXPECT_EQ(plan.database, "/home/a/.local/share/app/kavun-services.sqlite3");
  EXPECT_EQ(plan.log_file, "/home/a/.local/state/app/logs/kavun-services.log");
  const auto chosen = local_services_plan(
      "/opt/k/bin/kavun-music", "/d", "/l",
      fixed_environment({{"KAVUN_SERVICES_MEDIA_DIR", "/srv/media"},
                         {"KAVUN_SERVICES_DATABASE", "postgresql://k:secret@db/kavun"}}));
  EXPECT_EQ(chosen.media_dir, "/srv/media");
  EXPECT_EQ(chosen.database, "");  // read by the services from the environment
}

TEST(LocalServices, CopiesMissingMediaWithoutOverwritingAndKeepsLinks) {
  testing::ScratchDir scratch;
  const fs::path from = scratch.path() / "catalogue";
  const fs::path to = scratch.path() / "user" / "media";
  scratch.write("catalogue/audio/a.mp3", "catalogue a");
  scratch.write("catalogue/audio/b.mp3", "catalogue b");
  fs::create_symlink("a.mp3", from / "audio" / "c.mp3");
  scratch.write("user/media/audio/b.mp3", "the user's upload");

  ASSERT_TRUE(copy_missing_files(from, to).ok());
  EXPECT_EQ(testing::read_file(to / "audio" / "a.mp3"), "catalogue a");
  EXPECT_EQ(testing::read_file(to / "audio" / "b.mp3"), "the user's upload");
  ASSERT_TRUE(fs::is_symlink(to / "audio" / "c.mp3"));
  EXPECT_EQ(fs::read_symlink(to / "audio" / "c.mp3"), "a.mp3");
  // Again, as every start does: nothing changes and nothing fails.
  ASSERT_TRUE(copy_missing_files(from, to).ok());
  EXPECT_EQ(testing::read_file(to / "audio" / "b.mp3"), "the user's upload");
  EXPECT_FALSE(copy_missing_files(scratch.path() / "missing", to).ok());
}

class LocalServicesStart : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path bin = scratch_.path() / "usr" / "bin";
    fs::create_directories(bin);
    fs::copy_file(fs::path(KAVUN_BUILD_DIR) / "kavun-services", bin / "kavun-services");
    scratch_.write("usr/share/kavun-music/media/covers/one.svg", "<svg/>");
    plan_ = local_services_plan(bin / "kavun-music", scratch_.path() / "data",
                                scratch_.path() / "logs", fixed_environment({}));
  }

  // Who holds the port, as far as a connection tells: the test's stand-in for the /proc check.
  static PortHolder answers_as_holder(unsigned short port) {
    return testing::port_answers(port) ? PortHolder::ThisProgram : PortHolder::Nobody;
  }

  testing::ScratchDir scratch_;
  LocalServicesPlan plan_;
};

TEST_F(LocalServicesStart, StartsTheServicesWhereNobodyListensAndStopsThemAtTheEnd) {
  const unsigned short port = testing::free_port();
  auto started = start_local_services(port, plan_, answers_as_holder, 20s);
  ASSERT_TRUE(started.ok()) << started.error() << "\n" << testing::read_file(plan_.log_file);
  ASSERT_TRUE(started->has_value());
  EXPECT_TRUE(testing::port_answers(port));
  EXPECT_TRUE(fs::exists(plan_.database)) << "the services keep their data in the user's folder";
  // The catalogue media is in the user's media folder, which the services serve.
  EXPECT_EQ(testing::read_file(plan_.media_dir / "covers" / "one.svg"), "<svg/>");
  const auto served = testing::run_to_end(
      "/usr/bin/curl", {"-s", "http://127.0.0.1:" + std::to_string(port) + "/media/covers/one.svg"},
      {}, 10s);
  EXPECT_EQ(served.text, "<svg/>");

  const pid_t pid = (*started)->pid();
  started = std::optional<platform::ServicesProcess>();  // the program ends
  EXPECT_FALSE(testing::port_answers(port));
  EXPECT_NE(::kill(pid, 0), 0) << "the services still run";
}

TEST_F(LocalServicesStart, TheServicesEndWhenTheProgramIsKilled) {
  const unsigned short port = testing::free_port();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // A stand-in for the program: it starts the services and is killed without a chance to stop
  // them.
  const pid_t program = ::fork();
  if (program == 0) {
    ::close(ready[0]);
    auto started = start_local_services(port, plan_, answers_as_holder, 20s);
    const char answer = started.ok() && started->has_value() ? 'y' : 'n';
    (void)::write(ready[1], &answer, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(answer, 'y') << testing::read_file(plan_.log_file);
  EXPECT_TRUE(testing::port_answers(port));
  ::kill(program, SIGKILL);
  ::waitpid(program, nullptr, 0);
  bool ended = false;
  for (int i = 0; i < 100 && !ended; ++i) {
    ended = !testing::port_answers(port);
    if (!ended) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(ended) << "the services outlived the killed program";
}

TEST_F(LocalServicesStart, LeavesAHeldPortAloneAndSaysWhatFailed) {
  for (const auto holder : {PortHolder::ThisProgram, PortHolder::OtherProgram}) {
    const auto started = start_local_services(
        testing::free_port(), plan_, [holder](unsigned short) { return holder; }, 5s);
    ASSERT_TRUE(started.ok()) << started.error();
    EXPECT_FALSE(started->has_value());
  }
  EXPECT_FALSE(fs::exists(plan_.media_dir)) << "nothing was prepared for a port in use";
  EXPECT_FALSE(fs::exists(plan_.database.parent_path()));

  auto missing = plan_;
  missing.program = scratch_.path() / "nowhere" / "kavun-services";
  const auto not_there = start_local_services(testing::free_port(), missing, answers_as_holder, 5s);
  ASSERT_FALSE(not_there.ok());
  EXPECT_NE(not_there.error().find("is missing"), std::string::npos) << not_there.error();

  // A program that ends at once (here: refusing its arguments) is reported, not waited for.
  auto failing = plan_;
  failing.program = "/bin/false";
  const auto ended = start_local_services(testing::free_port(), failing, answers_as_holder, 20s);
  ASSERT_FALSE(ended.ok());
  EXPECT_NE(ended.error().find("ended at its start"), std::string::npos) << ended.error();
}

}  // namespace
}  // namespace kavun::app
