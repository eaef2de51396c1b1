// The update manifest (latest.json) as fetched from the update endpoint, then the choice of a
// package for this machine. The properties are checked against the input as read here on its
// own terms: the members of the JSON document, and a time check of this file's own (a
// pattern for the shape, the C library's calendar for the day), so a fault in the reader or in
// its date check shows as a disagreement.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/must_hold.hpp"
#include "updates/manifest.hpp"

namespace {

using Json = nlohmann::json;
using kavun::fuzz::must_hold;

// "YYYY-MM-DD" + "T"/"t"/" " + "hh:mm:ss" + optional fraction + "Z"/"z"/"+hh:mm"/"-hh:mm", the
// day a real one of the proleptic Gregorian calendar (timegm keeps it as it is), hours up to
// 23, minutes up to 59, seconds up to 60 (a leap second).
bool real_time(const std::string& text) {
  static const std::regex shape(
      "([0-9]{4})-([0-9]{2})-([0-9]{2})[Tt ]([0-9]{2}):([0-9]{2}):([0-9]{2})(\\.[0-9]+)?"
      "([Zz]|[+-]([0-9]{2}):([0-9]{2}))");
  std::smatch parts;
  if (!std::regex_match(text, parts, shape)) return false;
  const auto number = [&](int index) { return std::stoi(parts[index].str()); };
  if (number(4) > 23 || number(5) > 59 || number(6) > 60) return false;
  if (parts[9].matched && (number(9) > 23 || number(10) > 59)) return false;
  std::tm day{};
  day.tm_year = number(1) - 1900;
  day.tm_mon = number(2) - 1;
  day.tm_mday = number(3);
  const std::time_t at = timegm(&day);  // normalises a day past the month's end
  std::tm back{};
  gmtime_r(&at, &back);
  return back.tm_year == number(1) - 1900 && back.tm_mon == number(2) - 1 &&
         back.tm_mday == number(3);
}

// The {"url", "signature"} the document gives for `key` ("" for the flat shape).
Json package_in(const Json& document, const std::string& key) {
  const Json& holder = key.empty() ? document : document["platforms"][key];
  return {{"url", holder["url"]}, {"signature", holder["signature"]}};
}

Json as_json(const kavun::updates::PackageRef& package) {
  return {{"url", package.url}, {"signature", package.signature}};
}

void check_accepted(const Json& document, const kavun::updates::ReleaseManifest& manifest) {
  must_hold(manifest.version_text == document["version"].get<std::string>(),
            "the version text is the document's");
  const std::string written = manifest.version_text.starts_with('v')
                                  ? manifest.version_text.substr(1)
                                  : manifest.version_text;
  must_hold(manifest.version.to_string() == written, "the version read is the one written");
  const auto text_of = [&](const char* name) {
    return document.contains(name) && document[name].is_string()
               ? std::optional<std::string>(document[name].get<std::string>())
               : std::nullopt;
  };
  must_hold(manifest.notes == text_of("notes"), "the notes are the document's");
  must_hold(manifest.pub_date == text_of("pub_date"), "the publication time is the document's");
  if (manifest.pub_date) {
    must_hold(real_time(*manifest.pub_date), "an accepted publication time is a real time");
  }

  // Every package offered is the document's, and the document's are all offered.
  const bool per_platform = document.contains("platforms") && !document["platforms"].is_null();
  const std::size_t offered = per_platform ? document["platforms"].size() : 1;
  must_hold(manifest.packages.size() == offered, "one package per platform of the document");
  for (const auto& [key, package] : manifest.packages) {
    must_hold(per_platform != key.empty(), "the flat shape alone is stored under no key");
    must_hold(as_json(package) == package_in(document, key), "a package is the document's");
  }

  // The package picked for this machine is the document's for the first key it offers.
  for (const std::vector<std::string>& keys :
       {std::vector<std::string>{"linux-x86_64"},
        std::vector<std::string>{"linux-x86_64-deb", "linux-x86_64"}}) {
    const auto picked = kavun::updates::pick_package(manifest, keys);
    std::optional<std::string> expected_key;
    if (!per_platform) {
      expected_key = "";
    } else {
      for (const auto& key : keys) {
        if (document["platforms"].contains(key)) {
          expected_key = key;
          break;
        }
      }
    }
    must_hold(picked.ok() == expected_key.has_value(), "a package is picked when one is offered");
    if (picked) {
      must_hold(as_json(*picked) == package_in(document, *expected_key),
                "the picked package is the document's for the first key it offers");
    } else {
      must_hold(!picked.error().empty(), "a missing platform says why");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The date check on any text agrees with the one of this file (short texts: the pattern is
  // slow on long ones, and a time is 20 to 40 characters).
  if (size <= 64) {
    must_hold(kavun::updates::is_rfc3339(input) == real_time(std::string(input)),
              "the date check agrees with the calendar");
  }
  const auto manifest = kavun::updates::parse_manifest(input);
  const Json document = Json::parse(input, nullptr, /*allow_exceptions=*/false);
  if (!manifest) {
    must_hold(!manifest.error().empty(), "a refusal says why");
    // A refusal over the publication time names one that is not a real time.
    if (manifest.error().find("`pub_date`") != std::string::npos && document.is_object() &&
        document.contains("pub_date") && document["pub_date"].is_string()) {
      must_hold(!real_time(document["pub_date"].get<std::string>()),
                "a real publication time is not refused");
    }
    return 0;
  }
  must_hold(document.is_object(), "an accepted manifest is a JSON object");
  check_accepted(document, *manifest);
  return 0;
}
