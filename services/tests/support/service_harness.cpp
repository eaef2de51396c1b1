/*
 * Builds and runs the service inside the test process and turns HTTP results into Answer values.
 * The constructor works in a fixed order: a media folder, then a key endpoint serving the token
 * factory's certificate, then the database. A missing backend or a database failure returns early
 * with the reason stored, before any service exists. Only after the service is created and bound
 * does a thread run it, and the destructor stops the service before joining that thread.
 */
#include "support/service_harness.hpp"

namespace kavun::services::testing {

Answer answer_of(const httplib::Result& result) {
  Answer answer;
  // A transport failure leaves status at 0 and puts httplib's error text in text, so a test can
  // tell it apart from any HTTP status.
  if (!result) {
    answer.text = httplib::to_string(result.error());
    return answer;
  }
  answer.status = result->status;
  answer.text = result->body;
  // Parsing without exceptions yields a discarded value for text that is not JSON, such as an HTML
  // error page, instead of throwing.
  answer.body = nlohmann::json::parse(result->body, nullptr, false);
  if (answer.body.is_discarded()) answer.body = nullptr;
  return answer;
}

ServiceHarness::ServiceHarness(Backend backend, Options options)
    : media_dir_(media_.path() / "media") {
  std::filesystem::create_directories(media_dir_);
  // tokens_ is declared before keys_, so it is already built here. The document maps its key id to
  // its certificate, so the tokens it signs verify against this endpoint.
  keys_ = std::make_unique<KeyServer>(nlohmann::json{{tokens_.kid(), tokens_.certificate_pem()}});
  database_ = std::make_unique<TestDatabase>(backend);
  if (!database_->missing_prerequisite().empty()) {
    missing_ = backend_name(backend) + " not installed: " + database_->missing_prerequisite();
    return;
  }
  if (!database_->failure().empty()) {
    failure_ = backend_name(backend) + " test database: " + database_->failure();
    return;
  }
  Settings settings;
  // Port 0 lets bind choose a free port, which is read back below.
  settings.listen_port = 0;
  settings.database = database_->location();
  settings.max_body_bytes = options.max_body_bytes;
  settings.workers = options.workers;
  settings.firebase_project = kProject;
  settings.firebase_keys_url = keys_->url();
  settings.auth_emulator = options.emulator;
  settings.media_dir = media_dir_.string();
  // The suites send many play reports from this one address; the limit has its own test.
  settings.played_per_minute = 0;
  // adjust runs last, so a test can override any value set above, including the play limit.
  if (options.adjust) options.adjust(settings);
  auto service = Service::create(settings);
  if (!service) {
    failure_ = "the service did not start: " + service.error();
    return;
  }
  service_ = std::move(*service);
  auto port = service_->bind();
  if (!port) {
    failure_ = "the service could not listen: " + port.error();
    return;
  }
  port_ = *port;
  // The thread uses this, so the harness must outlive it; the destructor joins it.
  thread_ = std::thread([this] { service_->run(); });
}

ServiceHarness::~ServiceHarness() {
  // stop comes first; otherwise run would not return and the join would block.
  if (service_) service_->stop();
  if (thread_.joinable()) thread_.join();
  service_.reset();
}

httplib::Client ServiceHarness::client() const {
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(30, 0);
  return client;
}

Answer ServiceHarness::request(const std::string& method, const std::string& path,
                               const std::string& token,
                               const std::optional<std::string>& body) const {
  auto client = this->client();
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  const std::string content = body.value_or("");
  const char* type = "application/json";
  // A method other than GET, DELETE or PATCH is sent as POST. Only PATCH and POST carry the body
  // with the JSON content type.
  if (method == "GET") return answer_of(client.Get(path.c_str(), headers));
  if (method == "DELETE") return answer_of(client.Delete(path.c_str(), headers));
  if (method == "PATCH") return answer_of(client.Patch(path.c_str(), headers, content, type));
  return answer_of(client.Post(path.c_str(), headers, content, type));
}

}  // namespace kavun::services::testing
