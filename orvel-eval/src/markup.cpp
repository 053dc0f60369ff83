// Markup: the expression stream with its statement flag, labels attaching
// to the content before them, and the contents of the markup kinds.
#include <charconv>
#include <string>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/number_format.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/foundations/value_display.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/model/emph.h"
#include "orvel-library/model/enum.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/list.h"
#include "orvel-library/model/reference.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/model/terms.h"
#include "orvel-library/text/raw.h"
#include "orvel-library/text/smartquote.h"
#include "orvel-utils/pico.h"
#include "markup_runs.h"
#include "state.h"
#include "text_leaves.h"

namespace orvel::eval {

using library::ContentValue;
using library::make_content;

namespace {

constexpr std::size_t kMaxUrlLen = 8000;

// The maker handed to the thread's table of short texts in displayed_in_markup, so that a text
// from the table is the same kind of element as a longer one made directly.
Value make_text(std::string_view text) { return library::text_element_content(Str(text)); }

// A string or an integer shown in markup as value_display shows it. Short
// ones repeat (a number, a computed "25" line after line), so their text
// elements come from the thread's table: the items of a long sequence
// share one element rather than each allocating its own.
Value displayed_in_markup(Value v) {
  Str text;
  if (v.is(ValueKind::Str))
    text = v.as_str();
  else if (v.is(ValueKind::Int))
    text = library::format_int_with_base(v.as_int(), 10);
  else
    return library::value_display(std::move(v));
  // Only texts within the table's length limit are shared; a longer one gets an element of its
  // own, which takes over the string.
  if (text.size() > ShortTextLeaves::kLongest)
    return library::text_element_content(std::move(text));
  thread_local ShortTextLeaves leaves(&make_text);
  return leaves.leaf(text);
}

// The kinds after which MarkupStream::next drops a directly following space. A kind left out here
// would leave the space of its line in the content.
bool is_statement(SyntaxKind kind) {
  return kind == SyntaxKind::LetBinding || kind == SyntaxKind::SetRule ||
         kind == SyntaxKind::ShowRule || kind == SyntaxKind::ModuleImport ||
         kind == SyntaxKind::ModuleInclude;
}

// Looks at direct children only and gives the first match, or null. The pointer leads into the
// node's own children, so it is good only while the tree is.
const SyntaxNode* child_of_kind(const SyntaxNode& node, SyntaxKind kind) {
  for (const auto& c : node.children())
    if (c.kind() == kind) return &c;
  return nullptr;
}

// Static because callers keep a reference to it, and streams walk its children after this returns;
// a node made per call would be gone by then.
const SyntaxNode& empty_markup() {
  static const SyntaxNode empty = SyntaxNode::inner(SyntaxKind::Markup, {});
  return empty;
}

const SyntaxNode& markup_child(const SyntaxNode& node) {
  const SyntaxNode* m = child_of_kind(node, SyntaxKind::Markup);
  return m ? *m : empty_markup();
}

// The body gets a stream of its own, so a set or show rule inside it takes the rest of this body
// and not of the markup around it. A node without a Markup child gives an empty sequence.
SourceResult<Value> body_of(const SyntaxNode& node, EvaluatorState& state) {
  MarkupStream stream(markup_child(node));
  return eval_markup_sequence(stream, state);
}

// The last content before the label that a label may attach to: spaces and
// paragraph breaks are skipped.
void attach_label(EvaluatorState& state, EcoVec<Value>& contents, uint64_t label,
                  SpanBits label_span) {
  // The test reads i before lowering it: three items are visited as 2, 1, 0, and an empty list not
  // at all, with no wrap of the unsigned index.
  for (std::size_t i = contents.size(); i-- > 0;) {
    const Value& c = contents[i];
    if (c.as_content().elem->has(library::Capability::LabelSkipped)) continue;
    Value& target = contents.make_mut()[i];
    // A second label is only warned about; the assignment below still runs, so the later label
    // replaces the earlier one.
    if (target.as_content().header->label)
      warn_at(state, target.span(), "content labelled multiple times",
              {"only the last label is used, the rest are ignored"});
    // The element may be shared, as the short texts of displayed_in_markup are. Without a copy of
    // its own, the label would show up everywhere else that element is used.
    library::make_content_unique(target)->label = label;
    return;
  }
  // Reached when the list is empty or holds only skipped items. The list is that of the current
  // eval_markup_sequence call, and a set or show rule starts a new one for the rest, so a label
  // right after such a rule can't reach content before it.
  warn_at(state, label_span,
          Str("label `" + library::repr_label(label) + "` is not attached to anything"));
}

// The URL's text as a link's content.
SourceResult<Value> eval_link(const SyntaxNode& node) {
  std::string_view url = syntax::node_text(node);
  // The limit counts bytes, and exactly 8000 still pass. Together with the next check, a link's
  // URL has 1 to 8000 bytes.
  if (url.size() > kMaxUrlLen)
    return support::err(library::error_at(span_of(node), "URL is too long"));
  if (url.empty()) return support::err(library::error_at(span_of(node), "URL must not be empty"));
  library::LinkElem link;
  library::Destination dest;
  dest.url = Str(url);
  link.dest.dest = std::move(dest);
  link.body = ContentValue{library::link_body_from_url(url)};
  return make_content(std::move(link));
}

Value label_value(std::string_view text, const char* what) {
  while (!text.empty() && text.front() == '<') text.remove_prefix(1);
  while (!text.empty() && text.back() == '>') text.remove_suffix(1);
  // The loops above strip every leading < and trailing >, so "<intro>" leaves "intro", while "<>"
  // leaves nothing and fails here with the caller's message.
  support::expect(!text.empty(), what);
  // The value holds the interned name's id, not its text. eval_ref interns its target the same
  // way, which is what makes "@intro" and "<intro>" name the same label.
  return Value::label(utils::intern_pico_string(text).id());
}

// Works on UTF-8 bytes. The casts to unsigned matter where char is signed: a byte such as 0xC2
// would be negative there and match none of the tests. The range 0x0A to 0x0D takes in line feed,
// vertical tab, form feed and carriage return.
bool has_line_break(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x0A && c <= 0x0D) return true;
    // U+0085 is C2 85, U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85)
      return true;
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
         static_cast<unsigned char>(text[i + 2]) == 0xA9))
      return true;
  }
  return false;
}

Value eval_raw(const SyntaxNode& node) {
  std::vector<library::RawTextLine> lines;
  bool long_delim = false, seen_delim = false, broken = false;
  std::optional<std::string_view> lang;
  for (const auto& c : node.children()) {
    switch (c.kind()) {
      case SyntaxKind::Text:
        lines.push_back({Str(syntax::node_text(c)), span_of(c)});
        break;
      case SyntaxKind::RawDelim:
        // Only the opening delimiter is measured; seen_delim keeps the closing one from changing
        // the answer.
        if (!seen_delim) long_delim = syntax::node_text(c).size() >= 3;
        seen_delim = true;
        break;
      case SyntaxKind::RawTrimmed:
        // Breaks are looked for in the trimmed pieces between the lines, not in the Text children,
        // which become the lines themselves.
        broken = broken || has_line_break(syntax::node_text(c));
        break;
      case SyntaxKind::RawLang:
        if (!lang) lang = syntax::node_text(c);
        break;
      default:
        break;
    }
  }
  library::RawElem raw;
  raw.text = library::RawTextData::of_lines(std::move(lines));
  // Both are needed: three or more marks around text on one line stay inline, and one mark around
  // several lines does too.
  raw.block = long_delim && broken;
  if (long_delim && lang) raw.lang = library::OptionalStr{Str(*lang)};
  return make_content(std::move(raw));
}

SourceResult<Value> eval_ref(const SyntaxNode& node, EvaluatorState& state) {
  const SyntaxNode* marker = child_of_kind(node, SyntaxKind::RefMarker);
  std::string_view target = marker ? syntax::node_text(*marker) : std::string_view();
  while (!target.empty() && target.front() == '@') target.remove_prefix(1);
  // A missing marker and one made of nothing but @ both end up empty and fail here. Whether a
  // label of that name exists is not asked.
  support::expect(!target.empty(), "unexpected empty reference");
  library::RefElem ref;
  ref.target = library::LabelKey{utils::intern_pico_string(target).id()};
  const SyntaxNode* supplement = nullptr;
  // No break on a match, so the last content block is the one used.
  for (const auto& c : node.children())
    if (c.kind() == SyntaxKind::ContentBlock) supplement = &c;
  if (supplement) {
    LW_TRY(Value s, eval_content_block(*supplement, state));
    ref.supplement = library::SmartSupplement{std::move(s)};
  }
  return make_content(std::move(ref));
}

// The number written in an item's marker: "12." loses its dot and gives 12, while a bare "+"
// leaves no digits and gives no number.
std::optional<library::EnumNumber> enum_number(const SyntaxNode& node) {
  const SyntaxNode* marker = child_of_kind(node, SyntaxKind::EnumMarker);
  if (!marker) return std::nullopt;
  std::string_view text = syntax::node_text(*marker);
  while (!text.empty() && text.back() == '.') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  uint64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The comparison of end refuses digits followed by something else, such as "3a", and ec refuses
  // a number too large for 64 bits. Either way the item counts as unnumbered instead of failing.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return library::EnumNumber::of(n);
}

// A space just inside each delimiter makes a block: "$ x $" is one, "$x$" and "$ x$" are not. The
// size test comes first because size() - 2 would wrap for fewer than two children.
bool equation_block(const SyntaxNode& node) {
  auto kids = node.children();
  return kids.size() >= 2 && kids[1].kind() == SyntaxKind::Space &&
         kids[kids.size() - 2].kind() == SyntaxKind::Space;
}

}  // namespace

// A long file's tree is far larger than the caches, and its records are
// read in an order the processor does not foresee: each expression would
// wait for its own records. A parse carves the records of a subtree one
// after another and its root's last, so the memory from one child's record
// to the next one's holds the next child's whole subtree; it is asked for
// a few children ahead, and at most kFetchedStep bytes of it per child.
constexpr std::size_t kFetchAhead = 6;
constexpr std::uintptr_t kFetchedStep = 1024;
constexpr std::uintptr_t kCacheLine = 64;

// Only a hint to the processor: apart from fetched_ it changes nothing, so leaving early is
// harmless. It looks ahead from pos_, so the first call asks for child 6, and children 0 to 5 are
// not asked for.
void MarkupStream::fetch_ahead() {
  const std::size_t ahead = pos_ + kFetchAhead;
  if (ahead >= children_.size() || children_[ahead].form() != syntax::NodeForm::Inner) return;
  // The children follow the record's header in its memory. Addresses as
  // numbers: the range reaches past the record, and a prefetch never faults.
  const auto record = reinterpret_cast<std::uintptr_t>(children_[ahead].children().data());
  std::uintptr_t from = record - kFetchedStep;
  // Starts where the last call stopped if that lies inside this window, so no line is asked for
  // twice. If the last call ended 256 bytes before the record, 256 + 128 bytes are left, 6 lines
  // instead of the full 18.
  if (fetched_ > from && fetched_ < record) from = fetched_;
  const std::uintptr_t to = record + 2 * kCacheLine;
  for (std::uintptr_t p = from; p < to; p += kCacheLine)
    __builtin_prefetch(reinterpret_cast<const void*>(p));
  fetched_ = to;
}

std::optional<Expression> MarkupStream::next() {
  while (pos_ < children_.size()) {
    fetch_ahead();
    const SyntaxNode& child = children_[pos_++];
    if (is_statement(child.kind())) {
      // Kept in the stream, not in a local, because the statement is returned before the space
      // after it is seen, in a later call.
      statement_ = true;
      if (auto e = syntax::cast_expr(child)) return e;
      continue;
    }
    bool after_statement = statement_;
    // Any child that is no statement clears the flag, even one that gives no expression. So only a
    // space directly after the statement is dropped; one after a comment on the same line stays.
    statement_ = false;
    if (child.kind() == SyntaxKind::Space) {
      // The line break that ends a statement line makes no space.
      if (after_statement) continue;
      return Expression{Expr::Space, &child};
    }
    if (auto e = syntax::cast_expr(child)) return e;
  }
  return std::nullopt;
}

// The same two steps that eval_markup_sequence takes for its own items; eval_plain_run uses this
// one. They must stay alike, or a run's values would differ from those of plain evaluation. A span
// already set is kept.
Value markup_item(Value v, const SyntaxNode& node) {
  if (!v.is(ValueKind::Content)) v = displayed_in_markup(std::move(v));
  if (v.span() == library::kDetachedSpan) v.set_span(span_of(node));
  return v;
}

SourceResult<Value> eval_markup_sequence(MarkupStream& stream, EvaluatorState& state) {
  std::optional<FlowEvent> outer = std::move(state.flow);
  // Moving from an optional leaves it engaged, so the reset is what empties it. With the outer
  // event put aside, the flow tests below see only events raised within this sequence.
  state.flow.reset();
  EcoVec<Value> contents;
  contents.reserve(stream.remaining());
  std::optional<Expression> expr = stream.next();
  while (expr) {
    if (starts_plain_run(stream, *expr, state)) {
      // The run adds its values to contents itself and returns the expression it read past its
      // end. Hence the continue: calling next() here as well would lose that expression.
      LW_TRY(expr, eval_plain_run(stream, *expr, state, contents));
      continue;
    }
    switch (expr->variant) {
      case Expr::SetRule: {
        LW_TRY(library::Styles styles, eval_set_rule(*expr->node, state));
        // This leaves only the switch; the flow test after it ends the loop. The rest of the
        // stream is then not evaluated.
        if (state.flow) break;
        // The call shares this stream and reads on from the rule, so the styles cover what follows
        // the rule and nothing before it. Unless a flow event stops it, it uses the stream up, and
        // the loop here ends at the next call of next().
        LW_TRY(Value rest, eval_markup_sequence(stream, state));
        contents.push_back(styles.empty() ? std::move(rest)
                                          : library::style_content(std::move(rest), styles));
        break;
      }
      case Expr::ShowRule: {
        LW_TRY(library::Recipe recipe, eval_show_rule(*expr->node, state));
        if (state.flow) break;
        LW_TRY(Value rest, eval_markup_sequence(stream, state));
        // The recipe is applied to the finished rest as a whole, which then joins this list as a
        // single item.
        LW_TRY(Value shown, apply_show_to_rest(std::move(rest), state, std::move(recipe)));
        contents.push_back(std::move(shown));
        break;
      }
      default: {
        // Shown in the result's own slot and moved once, into the list:
        // most of a document's items pass here.
        SourceResult<Value> v = eval_expression_dispatch(*expr, state);
        if (!v) return support::err(std::move(v).error());
        if (v->is(ValueKind::Label)) {
          // A label makes no item of its own; it only marks one already in the list.
          attach_label(state, contents, v->as_label(), span_of(*expr->node));
          break;
        }
        if (!v->is(ValueKind::Content)) *v = displayed_in_markup(std::move(*v));
        if (v->span() == library::kDetachedSpan) v->set_span(span_of(*expr->node));
        contents.push_back(std::move(*v));
      }
    }
    // What was made before the event is kept and returned, and the event stays in the state for
    // the caller to act on.
    if (state.flow) break;
    expr = stream.next();
  }
  // An event pending from before the call takes precedence over one raised inside it.
  if (outer) state.flow = std::move(outer);
  return library::content_sequence(std::move(contents));
}

// Simpler than markup: each expression gives one item, spaces after statements are kept, and rules
// are not applied to the rest of the row here.
SourceResult<Value> eval_math_sequence(const SyntaxNode& math, EvaluatorState& state) {
  EcoVec<Value> contents;
  // One slot per child at most: growing a formula's row by doubling moved
  // every item so far and allocated twice for most rows.
  if (math.children().size() > 1) contents.reserve(math.children().size());
  for (const auto& child : math.children()) {
    std::optional<Expression> expr;
    if (child.kind() == SyntaxKind::Space)
      expr = Expression{Expr::Space, &child};
    else
      expr = syntax::cast_expr(child);
    if (!expr) continue;
    LW_TRY(Value v, eval_expression_dispatch(*expr, state));
    contents.push_back(displayed_at(std::move(v), child));
  }
  return library::content_sequence(std::move(contents));
}

SourceResult<Value> eval_markup_kind(Expression expr, EvaluatorState& state) {
  const SyntaxNode& node = *expr.node;
  switch (expr.variant) {
    case Expr::Text:
      return library::text_element_content(Str(syntax::node_text(node)));
    case Expr::SmartQuote: {
      library::SmartQuoteElem quote;
      // Any text other than the double mark counts as a single quote.
      quote.double_ = syntax::node_text(node) == "\"";
      return make_content(std::move(quote));
    }
    case Expr::Strong: {
      LW_TRY(Value body, body_of(node, state));
      library::StrongElem strong;
      strong.body = ContentValue{std::move(body)};
      return make_content(std::move(strong));
    }
    case Expr::Emph: {
      LW_TRY(Value body, body_of(node, state));
      library::EmphElem emph;
      emph.body = ContentValue{std::move(body)};
      return make_content(std::move(emph));
    }
    case Expr::Raw:
      return eval_raw(node);
    case Expr::Link:
      return eval_link(node);
    case Expr::Label:
      return label_value(syntax::node_text(node), "unexpected empty label");
    case Expr::Ref:
      return eval_ref(node, state);
    case Expr::Heading: {
      const SyntaxNode* marker = child_of_kind(node, SyntaxKind::HeadingMarker);
      // One byte per level: "===" gives depth 3. Without a marker the depth is 1, and an empty one
      // is raised to 1 below, since the element takes a positive number.
      std::size_t depth = marker ? syntax::node_text(*marker).size() : 1;
      LW_TRY(Value body, body_of(node, state));
      library::HeadingElem heading;
      heading.depth = library::PositiveInt{static_cast<int64_t>(depth < 1 ? 1 : depth)};
      heading.body = ContentValue{std::move(body)};
      return make_content(std::move(heading));
    }
    case Expr::ListItem: {
      LW_TRY(Value body, body_of(node, state));
      library::ListItem item;
      item.body = ContentValue{std::move(body)};
      return make_content(std::move(item));
    }
    case Expr::EnumItem: {
      LW_TRY(Value body, body_of(node, state));
      library::EnumItem item;
      item.number = enum_number(node);
      item.body = ContentValue{std::move(body)};
      return make_content(std::move(item));
    }
    case Expr::TermItem: {
      const SyntaxNode* first = nullptr;
      const SyntaxNode* last = nullptr;
      for (const auto& c : node.children())
        if (c.kind() == SyntaxKind::Markup) (first ? last : first) = &c;
      // The first Markup child is the term and the last one the description. With a single child
      // both are made from it, evaluated twice through separate streams.
      if (!last) last = first;
      MarkupStream term_stream(first ? *first : empty_markup());
      LW_TRY(Value term, eval_markup_sequence(term_stream, state));
      MarkupStream desc_stream(last ? *last : empty_markup());
      LW_TRY(Value desc, eval_markup_sequence(desc_stream, state));
      library::TermItem item;
      item.term = ContentValue{std::move(term)};
      item.description = ContentValue{std::move(desc)};
      return make_content(std::move(item));
    }
    case Expr::Equation: {
      static const SyntaxNode empty_math = SyntaxNode::inner(SyntaxKind::Math, {});
      const SyntaxNode* math = child_of_kind(node, SyntaxKind::Math);
      LW_TRY(Value body, eval_math_sequence(math ? *math : empty_math, state));
      library::EquationElem eq;
      // Read from the equation node, since the spaces that decide it lie beside the Math child,
      // not in it.
      eq.block = equation_block(node);
      eq.body = ContentValue{std::move(body)};
      return make_content(std::move(eq));
    }
    default:
      break;
  }
  // Reached only if the dispatch sends a variant that has no case above; the return is there for
  // the signature.
  support::expect(false, "a markup expression");
  return Value::none();
}

}  // namespace orvel::eval
