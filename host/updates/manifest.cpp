/*
 * Reads the update endpoint's JSON into a ReleaseManifest and picks one platform's package from
 * it. parse_manifest requires "version" to parse as a SemVer. It reads the optional "notes" and
 * "pub_date", checks the time with the hand-written RFC 3339 validators below, and then fills the
 * packages map, where the flat shape goes under the empty key. Type errors carry the
 * kDeserializeFailed prefix. pick_package then prefers that flat entry over any platform key.
 */
#include "updates/manifest.hpp"

#include <nlohmann/json.hpp>

namespace kavun::updates {
namespace {

using Json = nlohmann::json;

constexpr const char* kDeserializeFailed = "failed to deserialize update response: ";

bool digits_at(std::string_view text, std::size_t at, std::size_t count) {
  // Returns false when the text is too short, so callers may index the checked positions
  // afterwards. For example, digits_at("2026-0", 5, 2) needs 7 characters and finds only 6.
  if (text.size() < at + count) return false;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

int number_at(std::string_view text, std::size_t at, std::size_t count) {
  // Callers run digits_at first. For "31", the loop computes 3*10 + 1 = 31.
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

// For example, 1900 is divisible by 100 but not by 400, so it is not a leap year; 2000 is a leap
// year.
bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1..12, which valid_date checks before this indexes kDays.
  return month == 2 && leap_year(year) ? 29 : kDays[month - 1];
}

bool valid_date(std::string_view text) {
  if (!digits_at(text, 0, 4) || text[4] != '-' || !digits_at(text, 5, 2) || text[7] != '-' ||
      !digits_at(text, 8, 2)) {
    return false;
  }
  // The layout checks above guarantee these are digits. For "2025-02-29", 2025 is not a leap year,
  // February has 28 days, and the date fails.
  const int year = number_at(text, 0, 4);
  const int month = number_at(text, 5, 2);
  const int day = number_at(text, 8, 2);
  return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

bool valid_time(std::string_view text) {  // "hh:mm:ss", a leap second allowed
  return digits_at(text, 0, 2) && text[2] == ':' && digits_at(text, 3, 2) && text[5] == ':' &&
         digits_at(text, 6, 2) && number_at(text, 0, 2) <= 23 && number_at(text, 3, 2) <= 59 &&
         number_at(text, 6, 2) <= 60;
}

bool valid_offset(std::string_view text) {
  // The offset is everything left after the time and any fraction, so any trailing text makes it
  // fail. "+05:30" passes; "+0530" and "Z " fail.
  if (text == "Z" || text == "z") return true;
  return text.size() == 6 && (text[0] == '+' || text[0] == '-') && digits_at(text, 1, 2) &&
         text[3] == ':' && digits_at(text, 4, 2) && number_at(text, 1, 2) <= 23 &&
         number_at(text, 4, 2) <= 59;
}

Result<std::optional<std::string>> optional_text(const Json& document, const char* name) {
  const auto found = document.find(name);
  // A missing member and a null member both mean none. Only a member of another type is an error.
  if (found == document.end() || found->is_null()) return std::optional<std::string>{};
  if (!found->is_string()) {
    return fail(std::string(kDeserializeFailed) + "invalid type for `" + name +
                "`: expected a string");
  }
  return std::optional<std::string>{found->get<std::string>()};
}

// Reads {"url", "signature"}; `where` names the platform in the text for an absent member.
Result<PackageRef> read_package(const Json& object, const std::string& where) {
  PackageRef package;
  // Both members share one check. url is checked first, so it is the one named when both are
  // missing.
  for (const auto& [name, target] :
       {std::pair{"url", &package.url}, std::pair{"signature", &package.signature}}) {
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) {
      return fail(std::string("the `") + name + "` field was not set on the updater response" +
                  where);
    }
    if (!found->is_string()) {
      return fail(std::string(kDeserializeFailed) + "invalid type for `" + name +
                  "`: expected a string");
    }
    *target = found->get<std::string>();
  }
  return package;
}

Status<> read_packages(const Json& document, ReleaseManifest& manifest) {
  const auto platforms = document.find("platforms");
  // Without a "platforms" member, url and signature are read from the top level and stored under
  // the empty key.
  if (platforms == document.end() || platforms->is_null()) {
    auto package = read_package(document, "");
    if (!package) return fail(package.error());
    manifest.packages.emplace("", std::move(*package));
    return Done{};
  }
  if (!platforms->is_object()) {
    return fail(std::string(kDeserializeFailed) +
                "invalid type for `platforms`: expected an object");
  }
  // One bad entry fails the whole manifest. Entries already inserted are dropped with it, because
  // parse_manifest returns only the error.
  for (const auto& [key, entry] : platforms->items()) {
    if (!entry.is_object()) {
      return fail(std::string(kDeserializeFailed) + "invalid entry for platform `" + key + "`");
    }
    auto package = read_package(entry, " for platform `" + key + "`");
    if (!package) return fail(package.error());
    manifest.packages.emplace(key, std::move(*package));
  }
  return Done{};
}

}  // namespace

bool is_rfc3339(std::string_view text) {
  // 20 characters is the shortest valid form: 10 for the date, 1 separator, 8 for the time and at
  // least 1 for the offset. "2026-01-31T12:00:00Z" is exactly 20, so every fixed index up to 19 is
  // safe after this check.
  if (text.size() < 20 || !valid_date(text.substr(0, 10))) return false;
  if (text[10] != 'T' && text[10] != 't' && text[10] != ' ') return false;
  if (!valid_time(text.substr(11, 8))) return false;
  std::size_t at = 19;
  // A dot must be followed by at least one digit, so "12:00:00.Z" fails.
  if (text[at] == '.') {
    const auto start = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == start) return false;
  }
  return valid_offset(text.substr(at));
}

Result<ReleaseManifest> parse_manifest(std::string_view body) {
  // With exceptions off, malformed JSON gives a discarded value instead of a throw.
  const Json document = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return fail(std::string(kDeserializeFailed) + "not valid JSON");
  if (!document.is_object()) {
    return fail(std::string(kDeserializeFailed) + "expected a JSON object");
  }
  const auto version_member = document.find("version");
  if (version_member == document.end() || !version_member->is_string()) {
    return fail(std::string(kDeserializeFailed) + "missing field `version`");
  }
  auto version = SemVer::parse(version_member->get<std::string>());
  if (!version) return fail(std::string(kDeserializeFailed) + version.error());

  ReleaseManifest manifest;
  manifest.version = std::move(*version);
  manifest.version_text = version_member->get<std::string>();
  auto notes = optional_text(document, "notes");
  if (!notes) return fail(notes.error());
  manifest.notes = std::move(*notes);
  auto pub_date = optional_text(document, "pub_date");
  if (!pub_date) return fail(pub_date.error());
  // The time is checked only when pub_date is present and not null.
  if (*pub_date && !is_rfc3339(**pub_date)) {
    return fail("invalid value for `pub_date`: `" + **pub_date + "` is not an RFC 3339 time");
  }
  manifest.pub_date = std::move(*pub_date);
  if (auto packages = read_packages(document, manifest); !packages) return fail(packages.error());
  return manifest;
}

Result<PackageRef> pick_package(const ReleaseManifest& manifest,
                                const std::vector<std::string>& keys) {
  // The flat shape serves every platform, so it wins whatever keys are asked for.
  if (const auto flat = manifest.packages.find(""); flat != manifest.packages.end()) {
    return flat->second;
  }
  for (const auto& key : keys) {
    if (const auto found = manifest.packages.find(key); found != manifest.packages.end()) {
      return found->second;
    }
  }
  // A single key gets its own message. Several keys are listed, for example "`a`, `b`".
  if (keys.size() == 1) {
    return fail("the platform `" + keys.front() +
                "` was not found in the response `platforms` object");
  }
  std::string tried;
  for (const auto& key : keys) tried += (tried.empty() ? "`" : ", `") + key + "`";
  return fail("the platform keys " + tried + " were not found in the response `platforms` object");
}

}  // namespace kavun::updates
