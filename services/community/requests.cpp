/*
 * Reads the members of community request bodies and query texts and checks them, giving either the
 * parsed value or the error text. Length limits count characters with character_count, usually
 * after trimming. The track JSON is the one limit counted in bytes. The private helpers build on
 * one another: form_text uses check_length, and form_tags falls back to form_text when tags is not
 * a list.
 */
#include "community/requests.hpp"

#include <algorithm>
#include <array>
#include <regex>
#include <set>
#include <sstream>

#include "core/json_input.hpp"

namespace kavun::services::community {
namespace {

// All the limits here count characters, not bytes.
constexpr std::size_t kMaxNameChars = 200;
constexpr std::size_t kMaxIdChars = 512;
constexpr std::size_t kMaxDescriptionChars = 2000;
constexpr std::size_t kMaxShortChars = 64;
constexpr std::size_t kMaxTagsChars = 1000;
constexpr std::size_t kMaxDetailsChars = 500;
// A track is a handful of texts and numbers; its stored JSON text stays below this, so one
// request cannot park a megabyte in a playlist row.
constexpr std::size_t kMaxTrackJsonBytes = 16 * 1024;

// Only the upper bound is checked, so an empty text passes.
Status<> check_length(const char* member, const std::string& text, std::size_t limit) {
  if (character_count(text) > limit) {
    return fail("Member \"" + std::string(member) + "\" must be at most " + std::to_string(limit) +
                " characters");
  }
  return Done{};
}

// An optional text member of the publish form, trimmed and length-checked.
Result<std::optional<std::string>> form_text(const Json& body, const char* member,
                                             std::size_t limit) {
  // Three outcomes: an error from optional_text, absent (left unset), or present (trimmed and
  // checked). A present text that trims to nothing stays set as an empty string.
  auto text = optional_text(body, member);
  if (!text) return fail(text.error());
  if (!*text) return std::optional<std::string>{};
  std::string value = trim(**text);
  if (auto checked = check_length(member, value, limit); !checked) return fail(checked.error());
  return std::optional<std::string>{value};
}

// Tags arrive as the typed comma-separated text; a list of strings is taken too.
Result<std::optional<std::string>> form_tags(const Json& body) {
  const auto found = body.find("tags");
  // Example: ["rock", "jazz"] becomes "rock, jazz", and the limit applies to the joined text. An
  // empty list yields a set empty string. Any other kind of value goes to form_text, which reports
  // it.
  if (found != body.end() && found->is_array()) {
    std::string joined;
    for (const auto& tag : *found) {
      if (!tag.is_string()) return fail("Member \"tags\" must be a string or a list of strings");
      joined += (joined.empty() ? "" : ", ") + tag.get<std::string>();
    }
    if (auto checked = check_length("tags", joined, kMaxTagsChars); !checked) {
      return fail(checked.error());
    }
    return std::optional<std::string>{joined};
  }
  return form_text(body, "tags", kMaxTagsChars);
}

}  // namespace

Result<std::string> parse_playlist_name(const Json& body) {
  auto name = required_text(body, "name");
  if (!name) return fail(name.error());
  std::string trimmed = trim(*name);
  // The emptiness check comes after trimming, so a name of only spaces is refused.
  if (trimmed.empty()) return fail("Playlist name must not be empty");
  if (auto checked = check_length("name", trimmed, kMaxNameChars); !checked) {
    return fail(checked.error());
  }
  return trimmed;
}

Result<TrackInput> parse_track(const Json& body) {
  const auto track = body.find("track");
  // A null track counts as missing.
  if (track == body.end() || track->is_null()) return fail("Missing member \"track\"");
  if (!track->is_object()) return fail("Member \"track\" must be a JSON object");
  const auto id = track->find("id");
  // The id must be a non-empty string. It is checked as sent, without trimming.
  if (id == track->end() || !id->is_string() || id->get<std::string>().empty()) {
    return fail("Member \"track.id\" must be a non-empty string");
  }
  if (auto checked = check_length("track.id", id->get<std::string>(), kMaxIdChars); !checked) {
    return fail(checked.error());
  }
  // Only title and audioUrl are type-checked, and only when present. Every other member is stored
  // as it came.
  for (const char* member : {"title", "audioUrl"}) {
    const auto found = track->find(member);
    if (found != track->end() && !found->is_string()) {
      return fail("Member \"track." + std::string(member) + "\" must be a string");
    }
  }
  // dump writes compact JSON, and its byte length must be at most 16384.
  std::string json = track->dump();
  if (json.size() > kMaxTrackJsonBytes) {
    return fail("Member \"track\" must be at most " + std::to_string(kMaxTrackJsonBytes) +
                " bytes as JSON");
  }
  return TrackInput{id->get<std::string>(), std::move(json)};
}

Result<std::string> parse_track_title(const Json& body) {
  auto title = required_text(body, "title");
  if (!title) return fail(title.error());
  std::string trimmed = trim(*title);
  if (trimmed.empty()) return fail("Track title must not be empty");
  // Titles may be twice the name limit, 400 characters.
  if (auto checked = check_length("title", trimmed, kMaxNameChars * 2); !checked) {
    return fail(checked.error());
  }
  return trimmed;
}

Result<ChannelForm> parse_channel_form(const Json& body) {
  ChannelForm form;
  struct Field {
    const char* member;
    std::optional<std::string>* target;
    std::size_t limit;
  };
  // Each entry points into form. The pointers are used only in the loop below, before form is
  // returned.
  const std::array<Field, 4> fields = {{{"name", &form.name, kMaxNameChars},
                                        {"description", &form.description, kMaxDescriptionChars},
                                        {"genre", &form.genre, kMaxShortChars},
                                        {"mood", &form.mood, kMaxShortChars}}};
  for (const auto& field : fields) {
    auto value = form_text(body, field.member, field.limit);
    if (!value) return fail(value.error());
    *field.target = std::move(*value);
  }
  auto tags = form_tags(body);
  if (!tags) return fail(tags.error());
  form.tags = std::move(*tags);
  auto accent = form_text(body, "accent", kMaxShortChars);
  if (!accent) return fail(accent.error());
  // Built once and then shared by every call. The accent is matched after trimming, so a present
  // but empty accent fails the pattern.
  static const std::regex colour("^#[0-9a-fA-F]{6}$");
  if (*accent && !std::regex_match(**accent, colour)) {
    return fail("Member \"accent\" must be a colour written as # and six hexadecimal digits");
  }
  form.accent = std::move(*accent);
  return form;
}

// Not trimmed. Empty is refused, and the limit is 512 characters.
Result<std::string> parse_channel_key(const Json& body, const char* member) {
  auto key = required_text(body, member);
  if (!key) return fail(key.error());
  if (key->empty()) return fail("Member \"" + std::string(member) + "\" must not be empty");
  if (auto checked = check_length(member, *key, kMaxIdChars); !checked) {
    return fail(checked.error());
  }
  return std::move(*key);
}

Result<std::string> parse_played_track_id(const Json& body) {
  constexpr std::size_t kMaxPlayedIdChars = 128;
  auto id = parse_channel_key(body, "trackId");
  if (!id) return fail(id.error());
  // This compares bytes, but only ASCII passes the next check, so for an accepted id bytes and
  // characters are the same count.
  if (id->size() > kMaxPlayedIdChars) {
    return fail("Member \"trackId\" must be at most " + std::to_string(kMaxPlayedIdChars) +
                " characters");
  }
  const bool plain =
      std::all_of(id->begin(), id->end(), [](char c) { return c > ' ' && c < 0x7F && c != ','; });
  if (!plain) {
    return fail("Member \"trackId\" may hold only visible ASCII characters other than \",\"");
  }
  return std::move(*id);
}

Result<bool> parse_like_action(const Json& body) {
  auto action = required_text(body, "action");
  if (!action) return fail(action.error());
  if (*action == "like") return true;
  if (*action == "unlike") return false;
  return fail("Member \"action\" must be \"like\" or \"unlike\"");
}

Result<ReportInput> parse_report(const Json& body) {
  ReportInput report;
  auto channel = parse_channel_key(body, "channelId");
  if (!channel) return fail(channel.error());
  report.channel_id = std::move(*channel);
  auto name = optional_text(body, "channelName");
  if (!name) return fail(name.error());
  report.channel_name = name->value_or("");
  if (auto checked = check_length("channelName", report.channel_name, kMaxNameChars); !checked) {
    return fail(checked.error());
  }
  auto reason = required_text(body, "reason");
  if (!reason) return fail(reason.error());
  // The reason must match exactly, with no trimming or case folding.
  static const std::set<std::string> kReasons = {"inappropriate", "spam", "copyright", "offensive",
                                                 "other"};
  if (kReasons.count(*reason) == 0) {
    return fail(
        "Member \"reason\" must be one of inappropriate, spam, copyright, offensive, other");
  }
  report.reason = std::move(*reason);
  auto details = optional_text(body, "details");
  if (!details) return fail(details.error());
  report.details = details->value_or("");
  if (auto checked = check_length("details", report.details, kMaxDetailsChars); !checked) {
    return fail(checked.error());
  }
  return report;
}

// Empty items are skipped and not counted. Repeats do count toward the limit before they are
// dropped. Example: "a,,b,a" gives ["a", "b"] with a count of 3. Items are not trimmed, so "a, b"
// gives "a" and " b".
Result<std::vector<std::string>> parse_id_list(const std::string& text) {
  std::vector<std::string> ids;
  std::set<std::string> seen;
  std::size_t given = 0;
  std::stringstream stream(text);
  std::string id;
  while (std::getline(stream, id, ',')) {
    if (id.empty()) continue;
    if (++given > kMaxIdsPerRequest) {
      return fail("At most " + std::to_string(kMaxIdsPerRequest) + " ids are allowed per request");
    }
    if (character_count(id) > kMaxIdChars) return fail("An id is longer than 512 characters");
    if (seen.insert(id).second) ids.push_back(id);
  }
  return ids;
}

// Example: " rock , ,jazz" gives ["rock", "jazz"].
std::vector<std::string> tag_list(const std::string& tags) {
  std::vector<std::string> list;
  std::stringstream stream(tags);
  std::string tag;
  while (std::getline(stream, tag, ',')) {
    std::string trimmed = trim(tag);
    if (!trimmed.empty()) list.push_back(std::move(trimmed));
  }
  return list;
}

}  // namespace kavun::services::community
