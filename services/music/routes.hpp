#pragma once
// The music API: "/api/v1/music/search" (signed), "/api/v1/music/upload-local" (signed) and
// "/api/v1/trending/music" (open). Failures answer {"detail": text} with a fitting status.
#include <filesystem>
#include <memory>
#include <string>

#include "auth/token_verifier.hpp"
#include "core/http_server.hpp"
#include "media/media_store.hpp"
#include "music/offline_index.hpp"
#include "music/youtube_api.hpp"
#include "storage/database.hpp"

namespace kavun::services::music {

struct Context {
  std::shared_ptr<auth::TokenVerifier> verifier;
  std::shared_ptr<OfflineIndex> offline;
  std::shared_ptr<YouTubeApi> youtube;       // null: the offline index answers
  std::shared_ptr<media::MediaStore> store;  // where uploads are kept
  std::string media_base_url;                // public address of the /media route
  std::size_t upload_max_bytes = 0;
  std::shared_ptr<storage::Database> database;  // who stored which upload, for the quota
  std::size_t upload_quota_bytes = 0;           // stored upload bytes per account
};

void add_routes(HttpServer& http, const Context& context);

// The JSON body size that carries a file of `file_bytes` as base64, with room for the other
// members.
std::size_t upload_body_limit(std::size_t file_bytes);

}  // namespace kavun::services::music
