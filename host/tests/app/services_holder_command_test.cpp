// The page asks who holds a local service port before it sends a token there: the port it gives
// is checked, and the answer names kavun-services only for what the platform calls ours.
#include "app/services_holder_command.hpp"

#include <gtest/gtest.h>

#include "tests/support/recording_host.hpp"

namespace kavun::app {
namespace {

using bridge::Json;
using platform::PortHolder;

struct HolderCase {
  Json args;
  std::optional<std::string> holder;  // nullopt: the command fails
};

TEST(LocalServicesHolderCommand, ChecksThePortAndNamesTheHolder) {
  config::AppConfig config;
  config::AppPaths paths{"/nonexistent", "/nonexistent/logs"};
  testing::RecordingHost host;
  asio::io_context runtime;
  bridge::CommandContext context{config, paths, host, runtime};
  std::vector<unsigned short> asked;
  const auto command = local_services_holder_command([&asked](unsigned short port) {
    asked.push_back(port);
    return port == 8787   ? PortHolder::ThisProgram
           : port == 8788 ? PortHolder::Nobody
                          : PortHolder::OtherProgram;
  });
  const std::vector<HolderCase> cases = {
      {{{"port", 8787}}, "kavun-services"},
      {{{"port", 8788}}, "nobody"},
      {{{"port", 9000}}, "another program"},
      {{{"port", 65535}}, "another program"},
      {Json::object(), std::nullopt},
      {{{"port", "8787"}}, std::nullopt},
      {{{"port", 0}}, std::nullopt},
      {{{"port", 65536}}, std::nullopt},
      {{{"port", -8787}}, std::nullopt},
      {{{"port", 8787.5}}, std::nullopt},
      {{{"port", 8787 + 65536}}, std::nullopt},  // never wraps round to 8787
  };
  for (const auto& [args, holder] : cases) {
    const auto reply = command.body(args, context);
    if (holder) {
      ASSERT_TRUE(reply) << args.dump() << ": " << reply.error();
      EXPECT_EQ(*reply, (Json{{"holder", *holder}})) << args.dump();
    } else {
      EXPECT_FALSE(reply) << args.dump();
    }
  }
  EXPECT_EQ(asked, (std::vector<unsigned short>{8787, 8788, 9000, 65535}));
}

}  // namespace
}  // namespace kavun::app
