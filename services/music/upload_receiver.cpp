/*
 * Scans an upload's JSON body one piece at a time with a character state machine held in Scan, so
 * the body is never kept whole. take runs scan, which decodes the file member's base64 into Scan's
 * decoded buffer and copies the text of every other member into members. It then runs
 * write_decoded, which checks the size and quota, hashes the bytes and appends them to the
 * temporary file. Any stop is turned into a response by the refusal callback. After the last
 * piece, finish checks that the object closed and the base64 ended whole, parses the copied
 * members, and returns the hex hash, size and first bytes.
 */
#include "music/upload_receiver.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "core/bounded_json.hpp"
#include "core/json_input.hpp"

namespace kavun::services::music {
namespace {

constexpr std::string_view kFileMember = "audio_base64";
// The members besides the file: a name, a title, an id or two.
constexpr std::size_t kMaxMembersBytes = 64 * 1024;
// Keys longer than this are refused as not JSON, so a key cannot grow without bound while it is
// being read.
constexpr std::size_t kMaxKeyBytes = 256;
// Number of leading file bytes kept in head; name_upload sniffs the type from the same 16.
constexpr std::size_t kHeadBytes = 16;

// Builds the decode table at compile time: -1 for every byte outside the alphabet, else the
// character's 6-bit value. '=' stays -1 here because decode handles it before the lookup.
constexpr std::array<int, 256> base64_values() {
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::array<int, 256> table{};
  for (auto& value : table) value = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = i;
  return table;
}
constexpr auto kBase64 = base64_values();

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A bad_body stop; bytes defaults to 0 for faults found before or apart from the file's data.
UploadStop bad(std::string text, std::uint64_t bytes = 0) {
  return UploadStop{UploadStop::Kind::bad_body, bytes, std::move(text)};
}

const std::string kNotJson = "Request body is not valid JSON";
const std::string kNotBase64 = "audio_base64 is not valid base64";

}  // namespace

struct UploadReceiver::Scan {
  enum class State {
    before_object,
    before_key,  // after "{" or ","
    in_key,
    after_key,
    before_value,
    in_file,
    file_escape,
    in_value,
    after_value,
    done,
  };
  State state = State::before_object;
  bool may_close = false;  // right after "{": an empty object may end
  std::string key;
  bool key_escape = false;
  // Set as soon as the file's value begins, so a second "audio_base64" key is refused even if the
  // first value was refused.
  bool file_seen = false;
  // Starts with the opening brace; members are appended with commas between them, and finish adds
  // the closing brace before parsing.
  std::string members = "{";
  // A member's value other than the file, copied as it is: its nesting and strings.
  int depth = 0;
  bool in_string = false;
  bool escape = false;
  // The file's base64: bits not yet a whole byte, characters and padding seen.
  std::uint32_t buffer = 0;
  // Count of the low bits of buffer not yet emitted, always below 8 after decode returns. Older
  // bits shift out of the top, and only the masked low byte is used.
  int bits = 0;
  // Only real alphabet characters are counted here, with '=' counted separately in padding, so
  // base64_complete can check group alignment.
  std::uint64_t characters = 0;
  int padding = 0;
  // Filled by scan and emptied by write_decoded after each piece, so it never holds more than one
  // piece's bytes.
  std::string decoded;  // this piece's bytes, not yet written
  // Total decoded bytes accepted so far, checked against the limit and the quota after each piece.
  std::uint64_t size = 0;
  std::string head;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash{EVP_MD_CTX_new(), EVP_MD_CTX_free};

  // One base64 character of the file; false when it is not one.
  bool decode(char c) {
    // Up to two '=' are accepted; a third fails. Any alphabet character after the first '=' fails
    // on the next check.
    if (c == '=') {
      ++padding;
      return padding <= 2;
    }
    const int value = kBase64[static_cast<unsigned char>(c)];
    if (value < 0 || padding > 0) return false;
    ++characters;
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    // Every 4 characters give 24 bits and so 3 bytes. "XX==" gives 12 bits: one byte is emitted
    // and 4 bits are left unused.
    if (bits >= 8) {
      bits -= 8;
      decoded.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
    return true;
  }

  bool base64_complete() const {
    // Requires whole groups of four, counting padding, and rejects a lone trailing character. 2
    // characters + "==" passes. 2 characters with no padding fail (2 % 4 != 0). 5 characters +
    // "===" can never arrive, because decode refuses a third '='.
    return (characters + static_cast<std::uint64_t>(padding)) % 4 == 0 && characters % 4 != 1;
  }
};

Result<std::shared_ptr<UploadReceiver>> UploadReceiver::create(const std::filesystem::path& folder,
                                                               UploadAllowance allowance,
                                                               Refusal refusal) {
  // A dot name of its own in the staging folder; the random part keeps writers apart.
  std::string name = (folder / ".incoming-XXXXXX").string();
  // mkostemp rewrites the X's in name in place, so name is the real path afterwards. O_CLOEXEC
  // keeps the descriptor out of child processes.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    return fail("cannot make a temporary file: " +
                std::error_code(errno, std::generic_category()).message());
  }
  std::shared_ptr<UploadReceiver> receiver(
      new UploadReceiver(std::filesystem::path(name), fd, allowance, std::move(refusal)));
  if (!receiver->scan_->hash ||
      EVP_DigestInit_ex(receiver->scan_->hash.get(), EVP_sha256(), nullptr) != 1) {
    // The receiver already owns the file here, so dropping it on this return closes and removes
    // the file.
    return fail("cannot start a hash");
  }
  return receiver;
}

UploadReceiver::UploadReceiver(std::filesystem::path path, int fd, UploadAllowance allowance,
                               Refusal refusal)
    : path_(std::move(path)),
      fd_(fd),
      allowance_(allowance),
      refusal_(std::move(refusal)),
      scan_(std::make_unique<Scan>()) {}

UploadReceiver::~UploadReceiver() {
  if (fd_ >= 0) ::close(fd_);
  std::error_code ignored;
  // Errors are ignored so the destructor never throws.
  std::filesystem::remove(path_, ignored);  // gone already when the store took it
}

std::optional<http::Response> UploadReceiver::take(std::string_view piece) {
  auto stop = scan(piece);
  // Bytes decoded from this piece are written only when scanning found no fault; a scan stop
  // leaves them unwritten.
  if (!stop) stop = write_decoded();
  if (stop) return refusal_(*stop);
  return std::nullopt;
}

std::optional<UploadStop> UploadReceiver::write_decoded() {
  auto& scan = *scan_;
  if (scan.decoded.empty()) return std::nullopt;
  scan.size += scan.decoded.size();
  // max_bytes is checked before anything is written, so the file on disk never passes the limit.
  if (scan.size > allowance_.max_bytes) {
    return UploadStop{UploadStop::Kind::too_large, scan.size, ""};
  }
  const auto size = static_cast<std::int64_t>(scan.size);
  // The stop comes only when the running size passes both the quota's room and the largest stored
  // file. With quota 100, used 90 and largest_own 50, sizes up to 50 go on, and the piece that
  // reaches 51 stops.
  if (size > allowance_.quota - allowance_.used && size > allowance_.largest_own) {
    return UploadStop{UploadStop::Kind::over_quota, scan.size, ""};
  }
  if (scan.head.size() < kHeadBytes) {
    // Head may fill across several pieces: it takes only what is still missing from the first 16
    // bytes.
    scan.head.append(scan.decoded.substr(0, kHeadBytes - scan.head.size()));
  }
  EVP_DigestUpdate(scan.hash.get(), scan.decoded.data(), scan.decoded.size());
  std::string_view rest = scan.decoded;
  while (!rest.empty()) {
    const auto written = ::write(fd_, rest.data(), rest.size());
    // A write interrupted by a signal is retried. A short write loops on the remaining bytes. Zero
    // or another error stops as storage.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return UploadStop{UploadStop::Kind::storage, scan.size, ""};
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  scan.decoded.clear();
  return std::nullopt;
}

std::optional<UploadStop> UploadReceiver::scan(std::string_view piece) {
  using State = Scan::State;
  auto& s = *scan_;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const char c = piece[i];
    switch (s.state) {
      case State::before_object:
        if (blank(c)) break;
        if (c != '{') return bad("Request body must be a JSON object");
        s.state = State::before_key;
        s.may_close = true;
        break;
      case State::before_key:
        if (blank(c)) break;
        // may_close is true only straight after "{", so "{}" is accepted but "{"a":1,}" is not.
        if (c == '}' && s.may_close) {
          s.state = State::done;
          break;
        }
        if (c != '"') return bad(kNotJson);
        s.may_close = false;
        s.key.clear();
        s.key_escape = false;
        s.state = State::in_key;
        break;
      case State::in_key:
        if (!s.key_escape && c == '"') {
          s.state = State::after_key;
          break;
        }
        // A backslash escapes the next character, and an escaped backslash clears the flag again.
        // In a key written as a\\" the second backslash resets key_escape, so the quote ends the
        // key.
        s.key_escape = !s.key_escape && c == '\\';
        s.key.push_back(c);
        if (s.key.size() > kMaxKeyBytes) return bad(kNotJson);
        break;
      case State::after_key:
        if (blank(c)) break;
        if (c != ':') return bad(kNotJson);
        s.state = State::before_value;
        break;
      case State::before_value:
        if (blank(c)) break;
        if (s.key == kFileMember) {
          if (s.file_seen) return bad("Member \"audio_base64\" is given more than once");
          s.file_seen = true;
          // file_seen is already set, so the later check in finish does not also report the member
          // as missing.
          if (c == 'n') return bad("Missing member \"audio_base64\"");  // null, or not JSON
          if (c != '"') return bad("Member \"audio_base64\" must be a string");
          s.state = State::in_file;
          break;
        }
        // members.size() > 1 means at least one member follows the opening brace.
        if (s.members.size() > 1) s.members.push_back(',');
        s.members += "\"" + s.key + "\":";
        s.depth = 0;
        s.in_string = false;
        s.escape = false;
        s.state = State::in_value;
        // The loop's ++i brings the same character back in the in_value state, which copies it
        // into members.
        --i;  // the value's first character is copied below
        break;
      case State::in_file: {
        // The bulk of the body: a run of base64 characters up to the closing quote.
        std::size_t end = i;
        // This inner loop consumes a run of the piece without going back through the switch. It
        // stops at a quote, at a backslash, or at the piece's end; the value may continue in the
        // next piece.
        while (end < piece.size() && piece[end] != '"' && piece[end] != '\\') {
          if (!s.decode(piece[end])) {
            // A control character inside a JSON string makes the body invalid JSON rather than bad
            // base64.
            return static_cast<unsigned char>(piece[end]) < 0x20 ? bad(kNotJson) : bad(kNotBase64);
          }
          ++end;
        }
        // After the loop's ++i, the next character read is the one after the quote or backslash.
        // For a backslash, that character is the escaped one that file_escape reads.
        i = end;
        if (end == piece.size()) break;
        if (piece[end] == '"') {
          s.state = State::after_value;
        } else {
          s.state = State::file_escape;
        }
        break;
      }
      case State::file_escape:
        // JSON may write "/" as "\/"; any other escape is no base64 character.
        if (c != '/' || !s.decode(c)) return bad(kNotBase64);
        s.state = State::in_file;
        break;
      case State::in_value:
        if (s.in_string) {
          if (s.escape) {
            s.escape = false;
          } else if (c == '\\') {
            s.escape = true;
          } else if (c == '"') {
            s.in_string = false;
          }
        } else if (c == '"') {
          s.in_string = true;
        } else if (c == '{' || c == '[') {
          // Counted with the body's own object, as a whole body is.
          if (static_cast<std::size_t>(++s.depth) + 1 > kMaxJsonDepth) {
            return bad("Request body is nested more than " + std::to_string(kMaxJsonDepth) +
                       " levels deep");
          }
        } else if ((c == '}' || c == ']') && s.depth > 0) {
          --s.depth;
        } else if (s.depth == 0 && (c == ',' || c == '}')) {
          s.state = State::after_value;
          --i;  // the separator is read as after any value
          break;
        }
        s.members.push_back(c);
        // members_too_large reports the file bytes received so far, since the file may come before
        // these members.
        if (s.members.size() > kMaxMembersBytes) {
          return UploadStop{UploadStop::Kind::members_too_large, s.size, ""};
        }
        break;
      case State::after_value:
        if (blank(c)) break;
        if (c == ',') {
          s.state = State::before_key;
          s.may_close = false;  // a member must follow a comma
        } else if (c == '}') {
          s.state = State::done;
        } else {
          return bad(kNotJson);
        }
        break;
      case State::done:
        // Only whitespace may follow the closing brace.
        if (!blank(c)) return bad(kNotJson);
        break;
    }
  }
  return std::nullopt;
}

Result<ReceivedUpload> UploadReceiver::finish() {
  auto& s = *scan_;
  // The state is also not done when the body ended mid-value or mid-file, for example after the
  // last piece cut off a string.
  if (s.state != Scan::State::done) return fail(kNotJson);
  auto members = parse_json_object(s.members + "}");
  if (!members) return fail(members.error());
  // A member name written with escapes is the file's name too.
  if (members->contains(std::string(kFileMember))) {
    // The scanner compares raw key text, so an escaped spelling of the file's key gets through as
    // an ordinary member. Parsing decodes the escapes, and this check catches it.
    return fail(s.file_seen ? "Member \"audio_base64\" is given more than once"
                            : "Member \"audio_base64\" must be sent unescaped");
  }
  if (!s.file_seen) return fail("Missing member \"audio_base64\"");
  if (!s.base64_complete()) return fail(kNotBase64);
  // The descriptor is closed once; the destructor skips close because fd_ is -1.
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(s.hash.get(), digest.data(), &length) != 1) {
    return fail("cannot hash the file");
  }
  static const char* kHex = "0123456789abcdef";
  ReceivedUpload received;
  // Each digest byte becomes two lowercase hex digits, high nibble first; SHA-256's 32 bytes give
  // 64 characters.
  for (unsigned int i = 0; i < length; ++i) {
    received.sha256.push_back(kHex[digest[i] >> 4]);
    received.sha256.push_back(kHex[digest[i] & 0x0F]);
  }
  received.members = std::move(*members);
  received.size = s.size;
  received.head = s.head;
  return received;
}

}  // namespace kavun::services::music
