/*
 * Reads typed facts out of an untyped syntax tree by scanning a node's children or text: which
 * child plays which role, and what value a literal or shorthand stands for. A missing child or
 * malformed text yields a placeholder node, an empty optional or a zero value, not an error.
 * Pointers and string views taken from a node borrow from the tree, so it must outlive them. The
 * last part writes spans into a tree, either one span throughout or positions translated through
 * an offset table.
 */
#include "orvel-syntax/ast.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <system_error>

#include "literals.h"
#include "orvel-syntax/chars.h"
#include "orvel-syntax/package.h"

namespace orvel::syntax {

namespace {

using K = SyntaxKind;

// Empty static leaves let an accessor return a reference even when the child it looks for is
// absent. A kind other than Ident or Args gets the None leaf.
const SyntaxNode& placeholder(SyntaxKind kind) {
  static const SyntaxNode none = SyntaxNode::leaf(K::None, "");
  static const SyntaxNode ident = SyntaxNode::leaf(K::Ident, "");
  static const SyntaxNode args = SyntaxNode::leaf(K::Args, "");
  return kind == K::Ident ? ident : kind == K::Args ? args : none;
}

// Each expression number once, from 0 up: the evaluator's dispatch table
// has no holes.
constexpr bool expr_numbers_dense() {
  bool seen[kExprCount] = {};
  for (int number : {
#define ORVEL_SYNTAX_EXPR(name, display, keyword, expr) expr,
#include "orvel-syntax/kind.def"
       }) {
    if (number < 0 || number >= kExprCount || seen[number]) return false;
    seen[number] = true;
  }
  return true;
}
static_assert(expr_numbers_dense());

bool valid_scalar(std::uint64_t v) { return v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF); }

}  // namespace

Expression none_expr() { return {Expr::None, &placeholder(K::None)}; }

// The last Args child wins. Without one the caller gets an empty Args leaf, so it needs no null
// test.
const SyntaxNode& func_call_args(const SyntaxNode& node) {
  auto kids = node.children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (it->kind() == K::Args) return *it;
  return placeholder(K::Args);
}

const SyntaxNode& renamed_item_new_name(const SyntaxNode& node) {
  auto kids = node.children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (it->kind() == K::Ident) return *it;
  return placeholder(K::Ident);
}

// Pattern is reported only after cast_pattern succeeds; collect_bindings relies on this when it
// dereferences a second cast_pattern of the same node unchecked.
std::optional<DestructuringItem> cast_destructuring_item(const SyntaxNode& node) {
  if (node.kind() == K::Named) return DestructuringItem{DestructuringItemKind::Named, &node};
  if (node.kind() == K::Spread) return DestructuringItem{DestructuringItemKind::Spread, &node};
  if (cast_pattern(node)) return DestructuringItem{DestructuringItemKind::Pattern, &node};
  return std::nullopt;
}

// A plain name on the left is itself an expression, so for let x = 1 the list holds x and 1, and
// the second entry is the initializer; let x alone has one entry and gives nothing. After an
// underscore or a destructuring the first expression is taken instead. A closure is returned
// whole.
std::optional<Expression> let_binding_init(const SyntaxNode& node) {
  auto kids = node.children();
  const SyntaxNode* first = nullptr;
  for (const auto& c : kids) {
    if (cast_pattern(c) || cast_expr(c)) {
      first = &c;
      break;
    }
  }
  std::vector<Expression> exprs;
  for (const auto& c : kids)
    if (auto e = cast_expr(c)) exprs.push_back(*e);
  if (first && (first->kind() == K::Underscore || first->kind() == K::Destructuring)) {
    if (exprs.empty()) return std::nullopt;
    return exprs[0];
  }
  if (first && first->kind() == K::Closure) return cast_expr(*first);
  if (exprs.size() < 2) return std::nullopt;
  return exprs[1];
}

namespace {

void collect_bindings(const Pattern& p, std::vector<const SyntaxNode*>& out) {
  switch (p.kind) {
    case PatternKind::Normal:
      if (p.node->kind() == K::Ident) out.push_back(p.node);
      break;
    case PatternKind::Placeholder:
      break;
    case PatternKind::Parenthesized:
      // Only the first child that casts to a pattern is followed; the others, such as the
      // parentheses, are passed over.
      for (const auto& c : p.node->children()) {
        if (auto inner = cast_pattern(c)) {
          collect_bindings(*inner, out);
          break;
        }
      }
      break;
    case PatternKind::Destructuring:
      for (const auto& c : p.node->children()) {
        auto item = cast_destructuring_item(c);
        if (!item) continue;
        if (item->kind == DestructuringItemKind::Pattern) {
          collect_bindings(*cast_pattern(c), out);
        } else if (item->kind == DestructuringItemKind::Named) {
          auto kids = c.children();
          // Searched from the back because in a pair such as a: b the name on the right is bound,
          // not the key.
          for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            if (auto value = cast_pattern(*it)) {
              collect_bindings(*value, out);
              break;
            }
          }
        } else {
          for (const auto& k : c.children()) {
            if (k.kind() == K::Ident) {
              out.push_back(&k);
              break;
            }
          }
        }
      }
      break;
  }
}

}  // namespace

std::vector<const SyntaxNode*> pattern_bindings(const Pattern& pattern) {
  std::vector<const SyntaxNode*> out;
  collect_bindings(pattern, out);
  return out;
}

bool bool_literal_value(const SyntaxNode& node) { return node.text() == "true"; }

// A prefix 0x, 0o or 0b picks the base and is cut off, since from_chars does not accept it: 0x1F
// is read as 1F in base 16, which is 31. Trailing characters, an empty remainder or a value that
// overflows give 0.
std::int64_t detail::int_literal_text_value(std::string_view t) {
  int base = 10;
  if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'o' || t[1] == 'b')) {
    base = t[1] == 'x' ? 16 : t[1] == 'o' ? 8 : 2;
    t.remove_prefix(2);
  }
  std::int64_t value = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value, base);
  if (ec != std::errc() || ptr != t.data() + t.size() || t.empty()) return 0;
  return value;
}

double float_literal_value(const SyntaxNode& node) {
  std::string_view t = node.text();
  double value = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (t.empty() || ptr != t.data() + t.size()) return 0.0;
  // from_chars leaves value untouched when the number is out of range, so strtod supplies the
  // result: 1e400 becomes infinity. The copy provides the terminating zero that strtod needs.
  if (ec == std::errc::result_out_of_range) return std::strtod(std::string(t).c_str(), nullptr);
  return ec == std::errc() ? value : 0.0;
}

std::string string_literal_value(const SyntaxNode& node) {
  return string_literal_value(node.text());
}

char32_t escape_value(const SyntaxNode& node) {
  std::string_view t = node.text();
  if (t.empty() || t[0] != '\\') return 0;
  t.remove_prefix(1);
  if (t.starts_with("u{")) {
    t.remove_prefix(2);
    std::uint64_t value = 0;
    std::size_t digits = 0;
    for (char c : t) {
      int d = (c >= '0' && c <= '9')   ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : -1;
      if (d < 0) break;
      // The cap keeps a long run of digits from wrapping around into a valid number. Once reached
      // it stays, and it lies above 0x10FFFF, so valid_scalar rejects it.
      value = std::min<std::uint64_t>(value * 16 + static_cast<unsigned>(d), 0x1FFFFFFFFull);
      ++digits;
    }
    return digits > 0 && valid_scalar(value) ? static_cast<char32_t>(value) : 0;
  }
  if (t.empty()) return 0;
  std::size_t len = 0;
  return decode_char(t, 0, len);
}

// Whole texts are compared, so the order of the tests does not matter. Unknown text gives 0.
char32_t shorthand_value(const SyntaxNode& node) {
  std::string_view t = node.text();
  if (t == "...") return 0x2026;
  if (t == "~") return 0x00A0;
  if (t == "-") return 0x2212;
  if (t == "--") return 0x2013;
  if (t == "---") return 0x2014;
  if (t == "-?") return 0x00AD;
  return 0;
}

char32_t math_shorthand_value(const SyntaxNode& node) {
  static constexpr std::pair<std::string_view, char32_t> kTable[] = {
      {"...", 0x2026}, {"-", 0x2212},   {"*", 0x2217},   {"~", 0x223C},   {"!=", 0x2260},
      {":=", 0x2254},  {"::=", 0x2A74}, {"=:", 0x2255},  {"<<", 0x226A},  {"<<<", 0x22D8},
      {">>", 0x226B},  {">>>", 0x22D9}, {"<=", 0x2264},  {">=", 0x2265},  {"->", 0x2192},
      {"-->", 0x27F6}, {"|->", 0x21A6}, {">->", 0x21A3}, {"->>", 0x21A0}, {"<-", 0x2190},
      {"<--", 0x27F5}, {"<-<", 0x21A2}, {"<<-", 0x219E}, {"<->", 0x2194}, {"<-->", 0x27F7},
      {"~>", 0x21DD},  {"~~>", 0x27FF}, {"<~", 0x21DC},  {"<~~", 0x2B33}, {"=>", 0x21D2},
      {"|=>", 0x2907}, {"==>", 0x27F9}, {"<==", 0x27F8}, {"<=>", 0x21D4}, {"<==>", 0x27FA},
      {"[|", 0x27E6},  {"|]", 0x27E7},  {"||", 0x2016},
  };
  // Adding or removing a table entry means changing this count too.
  static_assert(std::size(kTable) == 38);
  for (const auto& [text, c] : kTable)
    if (text == node.text()) return c;
  return 0;
}

NumericParts numeric_parts(const SyntaxNode& node) {
  std::string_view t = node.text();
  // The unit is cut from the end by length, so 12.5pt splits into 12.5 and pt, and 90deg into 90
  // and deg.
  std::size_t unit_len = 0;
  if (t.ends_with('%'))
    unit_len = 1;
  else if (t.ends_with("deg") || t.ends_with("rad"))
    unit_len = 3;
  else if (t.size() >= 2)
    unit_len = 2;
  unit_len = std::min(unit_len, t.size());
  std::string_view number = t.substr(0, t.size() - unit_len);
  double value = 0;
  auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ptr != number.data() + number.size() ||
      (ec != std::errc() && ec != std::errc::result_out_of_range))
    value = 0;
  return {value, t.substr(t.size() - unit_len)};
}

std::size_t heading_depth(const SyntaxNode& node) {
  // The marker's byte length is the depth: === gives 3. A heading without a marker counts as depth
  // 1.
  for (const auto& c : node.children())
    if (c.kind() == K::HeadingMarker) return std::max<std::size_t>(1, c.len());
  return 1;
}

// Only the first marker counts. The marker 3. gives 3, while a bare + leaves nothing to parse and
// gives no number, as does a value too large for 64 bits.
std::optional<std::uint64_t> enum_item_number(const SyntaxNode& node) {
  for (const auto& c : node.children()) {
    if (c.kind() != K::EnumMarker) continue;
    std::string_view t = c.text();
    while (t.ends_with('.')) t.remove_suffix(1);
    if (t.starts_with('+')) t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    std::uint64_t value = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

std::vector<const SyntaxNode*> raw_lines(const SyntaxNode& node) {
  std::vector<const SyntaxNode*> out;
  for (const auto& c : node.children())
    if (c.kind() == K::Text) out.push_back(&c);
  return out;
}

namespace {
std::size_t first_delim_len(const SyntaxNode& node) {
  for (const auto& c : node.children())
    if (c.kind() == K::RawDelim) return c.len();
  return 0;
}
}  // namespace

bool raw_is_block(const SyntaxNode& node) {
  if (first_delim_len(node) < 3) return false;
  for (const auto& c : node.children()) {
    if (c.kind() != K::RawTrimmed) continue;
    // Looks for the same line breaks as is_newline: LF through CR as single bytes, then U+0085,
    // U+2028 and U+2029 as UTF-8 sequences.
    for (char ch : c.text())
      if (ch >= 0x0A && ch <= 0x0D) return true;
    std::string_view t = c.text();
    if (t.find("\xC2\x85") != std::string_view::npos ||
        t.find("\xE2\x80\xA8") != std::string_view::npos ||
        t.find("\xE2\x80\xA9") != std::string_view::npos)
      return true;
  }
  return false;
}

std::optional<std::string_view> raw_lang(const SyntaxNode& node) {
  if (first_delim_len(node) < 3) return std::nullopt;
  for (const auto& c : node.children())
    if (c.kind() == K::RawLang) return c.text();
  return std::nullopt;
}

bool equation_is_block(const SyntaxNode& node) {
  auto kids = node.children();
  // The size test keeps both indexes in range. With three children, a single space in the middle
  // serves as both the leading and the trailing one.
  return kids.size() >= 2 && kids[1].kind() == K::Space && kids[kids.size() - 2].kind() == K::Space;
}

// Hint and warning ranges become whole, so none keeps a position inside the text once the entire
// subtree shares one span.
void synthesize_spans(SyntaxNode& node, Span span) {
  node.set_span(span);
  switch (node.form()) {
    case NodeForm::Warned:
      node.set_warning_range(SubRange::whole());
      for (auto& h : node.hints_mut()) h.range = SubRange::whole();
      synthesize_spans(*node.warned_inner_mut(), span);
      break;
    case NodeForm::Error:
      for (auto& h : node.hints_mut()) h.range = SubRange::whole();
      break;
    case NodeForm::Inner:
      node.set_upper(span.number());
      for (auto& c : node.children_mut()) synthesize_spans(c, span);
      break;
    case NodeForm::Leaf:
      break;
  }
}

namespace {

// Each pair starts a stretch of text whose offsets are shifted by target minus source. The table
// must be non-empty and sorted by source, because the last pair that matches is used.
struct Mapper {
  std::span<const OffsetPair> table;
  FileId file;

  std::size_t move_start(std::size_t x) const {
    const OffsetPair* best = &table.front();
    for (const auto& p : table)
      if (p.source <= x) best = &p;
    return x - best->source + best->target;
  }
  // Differs from move_start only on a boundary, where an end belongs to the stretch before it.
  // With pairs (0, 100) and (5, 200), a start at 5 maps to 200 but an end at 5 maps to 105.
  std::size_t move_end(std::size_t x) const {
    const OffsetPair* best = &table.front();
    for (const auto& p : table)
      if (p.source < x) best = &p;
    return x - best->source + best->target;
  }
  Span span_of(std::size_t start, std::size_t len) const {
    std::size_t end = start + len;
    std::size_t s, e;
    if (end == 0) {
      s = e = table.front().target;
    } else if (len > 0) {
      s = move_start(start);
      e = move_end(end);
    } else {
      // An empty node sticks to the text before it, so both ends map as an end does.
      s = e = move_end(end);
    }
    return Span::from_range(file, s, e);
  }
  // Sub ranges count from the node's own start, so both ends are mapped as absolute offsets and
  // then made relative to the mapped start. With pairs (0, 100) and (5, 200), a node at 3 and the
  // range 1..4, that start is 103 and the result 1..99.
  SubRange remap(SubRange sub, std::size_t o) const {
    if (sub.is_whole()) return sub;
    std::size_t m = move_start(o);
    std::size_t e = move_end(o + sub.end()) - m;
    std::size_t s = move_start(o + sub.start()) - m;
    constexpr std::size_t kMax = 0xFFFFFFFFu;
    e = std::min(e, kMax);
    s = std::min(std::min(s, kMax), e);
    return SubRange::of(s, e);
  }

  void apply(SyntaxNode& node, std::size_t offset) const {
    switch (node.form()) {
      case NodeForm::Warned:
        node.set_span(span_of(offset, node.len()));
        node.set_warning_range(remap(node.warning_range(), offset));
        for (auto& h : node.hints_mut()) h.range = remap(h.range, offset);
        apply(*node.warned_inner_mut(), offset);
        break;
      case NodeForm::Error:
        for (auto& h : node.hints_mut()) h.range = remap(h.range, offset);
        node.set_span(span_of(offset, node.len()));
        break;
      case NodeForm::Inner: {
        Span span = span_of(offset, node.len());
        node.set_span(span);
        node.set_upper(span.number());
        std::size_t o = offset;
        // Children lie end to end, so the running sum of their lengths gives each one's start.
        for (auto& c : node.children_mut()) {
          apply(c, o);
          o += c.len();
        }
        break;
      }
      case NodeForm::Leaf:
        node.set_span(span_of(offset, node.len()));
        break;
    }
  }
};

}  // namespace

void assign_mapped_spans(SyntaxNode& node, std::size_t offset, FileId file,
                         std::span<const OffsetPair> table) {
  // Mapper reads table.front() untested, so an empty table must stop here; the tree then keeps its
  // old spans.
  if (table.empty()) return;
  Mapper{table, file}.apply(node, offset);
}

const FileKey& file_id_path(FileId id) { return lookup_file_id(id); }

std::string file_key_text(const FileKey& key) {
  if (key.package) return package_spec_text(*key.package) + key.path.text();
  return key.path.text();
}

}  // namespace orvel::syntax
