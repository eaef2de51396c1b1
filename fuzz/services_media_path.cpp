// The part of a media request path after "/media/", against a real media folder that holds a
// link leading out of it and a link staying inside. A path that is accepted names a regular
// file that, with every link resolved, lies inside the folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "media/media_path.hpp"
#include "support/must_hold.hpp"
#include "support/path_within.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using kavun::fuzz::must_hold;

// scratch/media: a.mp3, covers/b.jpg, out -> ../outside, in -> covers, self -> self;
// scratch/outside/secret.mp3 lies beyond it.
struct Tree {
  kavun::fuzz::ScratchFolder scratch{"media-path"};
  fs::path root = scratch.path() / "media";
  Tree() {
    fs::create_directories(root / "covers");
    fs::create_directories(scratch.path() / "outside");
    std::ofstream(root / "a.mp3") << "x";
    std::ofstream(root / "covers" / "b.jpg") << "x";
    std::ofstream(scratch.path() / "outside" / "secret.mp3") << "x";
    fs::create_directory_symlink("../outside", root / "out");
    fs::create_directory_symlink("covers", root / "in");
    fs::create_symlink("self", root / "self");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Tree tree;
  const std::string_view relative(reinterpret_cast<const char*>(data), size);
  const auto file = kavun::services::media::resolve_media_path(tree.root, relative);
  if (!file) return 0;
  std::error_code error;
  const fs::path real = fs::canonical(*file, error);
  must_hold(!error && real == *file, "an accepted path is the file's real path");
  must_hold(kavun::fuzz::path_below(tree.root, real).has_value(),
            "an accepted file lies inside the media folder");
  must_hold(fs::is_regular_file(real), "an accepted file is a regular file");
  return 0;
}
