#pragma once
// Putting a new application bundle in place of the installed one. The swap is one atomic
// exchange of the two folders where the file system has it, so the bundle's path holds a whole
// program at every moment, even if the process dies half-way; elsewhere it is two renames, the
// old bundle waiting aside and put back when the second fails.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "updates/platform.hpp"

namespace kavun::updates {

inline constexpr const char* kMoveFailed = "Failed to move the new app into place";
inline constexpr const char* kAuthFailed = "Authentication failed or was cancelled";
inline constexpr const char* kPackageChanged =
    "the package changed after its signature was checked";

struct SwapPaths {
  std::filesystem::path bundle;       // the installed bundle, replaced
  std::filesystem::path replacement;  // the unpacked new bundle, on the bundle's file system
  std::filesystem::path aside;        // where the old bundle waits if two renames are needed
};

// The points of a swap a test may stop the process at, to see what a crash there leaves.
enum class SwapStep {
  Staged,      // the new bundle is unpacked and checked beside the old one; nothing moved yet
  Exchanged,   // the new bundle is in place; the old one is at `replacement`
  MovedAside,  // (two renames) the old bundle is at `aside`, the bundle's path is empty
};
using SwapObserver = std::function<void(SwapStep)>;

// True when the current user may create and rename entries in `folder`.
bool folder_writable(const std::filesystem::path& folder);

// The swap with the user's own rights; all three paths on one file system. The old bundle is
// removed once the new one is in place.
Status<> swap_bundle(const SwapPaths& paths, const SwapObserver& observe = {});

// What the privileged swap gets: the package whose signature was checked, the SHA-256 of the
// bytes that were checked, and the bundle to replace.
struct ElevatedSwap {
  std::filesystem::path package;
  std::string sha256;  // lower-case hex
  std::filesystem::path bundle;
};

// The install run by a shell with administrator rights, obtained through `elevation`; `prompt`
// is the program that asks for them (for example {"pkexec"}). It copies the package into a new
// folder beside the bundle that only the administrator can write, checks there that it is
// still the package whose signature was checked, unpacks it, hands it to the administrator and
// swaps it in. Leftovers of an earlier privileged install that ended half-way are recovered
// first.
Status<> swap_bundle_elevated(const ElevatedSwap& swap, Elevation elevation,
                              const std::vector<std::string>& prompt);

// The prompt program of each elevation kind.
std::vector<std::string> default_prompt(Elevation elevation);

}  // namespace kavun::updates
