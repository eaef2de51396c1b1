#include "updates/archive_extract.hpp"

#include <memory>
#include <string>

#include <archive.h>
#include <archive_entry.h>

namespace kavun::updates {
namespace {

namespace fs = std::filesystem;

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;

constexpr std::size_t kBlockSize = 64 * 1024;

// A relative path without "..", so it stays below the folder it is joined to.
bool stays_inside(const std::string& text) {
  if (text.empty()) return false;
  const fs::path path(text);
  if (path.is_absolute() || path.has_root_name() || path.has_root_directory()) return false;
  for (const auto& part : path) {
    if (part == "..") return false;
  }
  return true;
}

// A ".." after a name: on disk it leaves wherever that name leads, which may be another link,
// so the target cannot be judged by its text ("a/l/.." is not "a" when a/l links to "..").
bool climbs_after_a_name(const fs::path& target) {
  bool named = false;
  for (const auto& part : target) {
    if (part == "..") {
      if (named) return true;
    } else if (part != "." && !part.empty()) {
      named = true;
    }
  }
  return false;
}

// A symbolic link's target, taken from the link's own folder, must stay inside the root.
bool link_stays_inside(const std::string& entry, const std::string& target) {
  if (target.empty()) return false;
  const fs::path link_target(target);
  if (link_target.is_absolute() || link_target.has_root_directory()) return false;
  if (climbs_after_a_name(link_target)) return false;
  // "al/" and "al/." name the link "al" on disk: its target is taken from the folder holding
  // "al", not from "al" itself.
  fs::path link = fs::path(entry).lexically_normal();
  if (!link.has_filename()) link = link.parent_path();
  const fs::path resolved = (link.parent_path() / link_target).lexically_normal();
  return resolved.empty() || (*resolved.begin() != ".." && !resolved.is_absolute());
}

// Checks an entry before it is unpacked under `root`, where the entries before it already are.
Status<> check_entry(archive_entry* entry, const fs::path& root) {
  const char* raw_name = archive_entry_pathname(entry);
  const std::string name = raw_name != nullptr ? raw_name : "";
  if (!stays_inside(name)) return fail("the package holds an unsafe path `" + name + "`");
  if (const char* hardlink = archive_entry_hardlink(entry); hardlink != nullptr) {
    if (!stays_inside(hardlink)) {
      return fail("the package holds a link pointing outside: `" + name + "`");
    }
    // A hard link to a symbolic link is a second symbolic link with the same target text,
    // read from the new name's folder: "x" beside "a/l" -> ".." would lead above the root.
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(root / hardlink, error))) {
      return fail("the package holds a hard link to a symbolic link: `" + name + "`");
    }
    return Done{};
  }
  switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
    case AE_IFDIR:
      return Done{};
    case AE_IFLNK: {
      const char* target = archive_entry_symlink(entry);
      if (target == nullptr || !link_stays_inside(name, target)) {
        return fail("the package holds a link pointing outside: `" + name + "`");
      }
      return Done{};
    }
    default:
      return fail("the package holds an entry of an unsupported kind: `" + name + "`");
  }
}

Status<> copy_data(archive* reader, archive* writer) {
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  while (true) {
    const int status = archive_read_data_block(reader, &block, &size, &offset);
    if (status == ARCHIVE_EOF) return Done{};
    if (status != ARCHIVE_OK) return fail(std::string(archive_error_string(reader)));
    if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK) {
      return fail(std::string(archive_error_string(writer)));
    }
  }
}

// Rebases the entry (and a hard link's target) under `root`.
void rebase(archive_entry* entry, const fs::path& root) {
  archive_entry_copy_pathname(entry, (root / archive_entry_pathname(entry)).c_str());
  if (const char* hardlink = archive_entry_hardlink(entry); hardlink != nullptr) {
    archive_entry_copy_hardlink(entry, (root / hardlink).c_str());
  }
}

}  // namespace

Status<> extract_tar_gz(const fs::path& archive_path, const fs::path& destination) {
  Reader reader(archive_read_new(), &archive_read_free);
  Writer writer(archive_write_disk_new(), &archive_write_free);
  if (!reader || !writer) return fail("could not start the archive reader");
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  // The library's own guards back up the checks above; owners are not restored.
  archive_write_disk_set_options(
      writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                        ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_NO_OVERWRITE);
  if (archive_read_open_filename(reader.get(), archive_path.c_str(), kBlockSize) != ARCHIVE_OK) {
    return fail("cannot open the package: " + std::string(archive_error_string(reader.get())));
  }
  // The real path, so the library's symlink guard does not trip over links above the folder.
  std::error_code error;
  const fs::path root = fs::canonical(destination, error);
  if (error) return fail("cannot use the unpack folder: " + error.message());
  archive_entry* entry = nullptr;
  while (true) {
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK) {
      return fail("the package is not a valid archive: " +
                  std::string(archive_error_string(reader.get())));
    }
    if (auto safe = check_entry(entry, root); !safe) return safe;
    rebase(entry, root);
    if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
      return fail("cannot unpack the package: " + std::string(archive_error_string(writer.get())));
    }
    if (archive_entry_size(entry) > 0) {
      if (auto copied = copy_data(reader.get(), writer.get()); !copied) {
        return fail("cannot unpack the package: " + copied.error());
      }
    }
    if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
      return fail("cannot unpack the package: " + std::string(archive_error_string(writer.get())));
    }
  }
  if (archive_write_close(writer.get()) != ARCHIVE_OK) {
    return fail("cannot unpack the package: " + std::string(archive_error_string(writer.get())));
  }
  return Done{};
}

}  // namespace kavun::updates
