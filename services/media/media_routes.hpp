#pragma once
// GET "/media/<path>": files of the media folder (catalogue audio, covers, channel videos and
// uploads) with their content type, byte ranges, an ETag and cache lifetimes. Uploaded files
// are named by their SHA-256, so they never change and may be cached for a year; the other
// files for a day. When uploads are kept in an object store, "/media/uploads/…" answers from
// the store (byte ranges read from it as asked); everything else stays in the folder.
#include <filesystem>
#include <memory>

#include "core/router.hpp"

#include "media/media_store.hpp"

namespace kavun::services::media {

// `uploads` null: uploads are files of the media folder like the rest.
void add_routes(http::Router& server, const std::filesystem::path& media_dir,
                std::shared_ptr<MediaStore> uploads);

}  // namespace kavun::services::media
