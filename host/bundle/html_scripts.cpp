/*
 * Scans HTML text by hand rather than parsing it. next_tag finds an opening tag by
 * case-insensitive search, skips matches inside comments and ends the tag at the first '>' outside
 * quotes, and has_attribute walks the raw attribute text looking for a name. inline_script_texts
 * collects the bodies of script tags that have no src attribute. add_style_nonce_placeholders
 * copies the page and inserts a nonce attribute right after each style tag name that lacks one.
 */
#include "bundle/html_scripts.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

namespace kavun::bundle {
namespace {

// All offsets index the whole html given to next_tag; name_end is where an inserted attribute
// goes.
struct Tag {
  size_t begin;            // position of '<'
  size_t name_end;         // position right after the tag name
  size_t end;              // position right after '>'
  std::string attributes;  // raw text between the name and '>'
};

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Starts at `from`, clamped to the text size, so a start past the end gives npos instead of an
// invalid iterator.
size_t find_ci(std::string_view text, std::string_view needle, size_t from) {
  auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())),
                        text.end(), needle.begin(), needle.end(),
                        [](char a, char b) { return lower(a) == lower(b); });
  return it == text.end() ? std::string_view::npos : static_cast<size_t>(it - text.begin());
}

// Finds the next opening tag named `name` at or after `from`, skipping comments.
std::optional<Tag> next_tag(std::string_view html, std::string_view name, size_t from) {
  const std::string opener = "<" + std::string(name);
  for (size_t at = find_ci(html, opener, from); at != std::string_view::npos;
       at = find_ci(html, opener, at + 1)) {
    // A match is inside a comment when the nearest '<!--' before it has no '-->' ahead of the
    // match: in '<!-- <script> -->' the '-->' lies after the match, so that match is skipped.
    const size_t comment = html.rfind("<!--", at);
    if (comment != std::string_view::npos && html.find("-->", comment) > at) continue;
    // Rejects longer names that share the prefix, such as '<scripts' when looking for script.
    const size_t name_end = at + opener.size();
    if (name_end < html.size() && std::isalnum(static_cast<unsigned char>(html[name_end])))
      continue;
    // The tag ends at the first '>' outside quotes.
    char quote = 0;
    for (size_t i = name_end; i < html.size(); ++i) {
      const char c = html[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return Tag{at, name_end, i + 1, std::string(html.substr(name_end, i - name_end))};
      }
    }
    // A tag with no closing '>' ends the search; later matches are not tried.
    return std::nullopt;
  }
  return std::nullopt;
}

// True when the attribute text names `attribute` (outside quoted values).
bool has_attribute(std::string_view attributes, std::string_view attribute) {
  char quote = 0;
  size_t i = 0;
  // Quoted values are skipped whole, so a name written inside a value such as title="src" is not
  // taken as an attribute.
  while (i < attributes.size()) {
    const char c = attributes[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      ++i;
    } else if (c == '"' || c == '\'') {
      quote = c;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c)) || c == '/') {
      ++i;
    } else {
      const size_t start = i;
      while (i < attributes.size() && attributes[i] != '=' && attributes[i] != '/' &&
             !std::isspace(static_cast<unsigned char>(attributes[i])))
        ++i;
      std::string name(attributes.substr(start, i - start));
      std::transform(name.begin(), name.end(), name.begin(), lower);
      if (name == attribute) return true;
      // Skip the value, if any.
      while (i < attributes.size() && std::isspace(static_cast<unsigned char>(attributes[i]))) ++i;
      // Steps over '= value', whether quoted or bare, so the next pass starts at the following
      // attribute name.
      if (i < attributes.size() && attributes[i] == '=') {
        ++i;
        while (i < attributes.size() && std::isspace(static_cast<unsigned char>(attributes[i])))
          ++i;
        if (i < attributes.size() && (attributes[i] == '"' || attributes[i] == '\'')) {
          const char q = attributes[i];
          const size_t close = attributes.find(q, i + 1);
          i = close == std::string_view::npos ? attributes.size() : close + 1;
        } else {
          while (i < attributes.size() && !std::isspace(static_cast<unsigned char>(attributes[i])))
            ++i;
        }
      }
    }
  }
  return false;
}

}  // namespace

std::vector<std::string> inline_script_texts(std::string_view html) {
  std::vector<std::string> texts;
  size_t from = 0;
  while (auto tag = next_tag(html, "script", from)) {
    const size_t close = find_ci(html, "</script", tag->end);
    // Without a '</script' the body runs to the end of the text.
    const size_t text_end = close == std::string_view::npos ? html.size() : close;
    if (!has_attribute(tag->attributes, "src")) {
      texts.emplace_back(html.substr(tag->end, text_end - tag->end));
    }
    // Resuming at the closing tag keeps '<script' text inside a script body from being taken as a
    // new tag.
    from = text_end;
  }
  return texts;
}

std::string add_style_nonce_placeholders(std::string_view html, std::string_view placeholder) {
  std::string out;
  size_t copied = 0;
  size_t from = 0;
  while (auto tag = next_tag(html, "style", from)) {
    if (!has_attribute(tag->attributes, "nonce")) {
      // Copies everything up to the end of the tag name, then the attribute, so '<style>' becomes
      // '<style nonce="P">'; copied records how much of html is already in out.
      out.append(html.substr(copied, tag->name_end - copied));
      out.append(" nonce=\"").append(placeholder).append("\"");
      copied = tag->name_end;
    }
    from = tag->end;
  }
  // The rest of the page after the last changed tag; when no tag was changed, this copies the
  // whole page.
  out.append(html.substr(copied));
  return out;
}

}  // namespace kavun::bundle
