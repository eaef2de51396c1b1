#pragma once
// "local_services_holder": who listens on a loopback port that the page is about to send a
// sign-in token to. The page sends tokens to a local service address only when the answer is
// kavun-services, so a program that took the port while the services were not running (a fresh
// install, a crash and restart) never receives one.
#include <functional>

#include "bridge/command.hpp"
#include "platform/shell.hpp"

namespace kavun::app {

// Who listens on `port`: ThisProgram means the kavun-services program beside this one, run by
// this user.
using ServicesHolderOf = std::function<platform::PortHolder(unsigned short port)>;

// Args {"port": 1…65535}; answers {"holder": "kavun-services" | "nobody" | "another program"}.
bridge::Command local_services_holder_command(ServicesHolderOf holder_of);

}  // namespace kavun::app
