#pragma once
#include <functional>
#include <memory>

#include "bundle/bundle_types.hpp"
#include "common/result.hpp"
#include "platform/shell.hpp"

namespace kavun::app {

using ShellFactory = std::function<Result<std::unique_ptr<platform::Shell>>(
    int& argc, char**& argv, const platform::ShellOptions&)>;

// Assembles the application (configuration, embedded UI, local UI server, bridge, window)
// and runs it until the main window closes. Returns the process exit code.
int run(int argc, char** argv, const bundle::EmbeddedBundle& bundle,
        const ShellFactory& make_shell);

}  // namespace kavun::app
