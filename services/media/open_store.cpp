/*
 * Builds the store the settings ask for. With no store address it is a LocalStore on the media
 * folder. Otherwise it is an S3Store: the bucket and prefix come from the address, and the
 * endpoint, region and keys come from the settings.
 */
#include "media/open_store.hpp"

#include "media/local_store.hpp"
#include "media/s3_store.hpp"

namespace kavun::services::media {

Result<std::shared_ptr<MediaStore>> open_media_store(const Settings& settings) {
  if (settings.media_store.empty()) {
    return std::shared_ptr<MediaStore>(std::make_shared<LocalStore>(settings.media_dir));
  }
  auto location = parse_s3_address(settings.media_store);
  if (!location) return fail(location.error());
  location->endpoint = settings.s3_endpoint;
  location->region = settings.s3_region;
  location->access_key_id = settings.s3_access_key_id;
  location->secret_access_key = settings.s3_secret_access_key;
  // Keys in the environment win; the file serves deployments that keep them out of it.
  const bool from_environment =
      !location->access_key_id.empty() && !location->secret_access_key.empty();
  // When the environment gives only one of the two keys, the file is read and must supply both.
  if (!from_environment && !settings.s3_credentials_file.empty()) {
    if (auto read = read_s3_credentials(settings.s3_credentials_file, *location); !read) {
      return fail(read.error());
    }
  }
  auto store = S3Store::create(std::move(*location));
  if (!store) return fail(store.error());
  return std::shared_ptr<MediaStore>(std::move(*store));
}

}  // namespace kavun::services::media
