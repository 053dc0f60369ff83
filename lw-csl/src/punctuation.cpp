// Punctuation where two pieces of output meet: an affix or delimiter that
// repeats the punctuation its neighbour ends with keeps one mark, and with
// the locale's `punctuation-in-quote` a period or comma after a closing
// quote moves inside it; two spaces that meet keep one, and a
// bibliography entry neither opens nor closes with a space. Only texts that
// touch are compared; links, math and the engine's locator keep their
// characters and separate neighbours.
#include <algorithm>
#include <string>
#include <vector>

#include "render_context.h"

namespace lw::csl {
namespace {

bool is_punct(char c) { return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?'; }

// What meets at a seam "A|B" leaves: 1 keeps the left mark, 2 the right
// one, 0 both. A period after an abbreviation's period, a question or
// exclamation mark is dropped; a comma before a period gives way to it. ".,"
// stays, since abbreviations ("et al.,", "ed.,") are followed by commas.
int collision(char left, char right) {
  if (left == ' ' && right == ' ') return 1;  // an affix's space meeting a delimiter's
  if (!is_punct(left) || !is_punct(right)) return 0;
  if (left == right) return 1;
  if (right == '.' && (left == '?' || left == '!')) return 1;
  if (left == ',' && right == '.') return 2;
  if (left == ';' && right == '.') return 2;
  if (left == ':' && right == '.') return 2;
  return 0;
}

struct Leaf {
  std::string* text = nullptr;  // null: a link, math or locator
  bool close_quote = false;
};

void collect(Rendered& r, std::uint32_t index, const std::vector<std::uint32_t>& close_quotes,
             std::vector<Leaf>& out) {
  RNode& node = r.nodes[index];
  if (auto* e = std::get_if<RElem>(&node)) {
    for (std::uint32_t c : e->children) collect(r, c, close_quotes, out);
    return;
  }
  if (auto* t = std::get_if<RText>(&node)) {
    if (t->text.empty()) return;
    bool quote = std::find(close_quotes.begin(), close_quotes.end(), index) != close_quotes.end();
    out.push_back({&t->text, quote});
    return;
  }
  out.push_back({});
}

// Spaces that open or close a whole entry come from affixes whose
// neighbour rendered nothing; they would show as a gap at the entry's end.
void trim_ends(std::vector<Leaf>& leaves) {
  for (Leaf& leaf : leaves) {
    if (!leaf.text) break;
    leaf.text->erase(0, std::min(leaf.text->find_first_not_of(' '), leaf.text->size()));
    if (!leaf.text->empty()) break;
  }
  for (auto it = leaves.rbegin(); it != leaves.rend(); ++it) {
    if (!it->text) break;
    auto last = it->text->find_last_not_of(' ');
    it->text->erase(last == std::string::npos ? 0 : last + 1);
    if (!it->text->empty()) break;
  }
}

}  // namespace

void settle_punctuation(Rendered& r, const std::vector<std::uint32_t>& close_quotes, bool punctuation_in_quote,
                        bool trim) {
  if (r.nodes.empty()) return;
  std::vector<Leaf> leaves;
  leaves.reserve(r.nodes.size());
  collect(r, r.root, close_quotes, leaves);
  for (std::size_t i = 1; i < leaves.size(); ++i) {
    Leaf& next = leaves[i];
    if (!next.text || next.text->empty()) continue;
    // The nearest earlier leaf that still has text.
    std::size_t p = i;
    while (p > 0 && leaves[p - 1].text && leaves[p - 1].text->empty()) --p;
    if (p == 0 || !leaves[p - 1].text) continue;
    Leaf& prev = leaves[p - 1];
    if (punctuation_in_quote && prev.close_quote && (next.text->front() == '.' || next.text->front() == ',')) {
      char mark = next.text->front();
      next.text->erase(0, 1);
      // A mark moved in before stands between the quoted text and the
      // quote mark: the two meet there.
      std::string& quote = *prev.text;
      std::size_t moved = 0;
      while (moved < quote.size() && is_punct(quote[moved])) ++moved;
      if (moved > 0) {
        int keep = collision(quote[moved - 1], mark);
        if (keep == 2) quote[moved - 1] = mark;
        if (keep == 0) quote.insert(quote.begin() + static_cast<std::ptrdiff_t>(moved), mark);
        continue;
      }
      prev.text->insert(prev.text->begin(), mark);
      // The moved mark now meets the quoted text's own last mark.
      if (p >= 2 && leaves[p - 2].text && !leaves[p - 2].text->empty()) {
        std::string& quoted = *leaves[p - 2].text;
        int keep = collision(quoted.back(), prev.text->front());
        if (keep == 1) prev.text->erase(0, 1);
        if (keep == 2) quoted.pop_back();
      }
      continue;
    }
    int keep = collision(prev.text->back(), next.text->front());
    if (keep == 1) next.text->erase(0, 1);
    if (keep == 2) prev.text->pop_back();
  }
  if (trim) trim_ends(leaves);
}

}  // namespace lw::csl
