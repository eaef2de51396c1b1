#pragma once
// The media store in an S3-compatible object store (Amazon S3, Swift's S3 API, MinIO, …),
// addressed path-style: <endpoint>/<bucket>/<prefix><key>. Requests are signed with AWS
// Signature Version 4 by libcurl. The credentials go only to an https endpoint or to this
// machine, and never to the log.
#include <memory>
#include <string>

#include "media/media_store.hpp"

namespace kavun::services::media {

struct S3Location {
  std::string endpoint;  // scheme://host[:port], no path
  std::string region;
  std::string bucket;
  std::string prefix;  // empty, or a folder ending in "/"
  std::string access_key_id;
  std::string secret_access_key;
};

// Bucket and prefix from "s3://bucket[/prefix]"; the rest of the location is left empty.
Result<S3Location> parse_s3_address(const std::string& address);

// The credentials from a file of "name=value" lines (access_key_id, secret_access_key;
// lines starting with '#' are skipped), for deployments that keep them out of the environment.
Status<> read_s3_credentials(const std::string& file, S3Location& location);

class S3Store : public MediaStore {
 public:
  static Result<std::unique_ptr<S3Store>> create(S3Location location);

  Status<> put(const std::string& key, const std::string& bytes,
               const std::string& content_type) override;
  Status<> put_file(const std::string& key, const std::filesystem::path& path,
                    const std::string& content_type) override;
  Result<std::filesystem::path> staging_folder() override;
  Result<std::optional<StoredObject>> stat(const std::string& key) override;
  Result<std::string> read(const std::string& key, std::uintmax_t offset,
                           std::size_t length) override;
  std::string describe() const override;

 private:
  explicit S3Store(S3Location location) : location_(std::move(location)) {}
  std::string object_url(const std::string& key) const;

  S3Location location_;
};

}  // namespace kavun::services::media
