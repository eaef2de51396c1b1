// Update packages through the extractor into a scratch folder. The input describes a list of
// entries (files, folders, symbolic and hard links, a FIFO, with any names and targets) that
// is written as a real .tar.gz; inputs starting with 0xFF are used as the package bytes as
// they are. Whatever the extractor accepts, nothing may appear beside the unpack folder, every
// symbolic link inside it must lead inside it (followed to the end, a missing target judged by
// where it would be made), and no file inside it may have a name outside it (a hard link).
#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <fuzzer/FuzzedDataProvider.h>

#include "support/must_hold.hpp"
#include "support/scratch_folder.hpp"
#include "updates/archive_extract.hpp"

namespace {

namespace fs = std::filesystem;
using kavun::fuzz::must_hold;

constexpr unsigned kTypes[] = {AE_IFREG, AE_IFDIR, AE_IFLNK, AE_IFREG, AE_IFIFO};

// Entries drawn from the input, written as a gzip-compressed tar to `file`.
void write_package(FuzzedDataProvider& input, const fs::path& file) {
  std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(),
                                                                 &archive_write_free);
  archive_write_add_filter_gzip(writer.get());
  archive_write_set_format_pax_restricted(writer.get());
  if (archive_write_open_filename(writer.get(), file.c_str()) != ARCHIVE_OK) std::abort();
  for (int count = 0; count < 8 && input.remaining_bytes() > 0; ++count) {
    const std::size_t kind = input.ConsumeIntegralInRange<std::size_t>(0, std::size(kTypes) - 1);
    const std::string path = input.ConsumeRandomLengthString(48);
    const std::string target = input.ConsumeRandomLengthString(48);
    const std::string content = input.ConsumeRandomLengthString(64);
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                        &archive_entry_free);
    archive_entry_set_pathname(entry.get(), path.c_str());
    archive_entry_set_filetype(entry.get(), kTypes[kind]);
    archive_entry_set_perm(entry.get(), kTypes[kind] == AE_IFDIR ? 0755 : 0644);
    const bool hard_link = kind == 3;
    if (hard_link) archive_entry_set_hardlink(entry.get(), target.c_str());
    if (kTypes[kind] == AE_IFLNK) archive_entry_set_symlink(entry.get(), target.c_str());
    const bool has_data = kTypes[kind] == AE_IFREG && !hard_link;
    archive_entry_set_size(entry.get(), has_data ? static_cast<la_int64_t>(content.size()) : 0);
    if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK) continue;
    if (has_data && !content.empty()) {
      archive_write_data(writer.get(), content.data(), content.size());
    }
  }
  archive_write_close(writer.get());
}

bool inside(const fs::path& root, const fs::path& path) {
  auto r = root.begin();
  auto p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (p == path.end() || *r != *p) return false;
  }
  return true;
}

// Where an absolute path leads, followed one name at a time as the system would open it: a link
// is replaced by its target, ".." goes up from wherever the walk is. A name that does not exist
// is taken as it is, so a link to a file not there yet is judged by where that file would be
// created ("../newfile" is outside). Nothing for a loop of links.
std::optional<fs::path> where_it_leads(const fs::path& path) {
  std::deque<fs::path> rest(path.begin(), path.end());
  fs::path reached = "/";
  for (int hops = 0; !rest.empty();) {
    const fs::path name = rest.front();
    rest.pop_front();
    if (name.empty() || name == "." || name == "/") continue;
    if (name == "..") {
      reached = reached.parent_path();
      continue;
    }
    const fs::path next = reached / name;
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(next, error))) {
      reached = next;
      continue;
    }
    if (++hops > 40) return std::nullopt;
    const fs::path target = fs::read_symlink(next, error);
    if (error) return std::nullopt;
    if (target.is_absolute()) reached = "/";
    rest.insert(rest.begin(), target.begin(), target.end());
  }
  return reached;
}

void check_unpacked(const fs::path& scratch, const fs::path& root) {
  for (const auto& item : fs::directory_iterator(scratch)) {
    must_hold(item.path() == root || item.path().filename() == "package.tar.gz",
              "nothing lands beside the unpack folder");
  }
  // Names inside the folder per file (device, inode), against the file's own count of names.
  std::map<std::pair<dev_t, ino_t>, std::pair<nlink_t, nlink_t>> names;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_symlink()) {
      const auto leads_to = where_it_leads(it->path());
      if (!leads_to) continue;  // a loop of links leads nowhere, so not outside either
      must_hold(inside(root, *leads_to),
                "every unpacked link leads inside the unpack folder, its target there or not");
      continue;
    }
    struct stat about {};
    if (::lstat(it->path().c_str(), &about) != 0 || !S_ISREG(about.st_mode)) continue;
    auto& [inside_count, total] = names[{about.st_dev, about.st_ino}];
    ++inside_count;
    total = about.st_nlink;
  }
  for (const auto& [file, count] : names) {
    must_hold(count.first == count.second,
              "every name of an unpacked file is inside the unpack folder (no hard link out)");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const kavun::fuzz::ScratchFolder scratch("archive");
  const fs::path package = scratch.path() / "package.tar.gz";
  const fs::path root = scratch.path() / "unpacked";
  for (const auto& item : fs::directory_iterator(scratch.path())) fs::remove_all(item.path());
  fs::create_directory(root);
  if (size > 0 && data[0] == 0xFF) {
    std::ofstream(package, std::ios::binary)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  } else {
    FuzzedDataProvider input(data, size);
    write_package(input, package);
  }
  (void)kavun::updates::extract_tar_gz(package, root);
  check_unpacked(scratch.path(), root);
  return 0;
}
