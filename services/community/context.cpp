/*
 * Gives community routes their shared request steps: one database transaction per request,
 * committed or rolled back by the reply's status, and sign-in from the bearer token, with or
 * without a JSON body. signed_head and signed_body both go through signed_in_user.
 */
#include "community/context.hpp"

#include "auth/bearer_user.hpp"
#include "common/logging.hpp"
#include "core/json_input.hpp"

namespace kavun::services::community {

Reply in_transaction(const Context& context, storage::Access access, const TransactionWork& work) {
  Reply reply;
  auto done = context.database->transact(
      access, [&](storage::SqlSession& session) -> Result<storage::Outcome, storage::SqlError> {
        auto answered = work(session);
        if (!answered) return fail(answered.error());
        reply = std::move(*answered);
        // The reply is held outside the lambda so it is still there after transact returns.
        return reply.status < 400 ? storage::Outcome::commit : storage::Outcome::rollback;
      });
  // A storage error from work, or one reported by transact itself, ends up here and replaces any
  // reply with a 500.
  if (!done) {
    logging::module("community")->error("storage failure: {}", done.error());
    return error_reply(500, "The service could not complete the request");
  }
  return reply;
}

Result<std::string, Reply> signed_in_user(const Context& context, const http::Request& request) {
  auto uid = auth::bearer_user(*context.verifier, request.get_header_value("Authorization"));
  if (!uid) return fail(error_reply(uid.error().status, uid.error().text));
  return std::move(*uid);
}

http::HeadCheck signed_head(const Context& context) {
  // Captures context by value because the returned check outlives this call.
  return [context](const http::Request& request) -> std::optional<http::Response> {
    auto uid = signed_in_user(context, request);
    if (!uid) return response_of(uid.error());
    return std::nullopt;
  };
}

Result<SignedBody, Reply> signed_body(const Context& context, const http::Request& request) {
  // The token is checked before the body is parsed, so an unsigned request with a bad body gets
  // the sign-in refusal, not 400.
  auto uid = signed_in_user(context, request);
  if (!uid) return fail(uid.error());
  auto body = parse_json_object(request.body);
  if (!body) return fail(error_reply(400, body.error()));
  return SignedBody{std::move(*uid), std::move(*body)};
}

}  // namespace kavun::services::community
