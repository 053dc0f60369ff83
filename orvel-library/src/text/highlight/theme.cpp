/*
 * Turns a scope stack into a style by scoring a theme's rules, which pair a selector list with
 * optional colours and a font style. parse_theme reads the rules from an XML property list, going
 * from pugixml's nodes to PlistValue to ThemeRule, while builtin_theme builds them from a table.
 * Theme::style_for has compute_style score the rules through match_selector_list and match_path,
 * and remembers the answer per stack. Rules are filled in before the Impl is handed to a Theme;
 * after that style_for changes just the cache, under its mutex.
 */
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "internal.h"

namespace orvel::library::highlight {
namespace {

bool selector_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// "string.quoted" names "string.quoted" and "string.quoted.double", not
// "string.quotedx".
bool scope_prefix(std::string_view selector, std::string_view scope) {
  return scope.size() >= selector.size() && scope.compare(0, selector.size(), selector) == 0 &&
         (scope.size() == selector.size() || scope[selector.size()] == '.');
}

// Counts the dot-separated parts: "string.quoted" has 2, and a name without a dot has 1.
int atom_count(std::string_view s) { return static_cast<int>(std::count(s.begin(), s.end(), '.')) + 1; }

// Each selector scope matches as deep in the stack as it can, the last one
// deepest: a match at depth d outweighs every match above it, and at one
// depth a longer selector scope outweighs a shorter one.
std::optional<double> match_path(const SelectorPath& path, std::span<const std::uint32_t> stack) {
  // A path without scopes skips the loop and returns 0, which still counts as a match.
  double score = 0;
  // Stack entries from limit upwards are used up. Taking the deepest match for the last scope
  // first leaves the most room for the scopes before it, so no backtracking is needed.
  std::size_t limit = stack.size();
  for (std::size_t k = path.scopes.size(); k-- > 0;) {
    const std::string& sel = path.scopes[k];
    std::size_t i = limit;
    bool found = false;
    while (i-- > 0) {
      if (scope_prefix(sel, scope_name_of(stack[i]))) {
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
    // The cap keeps the count within one base-16 digit, so a longer name higher in the stack can't
    // outweigh a match one level deeper.
    int atoms = std::min(atom_count(sel), 15);
    // A match at index i adds atoms * 16^i. For "source string.quoted" on the stack "source.c
    // string.quoted.double" that is 2 * 16 + 1 = 33. Indexes past 240 count as 240, which holds
    // the power at 2^960, within a double's range.
    score += std::ldexp(static_cast<double>(atoms), 4 * static_cast<int>(std::min<std::size_t>(i, 240)));
    // The next scope has to match at a smaller index, so one stack entry can't serve two selector
    // scopes.
    limit = i;
  }
  return score;
}

// No list of words is refused here; an empty one gives an empty path, which match_path accepts for
// any stack.
support::Result<SelectorPath, std::string> parse_path(const std::vector<std::string_view>& words) {
  SelectorPath path;
  for (auto w : words) path.scopes.emplace_back(w);
  return path;
}

// Reads two characters without checking the size, so the caller has to pass at least two. "d7"
// gives 13 * 16 + 7 = 215.
std::optional<std::uint8_t> hex_byte(std::string_view s) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  int hi = digit(s[0]), lo = digit(s[1]);
  if (hi < 0 || lo < 0) return std::nullopt;
  return static_cast<std::uint8_t>(hi * 16 + lo);
}

std::optional<Color> parse_color(std::string_view s) {
  // The length is checked first so that the fixed substr calls below stay in range. Seven
  // characters leave alpha at Color's default, nine set it.
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
  Color c;
  auto r = hex_byte(s.substr(1, 2)), g = hex_byte(s.substr(3, 2)), b = hex_byte(s.substr(5, 2));
  if (!r || !g || !b) return std::nullopt;
  c.r = *r;
  c.g = *g;
  c.b = *b;
  if (s.size() == 9) {
    auto a = hex_byte(s.substr(7, 2));
    if (!a) return std::nullopt;
    c.a = *a;
  }
  return c;
}

// Words are split at white space or commas, and unknown ones are ignored. An empty string still
// returns a FontStyle, which compute_style treats as set, so it can replace the style of a weaker
// rule.
FontStyle parse_font_style(std::string_view s) {
  FontStyle f;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (selector_space(s[i]) || s[i] == ',')) ++i;
    std::size_t start = i;
    while (i < s.size() && !selector_space(s[i]) && s[i] != ',') ++i;
    auto word = s.substr(start, i - start);
    if (word == "bold") f.bold = true;
    if (word == "italic") f.italic = true;
    if (word == "underline") f.underline = true;
  }
  return f;
}

// At this size style_for drops the whole cache instead of choosing entries to evict.
constexpr std::size_t kMaxCachedStacks = 100'000;

// ---- Property lists

struct PlistValue {
  enum class Kind { String, Number, Bool, Array, Dict, Other } kind = Kind::Other;
  // Raw text of a string or number, or the tag name "true" or "false" for a boolean; numbers are
  // not converted.
  std::string text;
  std::vector<PlistValue> array;
  // A dictionary's keys and values, in order (no pair of this type: it
  // would need the type complete).
  std::vector<std::string> keys;
  // keys[i] belongs to values[i], so the two vectors have to grow together.
  std::vector<PlistValue> values;

  const PlistValue* get(std::string_view key) const;
};

// Out of the class: the entries' type is complete only after it.
const PlistValue* PlistValue::get(std::string_view key) const {
  // The first of two equal keys wins. The result points into values, so it lasts no longer than
  // this PlistValue.
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == key) return &values[i];
  return nullptr;
}

// Property lists nest only a few levels; deeper input is refused rather than
// recursed into.
constexpr int kMaxPlistDepth = 64;

support::Result<PlistValue, std::string> read_plist(const pugi::xml_node& node, int depth) {
  // The root has depth 0, so 64 levels below it pass and the next one fails.
  if (depth > kMaxPlistDepth) return support::err(std::string("The property list nests too deeply"));
  PlistValue v;
  std::string_view tag = node.name();
  if (tag == "string") {
    v.kind = PlistValue::Kind::String;
    v.text = node.child_value();
  } else if (tag == "integer" || tag == "real") {
    v.kind = PlistValue::Kind::Number;
    v.text = node.child_value();
  } else if (tag == "true" || tag == "false") {
    v.kind = PlistValue::Kind::Bool;
    v.text = std::string(tag);
  } else if (tag == "array") {
    v.kind = PlistValue::Kind::Array;
    for (auto child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      LW_TRY(PlistValue item, read_plist(child, depth + 1));
      v.array.push_back(std::move(item));
    }
  } else if (tag == "dict") {
    v.kind = PlistValue::Kind::Dict;
    // Holds the key that is waiting for its value. Two keys in a row, a value with no key waiting
    // and a key left over at the end are errors, which keeps the pairs complete.
    std::optional<std::string> key;
    for (auto child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      if (std::string_view(child.name()) == "key") {
        if (key) return support::err("Key without a value: " + *key);
        key = child.child_value();
        continue;
      }
      if (!key) return support::err(std::string("Dictionary value without a key"));
      LW_TRY(PlistValue item, read_plist(child, depth + 1));
      v.keys.push_back(std::move(*key));
      v.values.push_back(std::move(item));
      key.reset();
    }
    if (key) return support::err("Key without a value: " + *key);
  }
  // An unknown tag arrives here as Kind::Other and is no error by itself; it fails later if a
  // reader wants another kind under that key.
  return v;
}

ErrorPosition position_of_offset(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  ErrorPosition p;
  p.offset = offset;
  for (std::size_t i = 0; i < offset; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++p.line;
      p.column = 1;
    } else if ((c & 0xC0) != 0x80) {
      // Continuation bytes (10xxxxxx) are left out, so the two bytes of "é" move the column by
      // one.
      ++p.column;
    }
  }
  return p;
}

LoadError theme_error(std::string message) { return LoadError{std::move(message), std::nullopt, {}}; }

// Keeps three outcomes apart: a missing key gives an empty optional, a value of another kind is an
// error, and a string is returned even when it is empty.
support::Result<std::optional<std::string>, LoadError> optional_string(const PlistValue& dict, std::string_view key) {
  const PlistValue* v = dict.get(key);
  if (!v) return std::optional<std::string>();
  if (v->kind != PlistValue::Kind::String) return support::err(theme_error("Type mismatch for key: " + std::string(key)));
  return std::optional<std::string>(v->text);
}

support::Result<std::optional<Color>, LoadError> optional_color(const PlistValue& dict, std::string_view key) {
  LW_TRY(std::optional<std::string> text, optional_string(dict, key));
  // An empty colour counts as not set, while other text that parse_color refuses fails the load.
  if (!text || text->empty()) return std::optional<Color>();
  auto c = parse_color(*text);
  if (!c) return support::err(theme_error("Invalid color: " + *text));
  return c;
}

}  // namespace

// Splits at commas, then sorts the words of a part into groups: group 0 is the path to match,
// later groups are exclusions. "string - string.quoted, comment" gives two selectors, the first
// with the path "string" and the exclusion "string.quoted". Empty parts are dropped, so an empty
// text gives an empty list.
support::Result<SelectorList, std::string> parse_selector_list(std::string_view text) {
  SelectorList list;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    // With no comma left the part runs to the end, and start then becomes size() + 1, which ends
    // the loop.
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view part = text.substr(start, comma - start);
    // Words, with a "-" at the start of a word beginning an exclusion
    // ("a - b", also "a -b"); inside a word it is part of the name.
    std::vector<std::vector<std::string_view>> groups(1);
    std::size_t i = 0;
    while (i < part.size()) {
      while (i < part.size() && selector_space(part[i])) ++i;
      if (i >= part.size()) break;
      if (part[i] == '-') {
        groups.emplace_back();
        ++i;
        continue;
      }
      std::size_t w = i;
      while (i < part.size() && !selector_space(part[i])) ++i;
      groups.back().push_back(part.substr(w, i - w));
    }
    // "- b" alone selects everything but b.
    if (!groups.front().empty() || groups.size() > 1) {
      Selector sel;
      LW_TRY(sel.path, parse_path(groups.front()));
      for (std::size_t g = 1; g < groups.size(); ++g) {
        LW_TRY(SelectorPath ex, parse_path(groups[g]));
        sel.excluded.push_back(std::move(ex));
      }
      list.selectors.push_back(std::move(sel));
    }
    start = comma + 1;
  }
  return list;
}

// The list scores as its best selector. No value means no match, which is not the same as the
// score 0 that "- b" gives. An exclusion drops its own selector, and the others can still match.
std::optional<double> match_selector_list(const SelectorList& list, std::span<const std::uint32_t> stack) {
  std::optional<double> best;
  for (const Selector& sel : list.selectors) {
    auto score = match_path(sel.path, stack);
    if (!score) continue;
    bool excluded = false;
    // An empty exclusion, as in "a -", has to be skipped: match_path accepts an empty path on any
    // stack, so it would rule out every match.
    for (const SelectorPath& ex : sel.excluded)
      excluded = excluded || (!ex.scopes.empty() && match_path(ex, stack).has_value());
    if (excluded) continue;
    if (!best || *score > *best) best = score;
  }
  return best;
}

Style compute_style(const Theme::Impl& theme, std::span<const std::uint32_t> stack) {
  Style style;
  style.foreground = theme.foreground.value_or(Color{0, 0, 0, 255});
  style.background = theme.background.value_or(Color{255, 255, 255, 255});
  // Starting at -1 lets a rule that scores 0 still replace the defaults. The scores are separate,
  // so the colours and the font style may come from different rules.
  double fg = -1, bg = -1, fs = -1;
  // Each attribute comes from the best-scoring rule that sets it; on a tie
  // the later rule wins.
  for (const ThemeRule& rule : theme.rules) {
    auto score = match_selector_list(rule.selectors, stack);
    if (!score) continue;
    // With "constant.character.escape" at index 1, the built-in rule of that name scores 3 * 16 =
    // 48 and the later "constant" rule 16, so the earlier rule's colour stays.
    if (rule.foreground && *score >= fg) {
      fg = *score;
      style.foreground = *rule.foreground;
    }
    if (rule.background && *score >= bg) {
      bg = *score;
      style.background = *rule.background;
    }
    if (rule.font_style && *score >= fs) {
      fs = *score;
      style.font_style = *rule.font_style;
    }
  }
  return style;
}

std::size_t Theme::Impl::StackHash::operator()(const std::vector<std::uint32_t>& v) const {
  std::size_t h = 1469598103934665603ull;
  // Multiplying after each xor makes the order of the ids count, as it does in match_path.
  for (auto x : v) h = (h ^ x) * 1099511628211ull;
  return h;
}

Theme::Theme(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Theme::~Theme() = default;
// The reference points into impl_ and lasts as long as the theme.
const std::optional<std::string>& Theme::name() const { return impl_->name; }
const std::optional<std::string>& Theme::author() const { return impl_->author; }
std::optional<Color> Theme::foreground() const { return impl_->foreground; }
std::optional<Color> Theme::background() const { return impl_->background; }

Style Theme::style_for(const ScopeStack& stack) const {
  std::vector<std::uint32_t> key(stack.ids().begin(), stack.ids().end());
  {
    // The shared lock lets lookups run side by side. Its block has to end before the exclusive
    // lock below is taken, or the thread would wait for itself. The style is returned by value
    // because another thread may clear the cache.
    std::shared_lock lock(impl_->cache_mutex);
    if (auto it = impl_->cache.find(key); it != impl_->cache.end()) return it->second;
  }
  // No lock is held while scoring, so two threads may work out the same stack. Both get the same
  // style, and emplace leaves the entry that came first.
  Style style = compute_style(*impl_, key);
  std::unique_lock lock(impl_->cache_mutex);
  // Stacks come from documents; a theme that outlives many keeps a bounded
  // cache.
  if (impl_->cache.size() >= kMaxCachedStacks) impl_->cache.clear();
  impl_->cache.emplace(std::move(key), style);
  return style;
}

support::Result<std::shared_ptr<const Theme>, LoadError> parse_theme(std::span<const std::uint8_t> bytes) {
  pugi::xml_document doc;
  // No DOCTYPE or entity is expanded beyond XML's own five.
  pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    LoadError e{std::string("Invalid XML: ") + parsed.description(), std::nullopt, {}};
    // The offset is signed, so it is raised to 0 before the cast; a negative one would become a
    // huge size.
    e.position = position_of_offset(text, static_cast<std::size_t>(std::max<std::ptrdiff_t>(parsed.offset, 0)));
    return support::err(std::move(e));
  }
  // Takes the first element inside plist, passing over comments. If plist is missing, pugixml's
  // null node carries through to the check below.
  pugi::xml_node root = doc.child("plist").find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
  if (!root || std::string_view(root.name()) != "dict")
    return support::err(theme_error("The theme is not a property list holding a dictionary"));
  auto plist = read_plist(root, 0);
  if (!plist) return support::err(theme_error(plist.error()));
  const PlistValue& top = *plist;

  auto impl = std::make_unique<Theme::Impl>();
  LW_TRY(impl->name, optional_string(top, "name"));
  LW_TRY(impl->author, optional_string(top, "author"));
  const PlistValue* settings = top.get("settings");
  if (!settings) return support::err(theme_error("Missing key: settings"));
  if (settings->kind != PlistValue::Kind::Array) return support::err(theme_error("Type mismatch for key: settings"));
  for (const PlistValue& item : settings->array) {
    if (item.kind != PlistValue::Kind::Dict) return support::err(theme_error("Type mismatch for key: settings"));
    const PlistValue* values = item.get("settings");
    if (values && values->kind != PlistValue::Kind::Dict)
      return support::err(theme_error("Type mismatch for key: settings"));
    LW_TRY(std::optional<std::string> scope, optional_string(item, "scope"));
    // This tests for a missing key, not an empty one: an entry with an empty scope becomes a rule
    // that matches nothing.
    if (!scope) {
      // An entry without a scope holds the theme's own settings.
      if (!values) continue;
      LW_TRY(auto fg, optional_color(*values, "foreground"));
      LW_TRY(auto bg, optional_color(*values, "background"));
      // A later entry without a scope replaces just the colours it gives.
      if (fg) impl->foreground = fg;
      if (bg) impl->background = bg;
      continue;
    }
    ThemeRule rule;
    auto selectors = parse_selector_list(*scope);
    if (!selectors) return support::err(theme_error(selectors.error()));
    rule.selectors = std::move(*selectors);
    // A rule without settings is kept but sets no attribute, so compute_style takes nothing from
    // it.
    if (values) {
      LW_TRY(rule.foreground, optional_color(*values, "foreground"));
      LW_TRY(rule.background, optional_color(*values, "background"));
      LW_TRY(std::optional<std::string> font, optional_string(*values, "fontStyle"));
      if (font) rule.font_style = parse_font_style(*font);
    }
    // File order has to be kept, because compute_style settles ties by it.
    impl->rules.push_back(std::move(rule));
  }
  return std::shared_ptr<const Theme>(std::make_shared<Theme>(std::move(impl)));
}

// The theme is built on the first call. C++ makes the setup of a local static thread-safe, so
// callers need no lock of their own.
const std::shared_ptr<const Theme>& builtin_theme() {
  // sets_font marks the rules that set a font style (all three flags).
  struct Row {
    const char* selectors;
    // Null leaves the foreground to other matching rules.
    const char* foreground;
    // Flags of different rules are not merged, since the best rule's font style replaces the
    // others whole. That is why "markup.heading.orvel" repeats bold when it adds underline to
    // "markup.heading".
    bool bold, italic, underline, sets_font;
  };
  static const std::shared_ptr<const Theme> theme = [] {
    static constexpr Row kRows[] = {
        {"comment", "#74747c", false, false, false, false},
        {"constant.character.escape", "#1d6c76", false, false, false, false},
        {"markup.bold", nullptr, true, false, false, true},
        {"markup.italic", nullptr, false, true, false, true},
        {"markup.underline", nullptr, false, false, true, true},
        {"markup.raw", "#6b6b6f", false, false, false, false},
        {"string.other.math.orvel", nullptr, false, false, false, false},
        {"punctuation.definition.math", "#198810", false, false, false, false},
        {"keyword.operator.math, punctuation.math.orvel", "#1d6c76", false, false, false, false},
        {"markup.heading, entity.name.section", nullptr, true, false, false, true},
        {"markup.heading.orvel", nullptr, true, false, true, true},
        {"punctuation.definition.list", "#8b41b1", false, false, false, false},
        {"markup.list.term", nullptr, true, false, false, true},
        {"entity.name.label, markup.other.reference", "#1d6c76", false, false, false, false},
        {"keyword, constant.language, variable.language", "#d73948", false, false, false, false},
        {"storage.type, storage.modifier", "#d73948", false, false, false, false},
        {"constant", "#b60157", false, false, false, false},
        {"string", "#198810", false, false, false, false},
        {"entity.name, variable.function, support", "#4b69c6", false, false, false, false},
        {"support.macro", "#16718d", false, false, false, false},
        {"meta.annotation", "#301414", false, false, false, false},
        {"entity.other, meta.interpolation", "#8b41b1", false, false, false, false},
        {"meta.diff.range", "#8b41b1", false, false, false, false},
        {"markup.inserted, meta.diff.header.to-file", "#198810", false, false, false, false},
        {"markup.deleted, meta.diff.header.from-file", "#d73948", false, false, false, false},
        {"meta.mapping.key.json string.quoted.double.json", "#4b69c6", false, false, false, false},
        {"meta.mapping.value.json string.quoted.double.json", "#198810", false, false, false, false},
    };
    auto impl = std::make_unique<Theme::Impl>();
    impl->name = "Orvel Light";
    impl->author = "Larkwell Studio";
    for (const Row& row : kRows) {
      ThemeRule rule;
      auto selectors = parse_selector_list(row.selectors);
      // The table is fixed text and this function can't return an error, so a row that doesn't
      // parse is a programming mistake.
      support::expect(selectors.ok(), "the built-in theme's selectors parse");
      rule.selectors = std::move(*selectors);
      if (row.foreground) {
        auto c = parse_color(row.foreground);
        support::expect(c.has_value(), "the built-in theme's colours parse");
        rule.foreground = c;
      }
      if (row.sets_font) rule.font_style = FontStyle{row.bold, row.italic, row.underline};
      impl->rules.push_back(std::move(rule));
    }
    return std::shared_ptr<const Theme>(std::make_shared<Theme>(std::move(impl)));
  }();
  return theme;
}

}  // namespace orvel::library::highlight
