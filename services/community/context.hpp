#pragma once
// What every community route needs: the database, the token check, and two helpers that
// give each request its sign-in and its one transaction.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/router.hpp"

#include "auth/token_verifier.hpp"
#include "common/result.hpp"
#include "core/clock.hpp"
#include "core/rate_limiter.hpp"
#include "core/reply.hpp"
#include "storage/database.hpp"

namespace kavun::services::community {

struct Context {
  std::shared_ptr<storage::Database> database;
  std::shared_ptr<auth::TokenVerifier> verifier;
  // Play reports are open to everybody: counted per client address.
  std::shared_ptr<RateLimiter> played_limiter = std::make_shared<RateLimiter>(0);
  std::string client_address_header;
};

using TransactionWork = std::function<Result<Reply, storage::SqlError>(storage::SqlSession&)>;

// Runs work in one transaction. A reply with a status of 400 or more rolls everything back,
// so a refused request leaves nothing half-written; a storage failure answers 500.
Reply in_transaction(const Context& context, storage::Access access, const TransactionWork& work);

// The signed-in user's uid from the "Authorization: Bearer …" header, or the 401 reply.
Result<std::string, Reply> signed_in_user(const Context& context, const http::Request& request);

// For routes with a body: refuses a request without a valid token from its headers alone,
// before its body is read.
http::HeadCheck signed_head(const Context& context);

// The signed-in user, then the request body as a JSON object; or the reply that refuses.
struct SignedBody {
  std::string uid;
  Json body;
};
Result<SignedBody, Reply> signed_body(const Context& context, const http::Request& request);

}  // namespace kavun::services::community
