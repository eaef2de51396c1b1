/*
 * Creates a uniquely named folder with mkdtemp and owns it. A move hands over ownership by
 * clearing the source's path, and destruction or move-assignment removes the whole folder tree.
 * random_suffix draws bytes from libsodium and returns them as hexadecimal text.
 */
#include "updates/temp_dir.hpp"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sodium.h>

namespace kavun::updates {

Result<TempDir> TempDir::create(const std::filesystem::path& parent, const std::string& prefix) {
  const std::string pattern = (parent / (prefix + "XXXXXX")).string();
  // mkdtemp rewrites the six X's in place, so it needs a writable, nul-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    return fail("cannot create a temporary folder in `" + parent.string() +
                "`: " + std::strerror(errno));
  }
  return TempDir(std::filesystem::path(name.data()));
}

// Clearing the source's path leaves its destructor nothing to remove.
TempDir::TempDir(TempDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

TempDir& TempDir::operator=(TempDir&& other) noexcept {
  if (this != &other) {
    // The folder this object already owns is removed before it takes over the other's.
    remove();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

TempDir::~TempDir() { remove(); }

void TempDir::remove() {
  // An empty path marks an object that was moved from or already removed.
  if (path_.empty()) return;
  std::error_code ignored;  // best effort: a leftover temporary folder does no harm
  std::filesystem::remove_all(path_, ignored);
  path_.clear();
}

std::string random_suffix() {
  if (sodium_init() < 0) return {};  // never expected: the library has no failing set-up here
  std::array<unsigned char, 8> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // 8 bytes give 16 hex characters plus a terminator, 17 in all.
  std::array<char, bytes.size() * 2 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  return hex.data();
}

}  // namespace kavun::updates
