/*
 * Normalises a page-notes object key by key: known text fields are trimmed and cut to a length
 * limit, tags are also deduplicated, and unknown keys are copied unchanged. A known value of the
 * wrong type counts as empty, and empty known values are dropped, so notes with nothing left
 * become null.
 */
#include <set>

#include "lw-json/json.h"
#include "lw-store/page_notes.h"
#include "lw-text/unicode.h"

namespace lw::store {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxSynopsis = 4000;
constexpr std::size_t kMaxNoteText = 80;
constexpr std::size_t kMaxTags = 30;

// The view points into the string held by v, so it must not outlive v.
std::string_view string_or_empty(const json& v) {
  return v.is_string() ? std::string_view(v.get_ref<const std::string&>()) : std::string_view();
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

json clean_tags(const json& value) {
  json tags = json::array();
  if (!value.is_array()) return tags;
  // Holds lowercased copies for comparison only: "Draft" followed by "draft" keeps the first
  // spelling, "Draft".
  std::set<std::string> seen;
  for (const json& item : value) {
    // The limit counts tags kept, so empty and repeated items don't use it up.
    if (tags.size() == kMaxTags) break;
    std::string tag = clean_note_text(string_or_empty(item));
    if (tag.empty() || !seen.insert(ascii_lower(tag)).second) continue;
    tags.push_back(std::move(tag));
  }
  return tags;
}

}  // namespace

std::string clean_note_text(std::string_view text, std::size_t max_chars) {
  std::string words = lw::text::collapse_white_space(text);
  words.resize(lw::text::truncate_scalars(words, max_chars).size());
  return words;
}

json clean_page_notes(const json& notes) {
  json out = json::object();
  for (auto it = notes.begin(); it != notes.end(); ++it) {
    const std::string& key = it.key();
    const json& value = it.value();
    if (key == "synopsis") {
      std::string_view text = lw::text::truncate_scalars(
          lw::text::trim_white_space(string_or_empty(value)), kMaxSynopsis);
      if (!text.empty()) out[key] = std::string(text);
    } else if (key == "status" || key == "pov" || key == "setting" || key == "subplot") {
      std::string text = clean_note_text(string_or_empty(value), kMaxNoteText);
      if (!text.empty()) out[key] = std::move(text);
    } else if (key == "tags") {
      json tags = clean_tags(value);
      if (!tags.empty()) out[key] = std::move(tags);
    } else {
      out[key] = value;
    }
  }
  return out.empty() ? json(nullptr) : out;
}

}  // namespace lw::store
