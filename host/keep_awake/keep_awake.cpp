#include "keep_awake/keep_awake.hpp"

namespace kavun::keep_awake {

void start() noexcept {}

}  // namespace kavun::keep_awake
