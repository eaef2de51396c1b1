/*
 * Tests the bridge dispatcher end to end on a command table with main-thread and runtime commands,
 * a table of shell operations and a context built from the config, data paths, a recording host
 * and an asio runtime. The fixture's call helper builds a fresh dispatcher for each call,
 * dispatches with a responder that fills a promise, then turns the runtime until the answer
 * arrives. The cases cover unknown names, argument errors, the ACL check on origin, frame and
 * window, exceptions turned into error text, the reply envelope, and runtime commands answered
 * later.
 */
#include "bridge/dispatcher.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "bridge/args.hpp"
#include "tests/support/recording_host.hpp"

namespace kavun::bridge {
namespace {

using testing::RecordingHost;

// Holds four commands, two on the main thread and two on the runtime; bodies_run_ rises only when
// echo_dir gets past its argument check, so tests can show that a rejected call never ran a body.
class DispatcherTest : public ::testing::Test {
 protected:
  DispatcherTest() {
    commands_ = {
        {"echo_dir", RunsOn::MainThread,
         [this](const Json& args, CommandContext&) -> CommandResult {
           auto dir = string_arg(args, "dirPath", "echo_dir");
           // The error text from string_arg is passed on through fail; the expected messages in
           // RejectsUnknownNamesAndBadArguments show its wording.
           if (!dir) return fail(dir.error());
           ++bodies_run_;
           return Json{{"path", *dir}, {"name", "n"}};
         }},
        {"slow_task", RunsOn::Runtime,
         [](const Json&, CommandContext&) -> CommandResult {
           // Any numeric result counts as success; slow_task only shows that a runtime call still
           // gets an answer.
           return Json(std::hash<std::thread::id>{}(std::this_thread::get_id()));
         }},
        {"throws_here", RunsOn::MainThread,
         [](const Json& args, CommandContext&) -> CommandResult {
           // at() on a key that is not there throws, so this body exercises the exception path on
           // the main thread.
           return Json(args.at("missing").get<int>());  // nlohmann throws out_of_range
         }},
        {"throws_later", RunsOn::Runtime,
         [](const Json&, CommandContext&) -> CommandResult { throw std::bad_alloc(); }},
    };
  }

  // Of the two shell operations, window.start_drag answers, while window.title throws before it
  // calls its responder because the arguments have no "path"; the default source is the "main"
  // window at the origin the ACL accepts.
  CommandResult call(const std::string& name, Json args = Json::object(),
                     CallSource source = {"main", "http://localhost:3001", true}) {
    Dispatcher dispatcher(
        commands_,
        {{"window.start_drag", [](const Json&, Responder r) { r(Json("dragged")); }},
         {"window.title",
          [](const Json& args, Responder) { (void)args.at("path").get<std::string>(); }}},
        context_);
    // Capturing the promise by reference is sound only because the loop below waits for the answer
    // before the helper returns.
    std::promise<CommandResult> answer;
    dispatcher.dispatch({name, std::move(args), std::move(source)},
                        [&answer](CommandResult result) { answer.set_value(std::move(result)); });
    auto future = answer.get_future();
    // Runtime tasks need the runtime to turn (again, when an earlier call let it run out of work).
    runtime_.restart();
    // A main-thread command may answer inside dispatch, so the future can be ready before the
    // runtime turns at all; each wait is capped at 100 ms and repeated.
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      runtime_.run_one_for(std::chrono::milliseconds(100));
    }
    return future.get();
  }

  config::AppConfig config_ = config::make_app_config();
  config::AppPaths paths_{"/tmp/data", "/tmp/logs"};
  RecordingHost host_;
  asio::io_context runtime_;
  // Built from the four members above it, so those must stay declared before it to be constructed
  // first.
  CommandContext context_{config_, paths_, host_, runtime_};
  std::vector<Command> commands_;
  int bodies_run_ = 0;
};

TEST_F(DispatcherTest, AnswersKnownCommandsWithMembersSortedByName) {
  const auto result = call("echo_dir", {{"dirPath", "/music"}});
  ASSERT_TRUE(result) << result.error();
  // The body adds "path" before "name", yet the dump lists "name" first: members come out sorted.
  EXPECT_EQ(result->dump(), R"({"name":"n","path":"/music"})");
}

TEST_F(DispatcherTest, RejectsUnknownNamesAndBadArguments) {
  // window.close and window.set_title are in neither table yet fail the ACL check, while
  // webview.get_all, which the permission table grants, is reported as not found.
  const std::vector<std::tuple<std::string, Json, std::string>> cases = {
      {"nope", Json::object(), "Command nope not found"},
      {"echo_dir", Json::object(),
       "invalid args `dirPath` for command `echo_dir`: command echo_dir missing required key "
       "dirPath"},
      {"echo_dir",
       {{"dirPath", 7}},
       "invalid args `dirPath` for command `echo_dir`: invalid type: number, expected a string"},
      {"window.close", Json::object(), "Command window.close not allowed by ACL"},
      {"window.set_title", Json::object(), "Command window.set_title not allowed by ACL"},
      {"webview.get_all", Json::object(),
       "Command webview.get_all not found"},  // granted, not built
  };
  for (const auto& [name, args, text] : cases) {
    const auto result = call(name, args);
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error(), text);
  }
  // Zero shows that every argument error stopped before the body's counter.
  EXPECT_EQ(bodies_run_, 0);
}

TEST_F(DispatcherTest, GrantedShellOperationsRun) {
  const auto result = call("window.start_drag");
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, Json("dragged"));
}

TEST_F(DispatcherTest, ThrowingBodiesAndOperationsAnswerAnErrorText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"throws_here", "Command throws_here failed: "},
      {"throws_later", "Command throws_later failed: std::bad_alloc"},
      {"window.title", "Command window.title failed: "},
  };
  // The text after "failed: " is the exception's message; only std::bad_alloc's is fixed, so the
  // others are checked by prefix.
  for (const auto& [name, prefix] : cases) {
    const auto result = call(name, Json::object());
    ASSERT_FALSE(result) << name;
    EXPECT_TRUE(result.error().starts_with(prefix)) << result.error();
  }
  // The runtime's threads are still there for the next call.
  EXPECT_TRUE(call("slow_task"));
}

// reply_envelope wraps a result under "ok" and an error under "error"; bytes that are not valid
// UTF-8 are replaced in the output instead of throwing.
TEST(ReplyEnvelope, CarriesResultsAndErrorsAndNeverThrows) {
  const std::vector<std::pair<CommandResult, std::string>> cases = {
      {CommandResult(Json{{"b", 1}, {"a", "x"}}), R"({"ok":{"a":"x","b":1}})"},
      {CommandResult(fail("Not a directory")), R"({"error":"Not a directory"})"},
      {CommandResult(Json(std::string("/music/caf\xE9.mp3"))),
       "{\"ok\":\"/music/caf\xEF\xBF\xBD.mp3\"}"},
      {CommandResult(fail(std::string("No filename: \xFF"))),
       "{\"error\":\"No filename: \xEF\xBF\xBD\"}"},
  };
  for (const auto& [result, text] : cases) EXPECT_EQ(reply_envelope(result), text);
}

TEST_F(DispatcherTest, CallsFromOtherOriginsFramesOrWindowsAreRefused) {
  // Each source differs from the fixture's default in one field: a foreign origin, another port,
  // an empty origin, the flag cleared, or another window name.
  const std::vector<CallSource> sources = {
      {"main", "https://evil.example", true},
      {"main", "http://localhost:3002", true},
      {"main", "", true},
      {"main", "http://localhost:3001", false},
      {"other", "http://localhost:3001", true},
  };
  for (const auto& source : sources) {
    const auto result = call("echo_dir", {{"dirPath", "/x"}}, source);
    ASSERT_FALSE(result) << source.origin;
    EXPECT_EQ(result.error(), "Command echo_dir not allowed by ACL");
  }
  EXPECT_EQ(bodies_run_, 0);
}

TEST_F(DispatcherTest, RuntimeCommandsAreQueuedAndAnsweredLater) {
  Dispatcher dispatcher(commands_, {}, context_);
  int answers = 0;
  // dispatch returns before any runtime work runs, so both answers wait on the queue.
  dispatcher.dispatch({"slow_task", Json::object(), {"main", "http://localhost:3001", true}},
                      [&answers](CommandResult) { ++answers; });
  dispatcher.dispatch({"slow_task", Json::object(), {"main", "http://localhost:3001", true}},
                      [&answers](CommandResult) { ++answers; });
  EXPECT_EQ(answers, 0) << "the dispatcher must not wait for runtime tasks";
  // run() returns once the runtime has no work left, by which time both queued tasks have
  // answered.
  runtime_.run();
  EXPECT_EQ(answers, 2) << "each call is its own task";
}

TEST(PermissionTable, GrantsTheDragAndTheChooserAmongNinetyFive) {
  const auto granted = config::make_app_config().capability.operations;
  // The configured table grants 95 operation names, window.close not among them.
  EXPECT_EQ(granted.size(), 95U);
  EXPECT_TRUE(granted.contains("window.start_drag"));
  EXPECT_TRUE(granted.contains("dialog.open"));
  EXPECT_FALSE(granted.contains("window.close"));
}

}  // namespace
}  // namespace kavun::bridge
