#pragma once
// GET "/media/<path>": files of the media folder (catalogue audio, covers, channel videos and
// uploads) with their content type, byte ranges, an ETag and cache lifetimes. Uploaded files
// are named by their SHA-256, so they never change and may be cached for a year; the other
// files for a day.
#include <filesystem>

#include <httplib.h>

namespace kavun::services::media {

void add_routes(httplib::Server& server, const std::filesystem::path& media_dir);

}  // namespace kavun::services::media
