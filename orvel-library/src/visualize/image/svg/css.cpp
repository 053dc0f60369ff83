/*
 * Turns style sheet text into a list of rules and matches them against an element. StyleSheet::add
 * strips comments, cuts the text into blocks and stores one rule for each selector it can read,
 * with the block's declarations from parse_declarations. finish must run after the last add and
 * before apply, because apply walks the rules in stored order and relies on the weakest coming
 * first. A style attribute needs parse_declarations alone.
 */
#include "css.h"

#include <algorithm>

#include "values.h"

namespace orvel::library::svg {

namespace {

std::string strip_comments(std::string_view css) {
  std::string out;
  out.reserve(css.size());
  for (size_t i = 0; i < css.size(); ++i) {
    if (css[i] == '/' && i + 1 < css.size() && css[i + 1] == '*') {
      size_t end = css.find("*/", i + 2);
      if (end == std::string_view::npos) break;
      i = end + 1;
      continue;
    }
    out += css[i];
  }
  return out;
}

// Bytes from 0x80 up count as name characters, which keeps UTF-8 names whole; the cast matters
// where char is signed.
bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Specificity packs ids, classes and the tag into one number: "rect.a.b#c" scores 1 + 2 * 256 +
// 65536 = 66049. A "*" leaves the tag empty, which matches any element and adds no weight.
std::optional<Selector> parse_selector(std::string_view s) {
  s = trim(s);
  if (s.empty()) return std::nullopt;
  Selector sel;
  size_t i = 0;
  if (s[0] == '*') {
    i = 1;
  } else {
    while (i < s.size() && is_name_char(s[i])) ++i;
    sel.tag = std::string(s.substr(0, i));
    if (!sel.tag.empty()) sel.specificity += 1;
  }
  while (i < s.size()) {
    char kind = s[i];
    if (kind != '.' && kind != '#') return std::nullopt;  // a combinator or another selector
    size_t start = ++i;
    while (i < s.size() && is_name_char(s[i])) ++i;
    if (i == start) return std::nullopt;
    std::string name(s.substr(start, i - start));
    if (kind == '.') {
      sel.classes.push_back(std::move(name));
      sel.specificity += 1 << 8;
    } else {
      sel.id = std::move(name);
      sel.specificity += 1 << 16;
    }
  }
  return sel;
}

// Compares whole space-separated words, so "big" is not found in "bigger".
bool has_class(std::string_view classes, std::string_view want) {
  std::string_view s = classes;
  while (!s.empty()) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    size_t end = 0;
    while (end < s.size() && !is_space(s[end])) ++end;
    if (end > 0 && s.substr(0, end) == want) return true;
    s.remove_prefix(end);
  }
  return false;
}

}  // namespace

Declarations parse_declarations(std::string_view text) {
  Declarations out;
  std::string clean = strip_comments(text);
  std::string_view s = clean;
  while (!s.empty()) {
    size_t semi = s.find(';');
    std::string_view decl = s.substr(0, semi);
    s = semi == std::string_view::npos ? std::string_view() : s.substr(semi + 1);
    size_t colon = decl.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name = ascii_lower(trim(decl.substr(0, colon)));
    std::string_view value = trim(decl.substr(colon + 1));
    size_t bang = value.find("!important");
    // Cuts the mark and whatever follows it: "RED !important" gives "RED".
    if (bang != std::string_view::npos) value = trim(value.substr(0, bang));
    if (name.empty()) continue;
    out.emplace_back(std::move(name), std::string(value));
  }
  return out;
}

void StyleSheet::add(std::string_view css_text) {
  std::string clean = strip_comments(css_text);
  std::string_view s = clean;
  while (true) {
    s = trim(s);
    if (s.empty()) break;
    if (s.front() == '@') {
      // An at-rule: to its ";" or its whole block.
      size_t semi = s.find(';'), brace = s.find('{');
      // An at-rule whose ";" comes before a "{" has no block, as with @import. One with neither
      // ends the sheet.
      if (brace == std::string_view::npos || (semi != std::string_view::npos && semi < brace)) {
        if (semi == std::string_view::npos) break;
        s.remove_prefix(semi + 1);
        continue;
      }
      int depth = 0;
      size_t i = brace;
      for (; i < s.size(); ++i) {
        if (s[i] == '{') ++depth;
        if (s[i] == '}' && --depth == 0) break;
      }
      // An unclosed block leaves i at the end of the text, hence the clamp.
      s.remove_prefix(std::min(s.size(), i + 1));
      continue;
    }
    size_t open = s.find('{');
    if (open == std::string_view::npos) break;
    size_t close = s.find('}', open);
    if (close == std::string_view::npos) close = s.size();
    std::string_view selectors = s.substr(0, open);
    Declarations decls = parse_declarations(s.substr(open + 1, close - open - 1));
    s.remove_prefix(std::min(s.size(), close + 1));
    while (!selectors.empty()) {
      size_t comma = selectors.find(',');
      auto sel = parse_selector(selectors.substr(0, comma));
      selectors = comma == std::string_view::npos ? std::string_view() : selectors.substr(comma + 1);
      // One selector that cannot be read is dropped alone; the others in its list still get their
      // rule.
      if (!sel) continue;
      // The size before the push is the new rule's index, so order keeps growing across several
      // add calls. The declarations are copied because the next selector in the list needs them
      // too.
      rules_.push_back({std::move(*sel), rules_.size(), decls});
    }
  }
}

void StyleSheet::finish() {
  // The order test settles equal weights, so the sheet's later rule lands later.
  std::stable_sort(rules_.begin(), rules_.end(), [](const StyleRule& a, const StyleRule& b) {
    return a.selector.specificity != b.selector.specificity ? a.selector.specificity < b.selector.specificity
                                                            : a.order < b.order;
  });
}

void StyleSheet::apply(std::string_view tag, std::string_view classes, std::string_view id,
                       Declarations& out) const {
  for (const StyleRule& r : rules_) {
    const Selector& sel = r.selector;
    if (!sel.tag.empty() && sel.tag != tag) continue;
    if (!sel.id.empty() && sel.id != id) continue;
    bool ok = true;
    for (const std::string& c : sel.classes)
      if (!has_class(classes, c)) {
        ok = false;
        break;
      }
    if (!ok) continue;
    // Nothing is merged here: one property may occur several times in out, and the caller has to
    // let the last one win.
    out.insert(out.end(), r.declarations.begin(), r.declarations.end());
  }
}

}  // namespace orvel::library::svg
