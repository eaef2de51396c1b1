#pragma once
// The media store the settings name: the local media folder by default, an S3-compatible
// object store for "--media-store s3://bucket[/prefix]".
#include <memory>

#include "core/settings.hpp"
#include "media/media_store.hpp"

namespace kavun::services::media {

Result<std::shared_ptr<MediaStore>> open_media_store(const Settings& settings);

// True when uploads live somewhere else than the media folder.
inline bool uploads_elsewhere(const Settings& settings) { return !settings.media_store.empty(); }

}  // namespace kavun::services::media
