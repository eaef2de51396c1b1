/*
 * Implements MediaStore over HTTP to an S3-compatible store. parse_s3_address, read_s3_credentials
 * and create check the configuration. Each operation then builds a path-style URL with object_url
 * and runs one request through perform, which signs it and collects the answer. put and put_file
 * upload with PUT, stat uses HEAD and its Content-Length, and read uses a ranged GET. An
 * unexpected status becomes an error carrying the status and the S3 error code.
 */
#include "media/s3_store.hpp"

#include <curl/curl.h>

#include <fstream>
#include <iterator>
#include <mutex>

#include "common/loopback.hpp"
#include "common/percent_encoding.hpp"
#include "media/sha256_hex.hpp"

namespace kavun::services::media {
namespace {

// Seconds allowed to connect, and for the whole exchange including the body.
constexpr long kConnectSeconds = 5;
constexpr long kTransferSeconds = 120;

// libcurl write callback: it appends each piece of the body to the std::string given as write
// data, and returns the full count so the transfer continues.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// The S3 error code in an error answer's XML body ("NoSuchKey", …), for the log.
std::string error_code(const std::string& body) {
  const auto open = body.find("<Code>");
  const auto close = body.find("</Code>");
  if (open == std::string::npos || close == std::string::npos || close < open) return "";
  // Offset 6 skips "<Code>". The code is cut at 64 characters and starts with a space so that
  // failure() can append it directly.
  return " " + body.substr(open + 6, std::min<std::size_t>(close - open - 6, 64));
}

// What one request sends; an empty content type or range is left out of the request.
struct Exchange {
  std::string method;
  std::string url;
  const std::string* body = nullptr;  // sent with PUT
  std::string content_type;
  std::string range;  // "first-last", for GET
};

struct Answer {
  long status = 0;
  std::string body;
  curl_off_t length = -1;  // Content-Length of a HEAD answer
};

// One signed request on a handle of its own (handles are not shared between threads).
Result<Answer> perform(const S3Location& location, const Exchange& exchange) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
  if (!easy) return fail("could not start an HTTP client");
  CURL* handle = easy.get();
  curl_slist* headers = nullptr;
  const auto add_header = [&headers](const std::string& line) {
    headers = curl_slist_append(headers, line.c_str());
  };
  // The payload's hash is signed too, so the store refuses a body changed on the way.
  add_header("x-amz-content-sha256: " + sha256_hex(exchange.body ? *exchange.body : ""));
  if (!exchange.content_type.empty()) add_header("Content-Type: " + exchange.content_type);
  // Owns the header list from here on, so it is freed on every return below.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> owned(headers, curl_slist_free_all);
  // libcurl's SigV4 setting: provider aws and amz, then the region and the service s3, which are
  // signed into the request.
  const std::string signing = "aws:amz:" + location.region + ":s3";
  Answer answer;
  curl_easy_setopt(handle, CURLOPT_URL, exchange.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its timeouts, which matters when several threads run
  // requests.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, kTransferSeconds);
  curl_easy_setopt(handle, CURLOPT_AWS_SIGV4, signing.c_str());
  // For SigV4, libcurl signs with the access key id given as user name and the secret given as
  // password.
  curl_easy_setopt(handle, CURLOPT_USERNAME, location.access_key_id.c_str());
  curl_easy_setopt(handle, CURLOPT_PASSWORD, location.secret_access_key.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, owned.get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer.body);
  if (exchange.method == "HEAD") {
    // A HEAD answer carries no body; the size is read from its Content-Length below.
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  } else if (exchange.method == "PUT") {
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "PUT");
    // libcurl does not copy this buffer, so the caller's bytes must live until perform returns, as
    // they do in put.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, exchange.body->data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(exchange.body->size()));
  }
  if (!exchange.range.empty()) curl_easy_setopt(handle, CURLOPT_RANGE, exchange.range.c_str());
  const CURLcode code = curl_easy_perform(handle);
  // Only transport failures end here; any HTTP status, even 500, returns an Answer for the caller
  // to judge.
  if (code != CURLE_OK) {
    return fail(exchange.method + " to the object store failed: " + curl_easy_strerror(code));
  }
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &answer.length);
  return answer;
}

std::string failure(const std::string& what, const Answer& answer) {
  return what + ": the object store answered " + std::to_string(answer.status) +
         error_code(answer.body);
}

}  // namespace

Result<S3Location> parse_s3_address(const std::string& address) {
  constexpr std::string_view kScheme = "s3://";
  if (address.rfind(kScheme, 0) != 0) return fail("a media store is s3://bucket[/prefix]");
  const auto rest = address.substr(kScheme.size());
  // With no slash, the whole rest is the bucket and the prefix stays empty.
  const auto slash = rest.find('/');
  S3Location location;
  location.bucket = rest.substr(0, slash);
  // Bucket names as S3 allows them: 3 to 63 lower-case letters, digits, dots and hyphens.
  const bool bucket_ok = location.bucket.size() >= 3 && location.bucket.size() <= 63 &&
                         location.bucket.find_first_not_of(
                             "abcdefghijklmnopqrstuvwxyz0123456789.-") == std::string::npos;
  if (!bucket_ok) return fail("the media store's bucket name is not a valid S3 bucket name");
  if (slash != std::string::npos) {
    location.prefix = rest.substr(slash + 1);
    if (location.prefix.find("..") != std::string::npos ||
        location.prefix.find("//") != std::string::npos) {
      return fail("the media store's prefix must be a plain folder name");
    }
    if (!location.prefix.empty() && location.prefix.back() != '/') location.prefix += '/';
  }
  return location;
}

Status<> read_s3_credentials(const std::string& file, S3Location& location) {
  std::ifstream in(file);
  if (!in) return fail("cannot read the S3 credentials file " + file);
  std::string line;
  while (std::getline(in, line)) {
    // Drops the carriage return of files with Windows line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    const auto equals = line.find('=');
    // Lines without '=' and unknown names are skipped. A later line for the same name replaces an
    // earlier one, and values are not trimmed.
    if (equals == std::string::npos) continue;
    const auto name = line.substr(0, equals);
    const auto value = line.substr(equals + 1);
    if (name == "access_key_id") location.access_key_id = value;
    if (name == "secret_access_key") location.secret_access_key = value;
  }
  // Both keys must end up set, whether from the file or already present in location.
  if (location.access_key_id.empty() || location.secret_access_key.empty()) {
    return fail("the S3 credentials file " + file +
                " must name access_key_id and secret_access_key");
  }
  return Done{};
}

Result<std::unique_ptr<S3Store>> S3Store::create(S3Location location) {
  if (location.access_key_id.empty() || location.secret_access_key.empty()) {
    return fail(
        "the S3 media store needs credentials (KAVUN_S3_ACCESS_KEY_ID and "
        "KAVUN_S3_SECRET_ACCESS_KEY, or --s3-credentials-file)");
  }
  if (location.region.empty()) return fail("the S3 media store needs a region");
  // Trailing slashes are dropped so that object_url does not put "//" after the endpoint.
  while (!location.endpoint.empty() && location.endpoint.back() == '/') {
    location.endpoint.pop_back();
  }
  // The signature proves the secret without sending it, but a plain-HTTP exchange can still
  // be read or replayed: only this machine may be spoken to without TLS.
  const bool https = location.endpoint.rfind("https://", 0) == 0;
  const bool http = location.endpoint.rfind("http://", 0) == 0;
  if (!https && !http) return fail("the S3 endpoint must be an http(s):// address");
  if (http) {
    auto host = location.endpoint.substr(7);
    host = host.substr(0, host.find('/'));
    if (!host.empty() && host.front() == '[') {
      host = host.substr(1, host.find(']') - 1);
    } else {
      host = host.substr(0, host.rfind(':'));
    }
    if (!is_loopback_host(host)) {
      return fail("the S3 endpoint must be https unless it is on this machine");
    }
  }
  static std::once_flag started;
  // libcurl's global setup runs once per process, before the first handle is made.
  std::call_once(started, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return std::unique_ptr<S3Store>(new S3Store(std::move(location)));
}

std::string S3Store::object_url(const std::string& key) const {
  // Each segment goes through percent_encode_component and the slashes between segments are kept,
  // so prefix "m/" and key "uploads/ab/f.mp3" give <endpoint>/<bucket>/m/uploads/ab/f.mp3.
  std::string path = location_.prefix + key;
  std::string encoded;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const auto segment =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    encoded += percent_encode_component(segment);
    if (slash == std::string::npos) break;
    encoded += '/';
    start = slash + 1;
  }
  return location_.endpoint + "/" + location_.bucket + "/" + encoded;
}

Status<> S3Store::put(const std::string& key, const std::string& bytes,
                      const std::string& content_type) {
  auto answer = perform(location_, Exchange{"PUT", object_url(key), &bytes, content_type, ""});
  if (!answer) return fail(answer.error());
  if (answer->status != 200) return fail(failure("storing " + key, *answer));
  return Done{};
}

Status<> S3Store::put_file(const std::string& key, const std::filesystem::path& path,
                           const std::string& content_type) {
  // The signed payload hash covers the whole body, so the file is sent as one piece.
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot read the staged file");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // bad() marks a read error; reaching the end of the file is expected here.
  if (in.bad()) return fail("cannot read the staged file");
  return put(key, bytes, content_type);
}

Result<std::filesystem::path> S3Store::staging_folder() {
  std::error_code error;
  auto folder = std::filesystem::temp_directory_path(error);
  if (error) return fail("no temporary folder: " + error.message());
  return folder;
}

Result<std::optional<StoredObject>> S3Store::stat(const std::string& key) {
  auto answer = perform(location_, Exchange{"HEAD", object_url(key), nullptr, "", ""});
  if (!answer) return fail(answer.error());
  // A 404 is an answer, not a failure: the key is absent.
  if (answer->status == 404) return std::optional<StoredObject>{};
  // A 200 without a Content-Length gives no size, so it is reported as a failure.
  if (answer->status != 200 || answer->length < 0) {
    return fail(failure("looking up " + key, *answer));
  }
  return std::optional<StoredObject>{StoredObject{static_cast<std::uintmax_t>(answer->length)}};
}

Result<std::string> S3Store::read(const std::string& key, std::uintmax_t offset,
                                  std::size_t length) {
  // Zero bytes need no request, and would make the range end offset minus one.
  if (length == 0) return std::string();
  // The range end is inclusive: offset 100 with length 50 asks for "100-149".
  const auto range = std::to_string(offset) + "-" + std::to_string(offset + length - 1);
  auto answer = perform(location_, Exchange{"GET", object_url(key), nullptr, "", range});
  if (!answer) return fail(answer.error());
  if (answer->status == 206) return std::move(answer->body);
  // A store that ignores ranges sends the whole object.
  if (answer->status == 200) {
    // An offset past the whole body returns nothing; otherwise the asked slice is returned,
    // shorter at the object's end.
    if (offset >= answer->body.size()) return std::string();
    return answer->body.substr(offset, length);
  }
  return fail(failure("reading " + key, *answer));
}

std::string S3Store::describe() const {
  return "s3://" + location_.bucket + "/" + location_.prefix + " at " + location_.endpoint + " (" +
         location_.region + ")";
}

}  // namespace kavun::services::media
