/*
 * Builds the bridge command that reports which program listens on a loopback port. It checks the
 * "port" argument, asks the supplied lookup on the main thread and turns the lookup's answer into
 * one of three names that the page compares against.
 */
#include "app/services_holder_command.hpp"

namespace kavun::app {
namespace {

// OtherProgram, and any value outside the enum, falls through to the final return, so only the two
// known holders get their own name.
const char* holder_name(platform::PortHolder holder) {
  switch (holder) {
    case platform::PortHolder::ThisProgram:
      return "kavun-services";
    case platform::PortHolder::Nobody:
      return "nobody";
    case platform::PortHolder::OtherProgram:
      break;
  }
  return "another program";
}

}  // namespace

bridge::Command local_services_holder_command(ServicesHolderOf holder_of) {
  // A few reads of /proc: quick enough for the main thread, where the shell's calls belong.
  return {"local_services_holder", bridge::RunsOn::MainThread,
          [holder_of = std::move(holder_of)](const bridge::Json& args,
                                             bridge::CommandContext&) -> bridge::CommandResult {
            const auto port = args.find("port");
            // The range is checked before the cast to unsigned short, so 70000 is refused rather
            // than wrapped to 4464.
            if (port == args.end() || !port->is_number_integer() || port->get<int64_t>() < 1 ||
                port->get<int64_t>() > 65535) {
              return fail("port must be a whole number from 1 to 65535");
            }
            const auto holder = holder_of(static_cast<unsigned short>(port->get<int64_t>()));
            return bridge::Json{{"holder", holder_name(holder)}};
          }};
}

}  // namespace kavun::app
