/*
 * Finds and rewrites [[target|label]] links and counts mentions of names in running text. Reading
 * works on plain text that the caller has already drawn from a document, while rewriting walks the
 * document's JSON tree and changes its text nodes in place. Comparisons are made on lower-cased
 * text throughout; mentions are also decoded to code points, so that word borders can be tested on
 * whole characters.
 */
#include "lw-store/note_links.h"

#include <algorithm>

#include "lw-json/json.h"
#include "lw-text/case_folding.h"
#include "lw-text/unicode.h"

namespace lw::store {

namespace {

// The byte count is an upper limit for the number of code points. next_scalar moves pos on, so the
// loop has no step of its own.
std::u32string scalars_of(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) out.push_back(text::next_scalar(s, pos));
  return out;
}

}  // namespace

std::u32string lowered_scalars(std::string_view s) { return scalars_of(text::to_lower(s)); }

namespace {

// True if t stands at i with no word character right before or after it. The start and end of the
// text count as borders, so "ann" is found in "ann," but not in "anna". The length test comes
// first and keeps the later index in range.
bool whole_word_at(const std::u32string& s, std::size_t i, const std::u32string& t) {
  return i + t.size() <= s.size() && s.compare(i, t.size(), t) == 0 &&
         (i == 0 || !text::is_word_char(s[i - 1])) &&
         (i + t.size() == s.size() || !text::is_word_char(s[i + t.size()]));
}

}  // namespace

// Expects text and names already lower-cased. Matches don't overlap: with the names "ann" and "ann
// lee", the text "ann lee met ann" gives 2, because the longer name matches at 0, the scan goes on
// at 7, and "ann" matches at 12.
std::uint64_t count_name_mentions(const std::u32string& s,
                                  const std::vector<std::u32string>& names) {
  std::vector<const std::u32string*> longest_first;
  for (const auto& n : names) {
    // An empty name would match without moving the scan forward, and one longer than the text
    // can't match.
    if (!n.empty() && n.size() <= s.size()) longest_first.push_back(&n);
  }
  // Longest first, so that a full name is taken whole before a shorter name at the same place can
  // claim its first part.
  std::stable_sort(longest_first.begin(), longest_first.end(),
                   [](const auto* a, const auto* b) { return a->size() > b->size(); });
  if (longest_first.empty()) return 0;
  std::uint64_t count = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t matched = 0;
    for (const auto* n : longest_first) {
      if (whole_word_at(s, i, *n)) {
        matched = n->size();
        break;
      }
    }
    if (matched > 0) {
      ++count;
      i += matched;
    } else {
      ++i;
    }
  }
  return count;
}

namespace {

// Rewrites the links of one text; returns the count and leaves `s` alone when
// there is none. Matches are found in the lowered text and cut from the
// original through the position map, so characters whose lowering changes
// their length (U+0130, U+212A, ...) never shift a cut.
std::uint64_t rewrite_text(std::string& s, std::string_view old_lower, std::string_view new_title) {
  if (s.find("[[") == std::string::npos) return 0;
  const text::LoweredText low(s);
  const std::string& l = low.text();
  std::string out;
  std::uint64_t count = 0;
  std::size_t m = 0;       // scan position in the lowered text
  std::size_t copied = 0;  // how much of the original is in `out`
  while (true) {
    const std::size_t open = l.find("[[", m);
    if (open == std::string::npos) break;
    const std::size_t p = open + 2;
    const std::size_t end = p + old_lower.size();
    // Set before the test, so a link that doesn't match still moves the scan past its opening
    // brackets and the loop ends.
    m = p;
    // The character after the title must close it: "mira" fits "[[Mira]]" and "[[Mira|her]]" but
    // not "[[Miranda]]". The size test comes before l[end] is read.
    if (l.compare(p, old_lower.size(), old_lower) != 0 || end >= l.size() ||
        (l[end] != '|' && l[end] != ']')) {
      continue;
    }
    const auto src_p = low.original_offset(p);
    const auto src_end = low.original_offset(end);
    // Both fall next to ASCII brackets or bars, which lower-casing keeps, so
    // they always map; a miss would mean a cut inside a character.
    if (!src_p || !src_end) continue;
    // Copies the untouched stretch, then the new title. In "See [[Mira|her]]" the cut runs from 6
    // to 10; "See [[" and "Nell" are added, and the rest from 10 on follows after the loop, giving
    // "See [[Nell|her]]".
    out.append(s, copied, *src_p - copied);
    out.append(new_title);
    copied = *src_end;
    m = end;
    ++count;
  }
  if (count > 0) {
    out.append(s, copied, std::string::npos);
    s = std::move(out);
  }
  return count;
}

// Goes down through "content" arrays and rewrites "text" strings. Each text node is searched on
// its own, and anything that isn't an object counts as 0.
std::uint64_t rewrite_node(nlohmann::json& node, std::string_view old_lower,
                           std::string_view new_title) {
  if (!node.is_object()) return 0;
  std::uint64_t count = 0;
  if (auto it = node.find("text"); it != node.end() && it->is_string()) {
    count += rewrite_text(it->get_ref<std::string&>(), old_lower, new_title);
  }
  if (auto it = node.find("content"); it != node.end() && it->is_array()) {
    for (auto& child : *it) count += rewrite_node(child, old_lower, new_title);
  }
  return count;
}

}  // namespace

// Returns the links in text order, repeats included. "[[Mira | the captain]]" gives the target
// "Mira" and the label "the captain"; the case of both is kept.
std::vector<WikiLink> find_wiki_links(std::string_view text) {
  std::vector<WikiLink> links;
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = text.find("[[", pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find("]]", open + 2);
    if (close == std::string_view::npos) break;
    const std::string_view inside = text.substr(open + 2, close - open - 2);
    pos = close + 2;
    // A link may not hold another opening or a line break. The scan has already moved past the
    // closing brackets, so "[[a [[b]]" yields no link at all.
    if (inside.find("[[") != std::string_view::npos ||
        inside.find('\n') != std::string_view::npos) {
      continue;
    }
    // Only the first bar divides, so later ones belong to the label. Without a bar, npos makes
    // substr take the whole inside as target.
    const std::size_t bar = inside.find('|');
    const std::string_view target = text::trim_white_space(inside.substr(0, bar));
    if (target.empty()) continue;
    WikiLink link{std::string(target), std::nullopt};
    if (bar != std::string_view::npos) {
      const std::string_view label = text::trim_white_space(inside.substr(bar + 1));
      if (!label.empty()) link.label = std::string(label);
    }
    links.push_back(std::move(link));
  }
  return links;
}

std::uint64_t count_title_mentions(std::string_view text, std::string_view title) {
  const std::u32string t = lowered_scalars(title);
  if (t.empty()) return 0;
  return count_name_mentions(lowered_scalars(text), {t});
}

// Lowers the old title once for the whole tree. The new title goes in exactly as given, and a
// link's label stays as it was.
std::uint64_t rewrite_links(nlohmann::json& node, std::string_view old_title,
                            std::string_view new_title) {
  const std::string old_lower = text::to_lower(old_title);
  return rewrite_node(node, old_lower, new_title);
}

}  // namespace lw::store
