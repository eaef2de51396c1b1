/*
 * Keeps each user's stored upload bytes: upload_usage reads the running total and the largest
 * upload, and charge_upload records a file and adds its size within the caller's transaction. A
 * file the user already stored, matched by owner and hash, is accepted without a second charge.
 */
#include "music/upload_quota.hpp"

namespace kavun::services::music {
namespace {

using storage::as_integer;
using storage::SqlError;
using storage::SqlSession;

Result<std::int64_t, SqlError> used_bytes(SqlSession& session, const std::string& uid) {
  auto rows = session.query("SELECT bytes FROM upload_usage WHERE owner_uid = $1", {uid});
  if (!rows) return fail(rows.error());
  // A user with no usage row has used 0 bytes.
  return rows->empty() ? 0 : as_integer(rows->front()[0]);
}

}  // namespace

Result<UploadUsage, SqlError> upload_usage(SqlSession& session, const std::string& uid) {
  auto used = used_bytes(session, uid);
  if (!used) return fail(used.error());
  auto rows = session.query("SELECT MAX(size) FROM uploads WHERE owner_uid = $1", {uid});
  if (!rows) return fail(rows.error());
  // MAX over no uploads still returns one row holding NULL, which reads here as a largest size of
  // 0.
  const bool none = rows->empty() || !rows->front()[0];
  return UploadUsage{*used, none ? 0 : as_integer(rows->front()[0])};
}

Result<UploadCharge, SqlError> charge_upload(SqlSession& session, const std::string& uid,
                                             const std::string& sha256, std::int64_t size,
                                             std::int64_t quota, std::int64_t now) {
  auto recorded = session.query(
      "INSERT INTO uploads (owner_uid, sha256, size, created_at) VALUES ($1, $2, $3, $4)"
      " ON CONFLICT (owner_uid, sha256) DO NOTHING RETURNING sha256",
      {uid, sha256, size, now});
  if (!recorded) return fail(recorded.error());
  // Re-uploading the same hash adds nothing and is accepted, reporting the current total.
  if (recorded->empty()) {  // this user stored the same file before
    auto used = used_bytes(session, uid);
    if (!used) return fail(used.error());
    return UploadCharge{true, *used};
  }
  // A file larger than the whole quota is refused without touching the usage row.
  if (size <= quota) {
    // Adds the size unless the total would pass the quota; no row back means refused.
    auto charged = session.query(
        "INSERT INTO upload_usage (owner_uid, bytes) VALUES ($1, $2)"
        " ON CONFLICT (owner_uid) DO UPDATE SET bytes = upload_usage.bytes + excluded.bytes"
        " WHERE upload_usage.bytes + excluded.bytes <= $3 RETURNING bytes",
        {uid, size, quota});
    if (!charged) return fail(charged.error());
    if (!charged->empty()) return UploadCharge{true, as_integer(charged->front()[0])};
  }
  // On refusal the uploads row stays inserted; the caller rolls the transaction back.
  auto used = used_bytes(session, uid);
  if (!used) return fail(used.error());
  return UploadCharge{false, *used};
}

}  // namespace kavun::services::music
