// "asset" URL paths: decoding and the scope check, against a real folder tree that holds a
// hidden folder, a link leading out of the scope and a link staying inside it. Whatever path
// is accepted must, once every link is resolved, lie inside the scope with no hidden name.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "assets/asset_file.hpp"
#include "assets/asset_scope.hpp"
#include "common/percent_encoding.hpp"
#include "support/must_hold.hpp"
#include "support/path_within.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using kavun::fuzz::must_hold;

void write_file(const fs::path& path) { std::ofstream(path) << "x"; }

// scratch/music (the scope): a.mp3, sub/b.ogg, .hidden/c.mp3, out -> ../outside,
// in -> sub, loop -> loop; scratch/outside/secret.mp3 lies beyond it.
struct Tree {
  kavun::fuzz::ScratchFolder scratch{"asset-path"};
  fs::path scope_root = scratch.path() / "music";
  Tree() {
    fs::create_directories(scope_root / "sub");
    fs::create_directories(scope_root / ".hidden");
    fs::create_directories(scratch.path() / "outside");
    write_file(scope_root / "a.mp3");
    write_file(scope_root / "sub" / "b.ogg");
    write_file(scope_root / ".hidden" / "c.mp3");
    write_file(scratch.path() / "outside" / "secret.mp3");
    fs::create_directory_symlink("../outside", scope_root / "out");
    fs::create_directory_symlink("sub", scope_root / "in");
    fs::create_symlink("loop", scope_root / "loop");
  }
};

bool inside_without_hidden(const fs::path& root, const fs::path& path) {
  const auto relative = kavun::fuzz::path_below(root, path);
  if (!relative) return false;
  for (const auto& name : *relative) {
    if (name.native().starts_with('.')) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Tree tree;
  static const kavun::assets::AssetScope scope({tree.scope_root});
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Paths are tried both as sent and under the scope's folder, so the fuzzer reaches the tree.
  static const std::string scope_prefix =
      "/" + kavun::percent_encode_component(tree.scope_root.string() + "/");
  for (const std::string& uri_path : {std::string(input), scope_prefix + std::string(input)}) {
    (void)kavun::assets::decode_asset_path(uri_path);
    const auto located = kavun::assets::locate_asset_file(uri_path, scope);
    if (!located) {
      must_hold(located.error().status == 403 || located.error().status == 404,
                "a refusal is 403 or 404");
      continue;
    }
    std::error_code error;
    const fs::path real = fs::canonical(*located, error);
    must_hold(!error, "an accepted file exists");
    must_hold(inside_without_hidden(tree.scope_root, real),
              "an accepted file lies inside the scope, below no hidden name");
    must_hold(fs::is_regular_file(real), "an accepted file is a regular file");
  }
  return 0;
}
