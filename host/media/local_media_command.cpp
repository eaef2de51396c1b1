/*
 * Builds the main-thread bridge command that returns the base address captured at start-up; an
 * empty base is reported as a failure.
 */
#include "media/local_media_command.hpp"

namespace kavun::media {

bridge::Command local_media_base_command(std::string base) {
  return {"local_media_base", bridge::RunsOn::MainThread,
          [base = std::move(base)](const bridge::Json&,
                                   bridge::CommandContext&) -> bridge::CommandResult {
            if (base.empty()) return fail("the local media route is not running");
            return bridge::Json{{"base", base}};
          }};
}

}  // namespace kavun::media
