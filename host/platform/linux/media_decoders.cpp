#include "platform/linux/media_decoders.hpp"

#include <cstdlib>

#include "common/environment.hpp"

namespace kavun::platform::linux_shell {
namespace {

// mpg123's decoder raised above FFmpeg's MP3 decoders: both come with the least rank a decoder
// is chosen with, where FFmpeg's wins by its name.
constexpr std::string_view kProgramRanks = "mpg123audiodec:SECONDARY";

}  // namespace

std::string feature_ranks_with(std::optional<std::string_view> existing) {
  // A program started by this one (after an update, the relaunched program) inherits the value.
  if (existing && existing->starts_with(kProgramRanks) &&
      (existing->size() == kProgramRanks.size() || (*existing)[kProgramRanks.size()] == ',')) {
    return std::string(*existing);
  }
  std::string ranks(kProgramRanks);
  if (existing && !existing->empty()) ranks.append(",").append(*existing);
  return ranks;
}

void prefer_light_media_decoders() {
  const std::string ranks = feature_ranks_with(process_environment()(kFeatureRankVariable));
  ::setenv(kFeatureRankVariable, ranks.c_str(), 1);
}

}  // namespace kavun::platform::linux_shell
