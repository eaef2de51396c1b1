#pragma once
// Each account's share of the upload storage. A user is charged once per distinct file
// (uploading the same bytes again costs nothing), and a charge that would pass the quota is
// refused. Runs inside the caller's write transaction: on PostgreSQL the charge locks the
// user's usage row until the transaction ends, so two uploads of one user take turns and
// cannot both slip under the quota; SQLite's write transactions already take turns.
#include <cstdint>
#include <string>

#include "common/result.hpp"
#include "storage/database.hpp"

namespace kavun::services::music {

struct UploadCharge {
  bool accepted = false;
  std::int64_t used = 0;  // the user's stored bytes, after the charge when accepted
};

struct UploadUsage {
  std::int64_t used = 0;     // the user's stored bytes
  std::int64_t largest = 0;  // the user's largest stored file
};

// What the user stores now, read before an upload's body arrives.
Result<UploadUsage, storage::SqlError> upload_usage(storage::SqlSession& session,
                                                    const std::string& uid);

Result<UploadCharge, storage::SqlError> charge_upload(storage::SqlSession& session,
                                                      const std::string& uid,
                                                      const std::string& sha256, std::int64_t size,
                                                      std::int64_t quota, std::int64_t now);

}  // namespace kavun::services::music
