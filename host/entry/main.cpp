// Kavun Music: keeps the machine awake, then assembles and runs the desktop host.
#include "app/run.hpp"
#include "bundle/bundle_types.hpp"
#include "keep_awake/keep_awake.hpp"
#include "platform/shell.hpp"

int main(int argc, char** argv) {
  kavun::keep_awake::start();
  return kavun::app::run(argc, argv, kavun::bundle::embedded_bundle(),
                         kavun::platform::create_shell);
}
