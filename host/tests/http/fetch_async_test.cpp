// The HTTP client driven by asio, against a local HTTP server.
#include "http/fetch_async.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>

#include "tests/auth/sign_in_peers.hpp"

namespace kavun::http {
namespace {

using namespace std::chrono_literals;

using LocalServer = kavun::testing::LocalHttpServer;

// Stores the reply in the promise once the coroutine's fetch finishes.
asio::awaitable<void> perform_into(FetchRequest request, std::promise<Result<FetchReply>>& reply) {
  reply.set_value(co_await fetch_async(std::move(request)));
}

// Starts the fetch on a strand of the context and blocks the calling thread until the reply
// arrives. The context must already be running on another thread, or `get()` never returns.
Result<FetchReply> run(asio::io_context& context, FetchRequest request) {
  std::promise<Result<FetchReply>> reply;
  asio::co_spawn(asio::make_strand(context), perform_into(std::move(request), reply),
                 asio::detached);
  return reply.get_future().get();
}

// The local peers speak plain http; kept bodies are bounded at 1 MiB as sign-in's are.
FetchRequest local_request(const std::string& url) {
  FetchRequest request;
  request.url = url;
  // The local servers speak plain http, so plain http must be allowed explicitly.
  request.allow_plain_http = true;
  // The 512 KiB body below fits this bound; the 2 MiB one exceeds it and fails.
  request.max_kept_body = 1024 * 1024;
  return request;
}

// Supplies the running context that `run` blocks on.
class HttpClientTest : public ::testing::Test {
 protected:
  auth::testing::TestRuntime runtime;
};

TEST_F(HttpClientTest, PostsTheFormAndReadsAnyStatus) {
  LocalServer server([](httplib::Server& s) {
    s.Post("/token", [](const httplib::Request& request, httplib::Response& response) {
      // A 400 status still comes back as a successful reply that carries the status, not as an
      // error.
      response.status = 400;
      response.set_content("got " + request.body, "text/plain");
    });
  });
  auto request = local_request(server.url("/token"));
  // The form body is sent as the request body, which the server echoes back.
  request.form_body = "a=1&b=2";

  auto reply = run(runtime.context(), request);

  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->status, 400);
  EXPECT_EQ(reply->body, "got a=1&b=2");
}

TEST_F(HttpClientTest, FollowsRedirectsAndSendsHeaders) {
  LocalServer server([](httplib::Server& s) {
    s.Get("/old", [](const httplib::Request&, httplib::Response& response) {
      // The client follows the redirect, and the server's reply to "/new" shows that the header
      // survived it.
      response.set_redirect("/new");
    });
    s.Get("/new", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(request.get_header_value("Authorization"), "text/plain");
    });
  });
  auto request = local_request(server.url("/old"));
  request.headers = {"Authorization: Bearer t"};

  auto reply = run(runtime.context(), request);

  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->body, "Bearer t");
}

TEST_F(HttpClientTest, ReadsLargeChunkedBodiesAndRefusesHugeOnes) {
  const std::string large(512 * 1024, 'x');
  LocalServer server([&](httplib::Server& s) {
    s.Get("/large", [&](const httplib::Request&, httplib::Response& response) {
      // Sends 16 KiB pieces until 512 KiB are out: 32 writes, then `done()`.
      response.set_chunked_content_provider(
          "text/plain", [&](size_t offset, httplib::DataSink& sink) {
            if (offset < large.size()) {
              sink.write(large.data() + offset, std::min<size_t>(16 * 1024, large.size() - offset));
            } else {
              sink.done();
            }
            return true;
          });
    });
    s.Get("/huge", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(std::string(2 * 1024 * 1024, 'y'), "text/plain");
    });
  });
  auto request = local_request(server.url("/large"));
  auto reply = run(runtime.context(), request);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->body, large);

  request.url = server.url("/huge");
  // The 2 MiB body is twice `max_kept_body`, so the fetch fails instead of keeping it.
  EXPECT_FALSE(run(runtime.context(), request));
}

TEST_F(HttpClientTest, WaitingForTheServerLeavesTheThreadFree) {
  // One runtime thread: the server only answers once that thread has run another task,
  // which it can only do if the transfer does not hold it.
  asio::io_context context;
  // Keeps `run()` from returning while the context is idle between tasks.
  auto work = asio::make_work_guard(context);
  std::thread runner([&] { context.run(); });
  std::mutex mutex;
  std::condition_variable ran;
  bool other_task_ran = false;
  LocalServer server([&](httplib::Server& s) {
    s.Get("/slow", [&](const httplib::Request&, httplib::Response& response) {
      // Posts work onto the only runtime thread and waits up to 20 s for it. The task runs only if
      // the fetch is not holding that thread.
      asio::post(context, [&] {
        const std::lock_guard lock(mutex);
        other_task_ran = true;
        ran.notify_all();
      });
      std::unique_lock lock(mutex);
      const bool free = ran.wait_for(lock, 20s, [&] { return other_task_ran; });
      response.set_content(free ? "free" : "blocked", "text/plain");
    });
  });
  auto request = local_request(server.url("/slow"));

  auto reply = run(context, request);

  // Releases the guard so `run()` can return, then joins the thread.
  work.reset();
  runner.join();
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->body, "free");
}

TEST_F(HttpClientTest, TransportFailuresAreErrors) {
  // Nothing listens on port 1, so the connection fails and is reported as an error.
  auto request = local_request("http://127.0.0.1:1/token");
  auto reply = run(runtime.context(), request);
  ASSERT_FALSE(reply);
  EXPECT_NE(reply.error().find("Couldn't connect to server"), std::string::npos) << reply.error();

  // A scheme the client does not handle also gives an error and not a reply.
  request.url = "gopher://127.0.0.1/";
  EXPECT_FALSE(run(runtime.context(), request));
}

}  // namespace
}  // namespace kavun::http
