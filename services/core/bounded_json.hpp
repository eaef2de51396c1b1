#pragma once
// JSON text from outside the program (request bodies, stored rows, other services' replies),
// parsed with a limit on nesting. The parser itself keeps its own stack, but writing a value
// out again (dump) and comparing values recurse once per level: a body of half a million
// nested arrays fits in 1 MiB and would overflow a worker's stack there. Refusing deep texts
// while parsing keeps every later walk shallow.
#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace kavun::services {

// Levels of objects and arrays allowed, counting the outermost value as level 1.
inline constexpr std::size_t kMaxJsonDepth = 32;

enum class JsonProblem { invalid, too_deep };

namespace detail {

// The library's tree builder with a depth count; returning false from an event stops the
// parse at once.
template <class JsonType>
class DepthLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<JsonType> {
  using Builder = nlohmann::detail::json_sax_dom_parser<JsonType>;

 public:
  DepthLimitedBuilder(JsonType& result, std::size_t max_depth)
      : Builder(result, false), max_depth_(max_depth) {}

  bool start_object(std::size_t size) { return enter() && Builder::start_object(size); }
  bool start_array(std::size_t size) { return enter() && Builder::start_array(size); }
  bool end_object() {
    --depth_;
    return Builder::end_object();
  }
  bool end_array() {
    --depth_;
    return Builder::end_array();
  }

  bool too_deep() const { return too_deep_; }

 private:
  bool enter() {
    if (++depth_ <= max_depth_) return true;
    too_deep_ = true;
    return false;
  }

  std::size_t max_depth_;
  std::size_t depth_ = 0;
  bool too_deep_ = false;
};

}  // namespace detail

template <class JsonType>
Result<JsonType, JsonProblem> parse_bounded_json(std::string_view text,
                                                 std::size_t max_depth = kMaxJsonDepth) {
  JsonType result;
  detail::DepthLimitedBuilder<JsonType> builder(result, max_depth);
  const bool parsed = JsonType::sax_parse(text, &builder);
  if (builder.too_deep()) return fail(JsonProblem::too_deep);
  if (!parsed || result.is_discarded()) return fail(JsonProblem::invalid);
  return result;
}

}  // namespace kavun::services
