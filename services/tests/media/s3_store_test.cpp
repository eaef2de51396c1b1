// The S3 media store against a real S3 API: Swift's, started on loopback by
// scripts/cluster/object-store.sh (under CTest once for the run, by hand once per suite).
// Without the Swift packages these tests skip and say so; `make cluster-test` installs them.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "common/base64.hpp"
#include "media/s3_store.hpp"
#include "support/api_fixture.hpp"

namespace kavun::services::testing {
namespace {

using media::S3Location;
using media::S3Store;

// The store's address and keys from STATE/s3.env, once the store runs.
std::map<std::string, std::string> read_env(const std::filesystem::path& file) {
  // Reads KEY=value lines into a map. A line without '=' is skipped, and the value is everything
  // after the first '=', so values may themselves hold '='. A repeated key keeps its last value. A
  // file that cannot be opened reads no lines and gives an empty map.
  std::map<std::string, std::string> values;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

// The object store the suites share: the one CTest started, else one of this process.
class ObjectStore {
 public:
  // The function-local static is built on first use by any suite in the process and destroyed at
  // exit. Every suite therefore shares one store, and a store this process started is stopped
  // exactly once.
  static ObjectStore& instance() {
    static ObjectStore store;
    return store;
  }
  // Set when Swift is not installed: the tests skip, saying so.
  const std::string& missing() const { return missing_; }
  // Set when it is installed but did not start: the tests fail.
  const std::string& failure() const { return failure_; }
  // Builds the location from the s3.env keys with the fixed key prefix "tests/". env_.at throws
  // std::out_of_range for an absent key, so call this only when missing() and failure() are both
  // empty.
  S3Location location() const {
    return S3Location{env_.at("KAVUN_S3_ENDPOINT"),      env_.at("KAVUN_S3_REGION"),
                      env_.at("KAVUN_S3_BUCKET"),        "tests/",
                      env_.at("KAVUN_S3_ACCESS_KEY_ID"), env_.at("KAVUN_S3_SECRET_ACCESS_KEY")};
  }
  // Only a store this process started (own_ non-empty) is stopped. The shared one started by CTest
  // is left running for the other suites.
  ~ObjectStore() {
    if (!own_.empty()) run("stop", own_);
  }

 private:
  // Three outcomes, checked in order. If the shared state folder already has s3.env, its keys are
  // reused. If the script's "available" check fails, the store is marked missing. Otherwise a
  // private store is started in a temporary folder and its s3.env is read. The missing and failure
  // returns leave env_ empty.
  ObjectStore() {
    const std::filesystem::path shared = KAVUN_SERVICES_S3_STATE;
    if (std::filesystem::exists(shared / "s3.env")) {
      env_ = read_env(shared / "s3.env");
      return;
    }
    // A non-zero std::system result, whether from the script or from the shell, counts as Swift
    // being absent, so the tests skip instead of failing.
    if (std::system(("bash " + std::string(KAVUN_OBJECT_STORE_SCRIPT) + " available").c_str()) !=
        0) {
      missing_ =
          "Swift is not installed (scripts/cluster/install-deps.sh): the S3 media "
          "store is not tested here";
      return;
    }
    // Naming the folder after the process id keeps test processes running side by side on one
    // machine from sharing a state folder.
    own_ =
        (std::filesystem::temp_directory_path() / ("kavun-s3-test-" + std::to_string(::getpid())))
            .string();
    // Installed but not started counts as a failure rather than a skip, so the fixtures assert on
    // failure().
    if (!run("start", own_)) {
      failure_ = "the object store did not start";
      return;
    }
    env_ = read_env(std::filesystem::path(own_) / "s3.env");
  }
  // Runs the object-store script with an action and a state folder. Its stdout goes to stderr
  // (>&2), and only exit status 0 counts as success.
  static bool run(const std::string& action, const std::string& state) {
    return std::system(("bash " + std::string(KAVUN_OBJECT_STORE_SCRIPT) + " " + action + " " +
                        state + " >&2")
                           .c_str()) == 0;
  }

  // Keys read from s3.env. Empty when the store is missing or did not start.
  std::map<std::string, std::string> env_;
  // State folder of a store this process started itself. Empty when the shared store is used,
  // which is what the destructor checks.
  std::string own_;
  std::string missing_;
  std::string failure_;
};

// Skips when Swift is absent and fails when the store did not start. Otherwise it opens a new
// S3Store on the shared location for each test.
class S3StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& store = ObjectStore::instance();
    // GTEST_SKIP returns from SetUp, so the test body never runs against an empty location.
    if (!store.missing().empty()) GTEST_SKIP() << store.missing();
    ASSERT_EQ(store.failure(), "");
    // create reports failure through ok() and error(); on success the store pointer is moved out
    // of the result.
    auto created = S3Store::create(store.location());
    ASSERT_TRUE(created.ok()) << created.error();
    store_ = std::move(*created);
  }
  std::unique_ptr<S3Store> store_;
};

// Byte i is (i*7 + seed) % 256. For seed 1 that gives 1, 8, 15, and so on, so a read at the wrong
// offset shows up as a mismatch.
std::string numbered_bytes(std::size_t count, int seed) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 7 + seed) % 256);
  return bytes;
}

TEST_F(S3StoreTest, KeepsObjectsWholeAndReadsTheAskedBytes) {
  const auto bytes = numbered_bytes(300000, 1);
  // The process id in the key keeps runs that share the bucket from reading each other's object.
  const std::string key = "uploads/ab/object-" + std::to_string(::getpid()) + ".mp3";
  // An absent key is not an error here: stat is expected to succeed with an empty optional.
  auto absent = store_->stat(key);
  ASSERT_TRUE(absent.ok()) << absent.error();
  EXPECT_FALSE(absent->has_value());

  ASSERT_TRUE(store_->put(key, bytes, "audio/mpeg").ok());
  // Storing the same key a second time must succeed, and the stat below must still report the
  // single object's size.
  ASSERT_TRUE(store_->put(key, bytes, "audio/mpeg").ok()) << "storing it again is harmless";
  auto held = store_->stat(key);
  ASSERT_TRUE(held.ok()) << held.error();
  ASSERT_TRUE(held->has_value());
  EXPECT_EQ((*held)->size, bytes.size());

  struct Case {
    std::uintmax_t offset;
    std::size_t length;
    std::size_t expected;
  };
  // Worked cases on 300000 bytes. Offset 123457 with length 65536 reads a window in the middle.
  // Offset 299990 asking for 100 bytes gets only the 10 that remain, so a read past the end is cut
  // short rather than failing. The last case reads the whole object.
  for (const auto& c : {Case{0, 100, 100}, Case{123457, 65536, 65536},
                        Case{bytes.size() - 10, 100, 10}, Case{0, bytes.size(), bytes.size()}}) {
    // Tags every failure inside the loop with the case's offset, so the failing case can be
    // identified.
    SCOPED_TRACE(c.offset);
    auto read = store_->read(key, c.offset, c.length);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, bytes.substr(c.offset, c.expected));
  }
  // Reading a key that was never stored fails, unlike stat, which answers with an empty value.
  EXPECT_FALSE(store_->read("uploads/ab/never-stored.mp3", 0, 10).ok());
}

// A wrong secret is noticed only at the first request: create succeeds, and put fails with 403 in
// its error text.
TEST_F(S3StoreTest, AWrongSecretIsRefusedAndNeverRepeated) {
  auto location = ObjectStore::instance().location();
  location.secret_access_key = "not-the-secret-Zq81";
  auto store = S3Store::create(location);
  ASSERT_TRUE(store.ok());
  auto put = (*store)->put("uploads/cd/refused.mp3", "ID3 bytes", "audio/mpeg");
  ASSERT_FALSE(put.ok());
  EXPECT_NE(put.error().find("403"), std::string::npos) << put.error();
  // Neither the error text nor describe() may contain the secret, so logging either keeps it out
  // of the output.
  EXPECT_EQ(put.error().find("not-the-secret-Zq81"), std::string::npos);
  EXPECT_EQ((*store)->describe().find("not-the-secret-Zq81"), std::string::npos);
  // The working store confirms that the refused put left no object behind. The -> on stat's result
  // assumes the stat itself succeeded.
  EXPECT_FALSE(store_->stat("uploads/cd/refused.mp3")->has_value());
}

// Two instances over their own databases share only the bucket: a file uploaded through one
// is served by the other, whole and by byte range, and the media folder stays empty.
class S3Uploads : public ::testing::Test {
 protected:
  // Two harnesses, each on its own SQLite database, whose settings point the media store at the
  // shared bucket. Emulator mode lets the test mint a token for any user.
  void SetUp() override {
    auto& store = ObjectStore::instance();
    if (!store.missing().empty()) GTEST_SKIP() << store.missing();
    ASSERT_EQ(store.failure(), "");
    const auto location = store.location();
    ServiceHarness::Options options;
    options.emulator = true;
    options.adjust = [location](Settings& settings) {
      settings.media_store = "s3://" + location.bucket + "/" + location.prefix;
      settings.s3_endpoint = location.endpoint;
      settings.s3_region = location.region;
      settings.s3_access_key_id = location.access_key_id;
      settings.s3_secret_access_key = location.secret_access_key;
    };
    first_ = std::make_unique<ServiceHarness>(Backend::sqlite, options);
    second_ = std::make_unique<ServiceHarness>(Backend::sqlite, options);
    // Both start results are checked, so a failure of either instance stops the test before any
    // request is made.
    ASSERT_EQ(first_->start_failure(), "");
    ASSERT_EQ(second_->start_failure(), "");
  }
  std::unique_ptr<ServiceHarness> first_, second_;
};

TEST_F(S3Uploads, AFileUploadedThroughOneInstanceIsServedByAnother) {
  // Seeding from the process id modulo 251 makes the bytes, and so the stored hash, differ between
  // runs that share the bucket. The file is 4 + 200000 = 200004 bytes.
  auto audio = "ID3\x04" + numbered_bytes(200000, ::getpid() % 251);
  const auto token = ServiceHarness::emulator_token_for("uploader");
  const auto stored = first_->post(
      "/api/v1/music/upload-local",
      {{"audio_base64", kavun::base64_encode(audio)}, {"filename", "song.mp3"}}, token);
  ASSERT_EQ(stored.status, 200) << stored.text;
  // The part of public_url from "uploads/" on is appended to /media/, so both instances are asked
  // for the same object key.
  const std::string url = stored.body["public_url"];
  ASSERT_NE(url.find("uploads/"), std::string::npos) << url;
  const auto path = "/media/" + url.substr(url.find("uploads/"));

  // Both instances must answer alike. The second never received the upload, so its answers come
  // from the bucket.
  for (const auto* service : {first_.get(), second_.get()}) {
    auto client = service->client();
    auto whole = client.Get(path);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, audio);
    EXPECT_EQ(whole->get_header_value("Content-Type"), "audio/mpeg");
    // The ETag is the upload's sha256 wrapped in double quotes.
    EXPECT_EQ(whole->get_header_value("ETag"),
              "\"" + stored.body["sha256"].get<std::string>() + "\"");
    // The file holds 200004 bytes, so a range starting at 1048570 lies past the end and gets 416.
    auto part = client.Get(path, {{"Range", "bytes=1048570-"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 416) << "past the end";
    // From 150000 to the end gives 206 with 50004 bytes and Content-Range "bytes
    // 150000-200003/200004".
    part = client.Get(path, {{"Range", "bytes=150000-"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, audio.substr(150000));
    EXPECT_EQ(
        part->get_header_value("Content-Range"),
        "bytes 150000-" + std::to_string(audio.size() - 1) + "/" + std::to_string(audio.size()));
    // Swaps the last eight characters for "0000.mp3" to ask for a name next to the stored one that
    // was never uploaded.
    auto missing = client.Get(path.substr(0, path.size() - 8) + "0000.mp3");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
  }
  // With an S3 media store, nothing is written to the local media folder.
  EXPECT_FALSE(std::filesystem::exists(first_->media_dir() / "uploads"));
}

TEST(S3Address, BucketPrefixAndEndpointAreChecked) {
  struct Case {
    const char* address;
    bool ok;
    const char* bucket;
    const char* prefix;
  };
  for (const auto& c :
       {Case{"s3://kavun-media", true, "kavun-media", ""},
        Case{"s3://kavun-media/music", true, "kavun-media", "music/"},
        Case{"s3://kavun-media/a/b/", true, "kavun-media", "a/b/"},
        Case{"s3://Kavun_Media", false, "", ""}, Case{"s3://kv", false, "", ""},
        Case{"s3://kavun-media/../x", false, "", ""}, Case{"https://kavun-media", false, "", ""}}) {
    SCOPED_TRACE(c.address);
    auto parsed = media::parse_s3_address(c.address);
    ASSERT_EQ(parsed.ok(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(parsed->bucket, c.bucket);
    EXPECT_EQ(parsed->prefix, c.prefix);
  }
  S3Location location{"http://storage.example:9000", "us-east-1", "bucket", "", "key", "secret"};
  auto plain = S3Store::create(location);
  ASSERT_FALSE(plain.ok()) << "credentials over plain HTTP to another machine";
  location.endpoint = "http://127.0.0.1:9000";
  EXPECT_TRUE(S3Store::create(location).ok());
  location.endpoint = "https://storage.example";
  EXPECT_TRUE(S3Store::create(location).ok());
  location.secret_access_key.clear();
  EXPECT_FALSE(S3Store::create(location).ok());
}

TEST(S3Address, CredentialsComeFromTheEnvironmentOrAFileNeverFromFlags) {
  TempFolder folder;
  const auto file = folder.path() / "s3-credentials";
  // The file uses key=value lines, and a line starting with '#' is allowed.
  std::ofstream(file) << "# media bucket\naccess_key_id=AKIDFILE\nsecret_access_key=from-file\n";
  S3Location location;
  ASSERT_TRUE(media::read_s3_credentials(file.string(), location).ok());
  EXPECT_EQ(location.access_key_id, "AKIDFILE");
  EXPECT_EQ(location.secret_access_key, "from-file");
  // std::ofstream truncates by default, so the file now holds only the key id. A file with half
  // the credentials must fail.
  std::ofstream(file) << "access_key_id=AKIDFILE\n";
  S3Location half;
  EXPECT_FALSE(media::read_s3_credentials(file.string(), half).ok());

  // Keys come from the environment passed to Settings::load. The region falls back to us-east-1
  // when none is given.
  auto settings = Settings::load(
      {"--media-store", "s3://kavun-media", "--s3-endpoint", "http://127.0.0.1:9000"},
      fixed_environment({{"KAVUN_S3_ACCESS_KEY_ID", "AKIDENV"},
                         {"KAVUN_S3_SECRET_ACCESS_KEY", "from-environment"}}));
  ASSERT_TRUE(settings.ok()) << settings.error();
  EXPECT_EQ(settings->s3_access_key_id, "AKIDENV");
  EXPECT_EQ(settings->s3_secret_access_key, "from-environment");
  EXPECT_EQ(settings->s3_region, "us-east-1");
  // The secret given as a flag is refused.
  EXPECT_FALSE(Settings::load({"--s3-secret-access-key", "x"}, fixed_environment({})).ok());
  EXPECT_EQ(Settings::load({}, fixed_environment({{"KAVUN_S3_REGION", "eu-west-1"}}))->s3_endpoint,
            "https://s3.eu-west-1.amazonaws.com");
}

}  // namespace
}  // namespace kavun::services::testing
