#include "media/local_store.hpp"

#include <fstream>
#include <optional>
#include <system_error>
#include <thread>

namespace kavun::services::media {
namespace {

// Where `key` goes under `root`, its folder made; nothing when the file is already stored (a key
// names its content, so the stored file is the same).
Result<std::optional<std::filesystem::path>> place_for(const std::filesystem::path& root,
                                                       const std::string& key) {
  auto target = root / key;
  std::error_code error;
  if (std::filesystem::exists(target, error)) return std::optional<std::filesystem::path>();
  std::filesystem::create_directories(target.parent_path(), error);
  if (error) return fail(error.message());
  return std::optional<std::filesystem::path>(std::move(target));
}

}  // namespace

Status<> LocalStore::put(const std::string& key, const std::string& bytes,
                         const std::string& /*content_type*/) {
  const auto place = place_for(root_, key);
  if (!place) return fail(place.error());
  if (!*place) return Done{};
  const auto& target = **place;
  std::error_code error;
  // A name of its own per writer, so two writers of the same key never share a temporary.
  const auto temporary = target.parent_path() /
                         (".tmp-" + target.filename().string() + "-" +
                          std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())));
  bool written = false;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    written = !out.fail();
  }
  if (!written) {
    std::filesystem::remove(temporary, error);
    return fail("cannot write the file");
  }
  std::filesystem::rename(temporary, target, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return fail("cannot store the file");
  }
  return Done{};
}

Status<> LocalStore::put_file(const std::string& key, const std::filesystem::path& path,
                              const std::string& /*content_type*/) {
  const auto place = place_for(root_, key);
  if (!place) return fail(place.error());
  if (!*place) return Done{};
  std::error_code error;
  // The staging folder is on the same disk: the whole file appears at once.
  std::filesystem::rename(path, **place, error);
  if (error) return fail("cannot store the file: " + error.message());
  return Done{};
}

Result<std::filesystem::path> LocalStore::staging_folder() {
  std::error_code error;
  std::filesystem::create_directories(root_, error);
  if (error) return fail("cannot make the media folder: " + error.message());
  return root_;
}

Result<std::optional<StoredObject>> LocalStore::stat(const std::string& key) {
  std::error_code error;
  const auto size = std::filesystem::file_size(root_ / key, error);
  if (error == std::errc::no_such_file_or_directory) return std::optional<StoredObject>{};
  if (error) return fail(error.message());
  return std::optional<StoredObject>{StoredObject{size}};
}

Result<std::string> LocalStore::read(const std::string& key, std::uintmax_t offset,
                                     std::size_t length) {
  std::ifstream in(root_ / key, std::ios::binary);
  if (!in) return fail("cannot open " + key);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string bytes(length, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(length));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace kavun::services::media
