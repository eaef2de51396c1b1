#include "community/context.hpp"

#include <chrono>

#include "core/log.hpp"

namespace kavun::services::community {

Reply in_transaction(const Context& context, storage::Access access, const TransactionWork& work) {
  Reply reply;
  auto done = context.database->transact(
      access, [&](storage::SqlSession& session) -> Result<storage::Outcome, storage::SqlError> {
        auto answered = work(session);
        if (!answered) return fail(answered.error());
        reply = std::move(*answered);
        return reply.status < 400 ? storage::Outcome::commit : storage::Outcome::rollback;
      });
  if (!done) {
    logging::module("community")->error("storage failure: {}", done.error());
    return error_reply(500, "The service could not complete the request");
  }
  return reply;
}

Result<std::string, Reply> signed_in_user(const Context& context, const httplib::Request& request) {
  if (!context.verifier->configured()) {
    return fail(error_reply(503, "Sign-in is not configured on this service"));
  }
  const auto header = request.get_header_value("Authorization");
  constexpr std::string_view kBearer = "Bearer ";
  if (header.size() <= kBearer.size() || header.compare(0, kBearer.size(), kBearer) != 0) {
    return fail(error_reply(401, "Not authenticated"));
  }
  auto uid = context.verifier->verify(std::string_view(header).substr(kBearer.size()));
  if (!uid) return fail(error_reply(401, "Invalid ID token: " + uid.error()));
  return std::move(*uid);
}

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace kavun::services::community
