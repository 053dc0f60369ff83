/*
 * Turns the body of an equation into a single math item that layout can work on. Content is
 * realized into elements paired with style chains, or taken as it is when realization would not
 * change it, and each element then goes to the handler its type has in a sorted table. Handlers
 * append entries to the shared list in the context; a handler that needs a nested body as one item
 * notes the list's length, resolves the body and takes off what was added. Chains and contents
 * that items refer to are put in the arena, so it has to outlive the result. A depth counter in
 * the context bounds the recursion.
 */
#include "orvel-library/math/ir/resolve.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "compound.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/native_show_rules.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/introspection/selector.h"
#include "orvel-library/layout/box.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/layout/place.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/math/accent.h"
#include "orvel-library/math/attach.h"
#include "orvel-library/math/cancel.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/math/frac.h"
#include "orvel-library/math/ir/multiline.h"
#include "orvel-library/math/ir/process.h"
#include "orvel-library/math/lr.h"
#include "orvel-library/math/matrix.h"
#include "orvel-library/math/mod.h"
#include "orvel-library/math/op.h"
#include "orvel-library/math/root.h"
#include "orvel-library/math/underover.h"
#include "orvel-library/text/linebreak.h"
#include "orvel-library/text/math_text_edge_styles.h"
#include "orvel-library/text/space.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-symbols/math_style.h"
#include "orvel-syntax/chars.h"
#include "orvel-syntax/lexer.h"
#include "orvel-utils/hash.h"
#include "orvel-utils/stack.h"
#include "orvel-utils/utf8.h"
#include "support/expect.h"

namespace orvel::library::math {

namespace {

// The cast is unchecked. It holds because a handler is only reached through the table entry for
// its own element record, so a handler registered under the wrong type would read the wrong memory
// layout.
template <class E>
const E& elem_as(const Value& v) {
  return static_cast<const E&>(*v.as_content().header);
}

// Shared by the depth counter and by a failed stack growth, so both limits read the same to the
// user.
DiagList depth_error(SpanBits span) {
  return error_at(span, Str("maximum math nesting depth exceeded"));
}

// ---- Styling characters ----

bool is_default_ignorable(char32_t c) {
  // Both ends of a range are included, which is why a single character is listed with itself as
  // its end.
  static constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},   {0x115F, 0x1160},
      {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E},
      {0x2060, 0x206F},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
      {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8},   {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
      {0xE0000, 0xE0FFF},
  };
  for (auto [lo, hi] : kRanges)
    if (c >= lo && c <= hi) return true;
  return false;
}

// What each character of a text is styled with.
struct CharStyle {
  symbols::MathVariant variant = symbols::MathVariant::Serif;
  bool bold = false;
  // Empty means that nobody asked for either form; the choice is then left to
  // `resolve_math_style`, which also sees the character.
  std::optional<bool> italic;
};

// Maps the variant set in styles to the one the symbol tables use. The names differ for two of
// them: calligraphic becomes chancery and script becomes roundhand. An unset variant counts as
// serif.
symbols::MathVariant symbol_variant(std::optional<MathVariant> v) {
  if (!v) return symbols::MathVariant::Serif;
  switch (*v) {
    case MathVariant::Serif: return symbols::MathVariant::Serif;
    case MathVariant::Fraktur: return symbols::MathVariant::Fraktur;
    case MathVariant::Sans: return symbols::MathVariant::SansSerif;
    case MathVariant::Monospace: return symbols::MathVariant::Monospace;
    case MathVariant::DoubleStruck: return symbols::MathVariant::DoubleStruck;
    case MathVariant::Calligraphic: return symbols::MathVariant::Chancery;
    case MathVariant::Script: return symbols::MathVariant::Roundhand;
  }
  return symbols::MathVariant::Serif;
}

// With italic unset, a symbol keeps the empty value while text gets false. An explicit setting is
// kept for both, so italic text remains possible.
CharStyle char_style_of(const StyleChain& styles, bool text) {
  CharStyle s;
  s.variant = symbol_variant(math_variant_in(styles));
  s.bold = math_bold_in(styles);
  s.italic = math_italic_in(styles);
  // Text is upright unless asked otherwise.
  if (text && !s.italic) s.italic = false;
  return s;
}

// Each character through its math alphabet; the results joined.
std::string style_text(std::string_view text, const CharStyle& s) {
  std::string out;
  // The size is only a first guess. An ASCII letter may grow from one byte to four in a math
  // alphabet, so "abc" reserves 7 bytes but can need 12, and the string then grows by itself.
  out.reserve(text.size() + 4);
  for (size_t pos = 0; pos < text.size();) {
    size_t len = 0;
    char32_t c = syntax::decode_char(text, pos, len);
    pos += len;
    symbols::StyledChar styled =
        symbols::apply_math_style(c, symbols::resolve_math_style(c, s.variant, s.bold, s.italic));
    // One character may be styled into several, so all of them are appended in order.
    for (uint32_t i = 0; i < styled.len; ++i) utils::append_utf8(out, styled.chars[i]);
  }
  return out;
}

// One visible character is enough to keep the whole cluster: a letter followed by U+FE0F is not
// dropped. An empty cluster counts as ignorable.
bool only_default_ignorable(std::string_view cluster) {
  for (size_t pos = 0; pos < cluster.size();) {
    size_t len = 0;
    char32_t c = syntax::decode_char(cluster, pos, len);
    pos += len;
    if (!is_default_ignorable(c)) return false;
  }
  return true;
}

// Used to keep integral signs from getting the display limits of other large operators: U+222B is
// inside the first range, while the summation sign U+2211 is outside both.
bool is_integral(char32_t c) {
  return (c >= 0x222B && c <= 0x2233) || (c >= 0x2A0B && c <= 0x2A1C);
}

// The automatic request of a large operator in display size.
StretchRequest display_request() { return StretchRequest::plain({1.0, 0}, 0, false); }

// ---- Handlers of the table ----

// One glyph component for one styled grapheme cluster.
void push_glyph(MathResolveContext& ctx, std::string styled, const Value& elem,
                const StyleChain& styles) {
  // The class is looked up from the styled text, not from the source character, and only its first
  // character counts. Combining marks after it do not change the class.
  size_t len = 0;
  char32_t first = syntax::decode_char(styled, 0, len);
  std::optional<MathClass> cls = syntax::math_class_of_char(first);

  MathHeader header = math_style_of_chain(styles, cls, elem.span());
  // Attachments of a relation go above and below at every size, those of a large operator only in
  // display size. An integral falls through both branches and keeps the limits that
  // `math_style_of_chain` gave the header.
  if (cls == MathClass::Relation) header.limits = Limits::Always;
  else if (cls == MathClass::Large && !is_integral(first)) header.limits = Limits::Display;

  auto glyph = std::make_unique<GlyphItem>();
  glyph->text = std::move(styled);
  glyph->cls = cls.value_or(MathClass::Normal);
  // The size comes from the header, so it must be built before this test. The same operator in
  // inline size gets no request to grow.
  if (cls == MathClass::Large && header.size == MathSize::Display)
    glyph->v_stretch = display_request();
  ctx.entries.emplace_back(MathIrItem(MathComponent(header, MathIrKind(std::move(glyph)), styles)));
}

SourceResult<void> resolve_symbol(MathResolveContext& ctx, const Value& elem,
                                  const StyleChain& styles) {
  const CharStyle style = char_style_of(styles, false);
  std::string_view text = elem_as<SymbolElem>(elem).text.view();
  // Works cluster by cluster, so a symbol of several clusters adds several glyphs, and one made
  // only of ignorable characters adds no entry at all. `resolve_to_item` turns the latter into an
  // empty group.
  for (size_t pos = 0; pos < text.size();) {
    size_t end = syntax::grapheme_end(text, pos);
    std::string_view cluster = text.substr(pos, end - pos);
    pos = end;
    if (only_default_ignorable(cluster)) continue;
    std::string styled = style_text(cluster, style);
    // Styling keeps a cluster whole; only ill-formed bytes, each read as a
    // replacement character, can fall apart into several. Each piece then
    // becomes a glyph of its own rather than stopping resolution.
    size_t first_end = syntax::grapheme_end(styled, 0);
    // The usual case moves the string instead of copying it. `styled` must not be read after the
    // move, hence the `continue`.
    if (first_end == styled.size()) {
      push_glyph(ctx, std::move(styled), elem, styles);
      continue;
    }
    for (size_t at = 0; at < styled.size();) {
      size_t piece_end = syntax::grapheme_end(styled, at);
      push_glyph(ctx, styled.substr(at, piece_end - at), elem, styles);
      at = piece_end;
    }
  }
  return {};
}

SourceResult<void> resolve_space(MathResolveContext& ctx, const Value&, const StyleChain&) {
  ctx.entries.emplace_back(MathIrItem::space());
  return {};
}

// Digits and full stops only, at most one stop, and not only stops.
bool is_number(std::string_view line) {
  size_t stops = 0;
  for (char c : line) {
    if (c == '.') ++stops;
    else if (c < '0' || c > '9') return false;
  }
  // The second test rejects text without a digit: "3.14" has 1 stop in 4 bytes and passes, "." has
  // 1 in 1 and fails, and so does the empty text with 0 in 0. "1.2.3" fails the first test with 2
  // stops.
  return stops <= 1 && stops < line.size();
}

MathIrItem text_segment_item(MathResolveContext& ctx, std::string_view line, const Value& elem,
                             const StyleChain& styles, const StyleChain& text_chain,
                             const CharStyle& style) {
  Str styled(style_text(line, style));
  // The test reads the unstyled line, since styled digits may be characters outside 0 to 9. A
  // number keeps the plain chain and returns before a locator key is taken; only other text gets
  // the edge styles, the alphabetic class and spacing around it.
  if (is_number(line))
    return make_component(styles, std::nullopt, elem.span(),
                          MathIrKind(NumberItem{std::move(styled)}));
  MathHeader header = math_style_of_chain(text_chain, MathClass::Alphabetic, elem.span());
  header.spaced = true;
  Locator locator = resolve_box_locator(ctx, elem.span());
  return MathIrItem(
      MathComponent(header, MathIrKind(TextItem{locator, std::move(styled)}), text_chain));
}

SourceResult<void> resolve_text(MathResolveContext& ctx, const Value& elem,
                                const StyleChain& styles) {
  const CharStyle style = char_style_of(styles, true);
  // The text chain is built on the stored copy rather than on `styles`, because a link refers to
  // the one outside it and the items made here outlive the caller's chain.
  const StyleChain* base = ctx.arena.store_chain(styles);
  const StyleChain& text_chain = *ctx.arena.store_chain(base->chain(math_text_edge_styles()));
  const std::string_view whole = elem_as<TextElem>(elem).text.view();
  // A text of one line, by far the most common (every number), needs no
  // list of lines.
  if (!whole.empty() && syntax::find_line_break(whole, 0).len == 0) {
    ctx.entries.emplace_back(text_segment_item(ctx, whole, elem, *base, text_chain, style));
    return {};
  }
  std::vector<std::string_view> lines = syntax::split_lines(whole);
  // Only one empty line is taken off the end, so a closing line break adds no blank row. Empty
  // text has no line left after this and becomes a `LinesItem` without rows.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() == 1) {
    ctx.entries.emplace_back(text_segment_item(ctx, lines[0], elem, *base, text_chain, style));
    return {};
  }
  // Rows keep the order of the lines and hold one segment each. The segments carry the element's
  // span, while the block around them has none.
  LinesItem out{{}, true};
  out.rows.reserve(lines.size());
  for (std::string_view line : lines) {
    MathItems row;
    row.push_back(text_segment_item(ctx, line, elem, *base, text_chain, style));
    out.rows.push_back(std::move(row));
  }
  ctx.entries.emplace_back(
      make_component(*base, std::nullopt, kDetachedSpan, MathIrKind(std::move(out))));
  return {};
}

SourceResult<void> resolve_op(MathResolveContext& ctx, const Value& elem, const StyleChain& styles) {
  const OpElem& op = elem_as<OpElem>(elem);
  // The operator's text is resolved like any other content, and the result is relabelled
  // afterwards. A result that is not a component, such as a tag, has no class or limits and passes
  // through unchanged.
  LW_TRY(MathIrItem item, resolve_to_item(ctx, op.text.v, styles));
  if (MathComponent* c = item.as_component()) {
    c->cls = MathClass::Large;
    // A glyph holds a class of its own besides the component's, so both have to be changed
    // together.
    if (c->kind.kind() == MathIrKind::Kind::Glyph) c->kind.glyph().cls = MathClass::Large;
    bool limits = field_get_or_style<&OpElem::limits>(op, styles).value_or(false);
    // Even with limits on, they show only in display size. If neither the element nor a set rule
    // says anything, attachments stay at the side.
    c->limits = limits ? Limits::Display : Limits::Never;
  }
  ctx.entries.emplace_back(std::move(item));
  return {};
}

SourceResult<void> resolve_h(MathResolveContext& ctx, const Value& elem, const StyleChain& styles) {
  const HElem& h = elem_as<HElem>(elem);
  // Fractional amounts and amounts with a ratio part mean nothing in math.
  if (h.amount.kind != Spacing::Kind::Rel || h.amount.rel.ratio.v != 0) return {};
  // The absolute and the em part stay separate, with the font size that the em refers to: an
  // amount of 2pt + 1em keeps 2pt in `abs` and 1 in `em`.
  SpacingItem s;
  s.abs = h.amount.rel.len.abs;
  s.em = h.amount.rel.len.em;
  s.font_size = resolve_length(Length{text_size_in(styles), 0}, styles);
  s.weak = field_get_or_style<&HElem::weak>(h, styles).value_or(false);
  ctx.entries.emplace_back(MathIrItem(s));
  return {};
}

SourceResult<void> resolve_overline(MathResolveContext& ctx, const Value& elem,
                                    const StyleChain& styles) {
  Styles cramped;
  cramped.push_back(cramped_math_style());
  // Only the body is cramped; the component around it is made with the outer `styles`. The
  // extended chain goes into the arena because the body's items still refer to it after this call
  // returns.
  const StyleChain& inner = ctx.arena.extend(styles, std::move(cramped));
  LW_TRY(MathIrItem body, resolve_to_item(ctx, elem_as<OverlineElem>(elem).body.v, inner));
  // Read the class before the next statement moves `body` away.
  std::optional<MathClass> cls = class_of_wrapped(body);
  ctx.entries.emplace_back(make_component(
      styles, cls, elem.span(), MathIrKind(std::make_unique<LineItem>(LineItem{std::move(body), false}))));
  return {};
}

// The entry is a mark and not an item. `resolve_to_item` drops it from a run without line breaks
// and passes it on to the line builder otherwise.
SourceResult<void> resolve_align_point(MathResolveContext& ctx, const Value&, const StyleChain&) {
  ctx.entries.push_back(MathIrEntry::align_point());
  return {};
}

// Also a mark without content. One that `process_math_run` still counts makes `resolve_to_item`
// build lines instead of a plain group.
SourceResult<void> resolve_linebreak(MathResolveContext& ctx, const Value&, const StyleChain&) {
  ctx.entries.push_back(MathIrEntry::linebreak());
  return {};
}

SourceResult<void> resolve_primes(MathResolveContext& ctx, const Value& elem,
                                  const StyleChain& styles) {
  static constexpr std::string_view kPrimes[] = {"\u2032", "\u2033", "\u2034", "\u2057"};
  int64_t count = elem_as<PrimesElem>(elem).count;
  // Up to four primes have a character of their own: a count of 2 takes `kPrimes[1]`, the double
  // prime. Other counts go into an item that holds the number.
  if (count >= 1 && count <= 4) {
    Value mark = symbol_element_content(kPrimes[count - 1]);
    mark.set_span(elem.span());
    // The mark goes through full resolution rather than straight to a glyph, so recipes for
    // symbols apply to it. It is stored first because items may point to the content they came
    // from.
    return resolve_math_ir(ctx, ctx.arena.store(std::move(mark)), styles);
  }
  auto primes = std::make_unique<PrimesItem>();
  // The clamp comes before the cast, since a negative count would otherwise wrap to a huge
  // unsigned number: -1 becomes 0 here and not 2^64 - 1.
  primes->count = static_cast<uint64_t>(std::max<int64_t>(count, 0));
  // The element's span, so that a count too large to lay out is reported
  // where it was written.
  ctx.entries.emplace_back(
      make_component(styles, std::nullopt, elem.span(), MathIrKind(std::move(primes))));
  return {};
}

SourceResult<void> resolve_tag(MathResolveContext& ctx, const Value& elem, const StyleChain&) {
  ctx.entries.emplace_back(MathIrItem(clone_tag(elem_as<TagElem>(elem).tag)));
  return {};
}

// A glyph of class large in display size always has a request to grow.
void ensure_display_request(MathComponent& c) {
  if (c.kind.kind() != MathIrKind::Kind::Glyph) return;
  if (c.cls != MathClass::Large || c.size != MathSize::Display) return;
  // A request marked explicit is left alone; a missing or automatic one is replaced by the display
  // request.
  StretchRequest& v = c.kind.glyph().v_stretch;
  if (!v.present() || !v.explicit_) v = display_request();
}

SourceResult<void> resolve_class(MathResolveContext& ctx, const Value& elem,
                                 const StyleChain& styles) {
  const ClassElem& ce = elem_as<ClassElem>(elem);
  LW_TRY(MathIrItem item, resolve_to_item(ctx, ce.body.v, styles));
  if (MathComponent* c = item.as_component()) {
    c->cls = ce.cls;
    if (c->kind.kind() == MathIrKind::Kind::Glyph) c->kind.glyph().cls = ce.cls;
    // The limits follow the new class and not the character: a summation sign given the normal
    // class loses the display limits it got as a glyph, and an integral sign given the large class
    // gains them.
    c->limits = ce.cls == MathClass::Large      ? Limits::Display
                : ce.cls == MathClass::Relation ? Limits::Always
                                                : Limits::Never;
    // Must come after the class is written, as the check reads the new class of the component.
    ensure_display_request(*c);
  }
  ctx.entries.emplace_back(std::move(item));
  return {};
}

// Inline limits, which are the default, force attachments above and below at every size. With them
// off, that happens only in display size. The class of the body is left as it is.
SourceResult<void> resolve_limits(MathResolveContext& ctx, const Value& elem,
                                  const StyleChain& styles) {
  const LimitsElem& le = elem_as<LimitsElem>(elem);
  LW_TRY(MathIrItem item, resolve_to_item(ctx, le.body.v, styles));
  if (MathComponent* c = item.as_component()) {
    bool in_inline = field_get_or_style<&LimitsElem::inline_>(le, styles).value_or(true);
    c->limits = in_inline ? Limits::Always : Limits::Display;
  }
  ctx.entries.emplace_back(std::move(item));
  return {};
}

SourceResult<void> resolve_box(MathResolveContext& ctx, const Value& elem,
                               const StyleChain& styles) {
  MathHeader header = math_style_of_chain(styles, std::nullopt, elem.span());
  header.spaced = true;
  // The item keeps a pointer to the element rather than a copy, so `elem` has to live as long as
  // the item does.
  ContentItem content{resolve_box_locator(ctx, elem.span()), &elem};
  ctx.entries.emplace_back(MathIrItem(
      MathComponent(header, MathIrKind(MathIrKind::Kind::BoxContent, content), styles)));
  return {};
}

// The last resort for elements without a math handler that are not known as HTML elements either:
// the element is kept whole, by pointer, to be laid out outside of math.
SourceResult<void> resolve_external(MathResolveContext& ctx, const Value& elem,
                                    const StyleChain& styles) {
  MathHeader header = math_style_of_chain(styles, std::nullopt, elem.span());
  header.spaced = true;
  // Placed content floats free of the row; spacing looks past it.
  header.ignorant = elem.as_content().elem == &element_record<PlaceElem>();
  ContentItem content{resolve_box_locator(ctx, elem.span()), &elem};
  ctx.entries.emplace_back(MathIrItem(
      MathComponent(header, MathIrKind(MathIrKind::Kind::External, content), styles)));
  return {};
}

// ---- The dispatch table ----

using DispatchEntry = std::pair<const ElementRecord*, MathResolver>;

// Ties a handler to the address of the element's record, which identifies the type. The compiler
// cannot check that the handler reads the same type.
template <class E>
DispatchEntry handler(MathResolver r) {
  return {&element_record<E>(), r};
}

// The order of the list is free because it is sorted below, but each record may appear only once.
// Some handlers serve several elements and have to tell them apart themselves.
std::vector<DispatchEntry> build_dispatch() {
  std::vector<DispatchEntry> table = {
      handler<SymbolElem>(&resolve_symbol),
      handler<SpaceElem>(&resolve_space),
      handler<TextElem>(&resolve_text),
      handler<AttachElem>(&resolve_attach),
      handler<LrElem>(&resolve_lr),
      handler<OpElem>(&resolve_op),
      handler<HElem>(&resolve_h),
      handler<OverlineElem>(&resolve_overline),
      handler<AlignPointElem>(&resolve_align_point),
      handler<PrimesElem>(&resolve_primes),
      handler<TagElem>(&resolve_tag),
      handler<ClassElem>(&resolve_class),
      handler<LinebreakElem>(&resolve_linebreak),
      handler<FracElem>(&resolve_frac),
      handler<AccentElem>(&resolve_accent),
      handler<LimitsElem>(&resolve_limits),
      handler<StretchElem>(&resolve_stretch),
      handler<RootElem>(&resolve_root),
      handler<BoxElem>(&resolve_box),
      handler<MatElem>(&resolve_grid),
      handler<MidElem>(&resolve_mid),
      handler<UnderlineElem>(&resolve_underover),
      handler<CasesElem>(&resolve_grid),
      handler<UnderbraceElem>(&resolve_underover),
      handler<ScriptsElem>(&resolve_scripts),
      handler<CancelElem>(&resolve_cancel),
      handler<UnderbracketElem>(&resolve_underover),
      handler<VecElem>(&resolve_grid),
      handler<OverbraceElem>(&resolve_underover),
      handler<BinomElem>(&resolve_binom),
      handler<OverbracketElem>(&resolve_underover),
      handler<UnderparenElem>(&resolve_underover),
      handler<OverparenElem>(&resolve_underover),
      handler<UndershellElem>(&resolve_underover),
      handler<OvershellElem>(&resolve_underover),
  };
  // `find_handler` searches by halving, so the table must be sorted with the same comparison.
  // `std::less` is used because plain `<` on pointers to unrelated objects promises no consistent
  // order.
  std::sort(table.begin(), table.end(), [](const DispatchEntry& a, const DispatchEntry& b) {
    return std::less<const ElementRecord*>()(a.first, b.first);
  });
  return table;
}

MathResolver find_handler(const ElementRecord* record) {
  // Built on the first call and only read afterwards; the language makes this initialization
  // happen once even with several threads.
  static const std::vector<DispatchEntry> table = build_dispatch();
  auto it = std::lower_bound(table.begin(), table.end(), record,
                             [](const DispatchEntry& e, const ElementRecord* r) {
                               return std::less<const ElementRecord*>()(e.first, r);
                             });
  // `lower_bound` gives the first record not below the one sought, which may be a different one or
  // the end, so equality is checked as well. Null means that math has no handler for the element.
  return it != table.end() && it->first == record ? it->second : nullptr;
}

SourceResult<void> resolve_pair(MathResolveContext& ctx, const Value& elem,
                                const StyleChain& styles) {
  if (MathResolver handle = find_handler(elem.as_content().elem)) return handle(ctx, elem, styles);
  // MathML elements written inside an equation are known to the HTML model,
  // reached through the routines; without that slot there are none.
  if (auto check = ctx.engine.routines ? ctx.engine.routines->html_tag_check : nullptr)
    if (std::optional<OptionalContent> body = check(elem, styles))
      return resolve_html_element(ctx, elem, styles, *body);
  return resolve_external(ctx, elem, styles);
}

// Whether no recipe of the chain can match an element of `record`: each
// one either names another element by its selector, which realization
// passes over without asking the selector, or has no selector it could
// match with.
bool no_recipe_can_match(const ElementRecord* record, const StyleChain& styles) {
  // Walks from the innermost link outwards over the whole chain, as a recipe on any link could
  // apply.
  for (const StyleChain* link = &styles; link; link = link->outer())
    for (size_t i = 0; i < link->size(); ++i) {
      const Recipe* recipe = link->begin()[i].recipe();
      if (!recipe || !recipe->selector) continue;
      const auto* selector = dyn_cast<SelectorValue>(*recipe->selector);
      if (!selector) continue;
      // A selector of any other kind counts as a possible match without being examined. That errs
      // on the cheap side: a needless false costs one realization, while a wrong true would skip a
      // show rule.
      if (selector->selector.kind() != SelectorKind::Elem || selector->selector.element() == record)
        return false;
    }
  return true;
}

bool has_native_rule(const EngineContext& engine, const ElementRecord* record) {
  if (!engine.world) return false;
  const NativeShowRules* rules = engine.world->get().library().show_rules;
  if (!rules) return false;
  // A rule for any one target is enough, so the answer does not depend on what is being exported.
  for (Target target : {Target::Paged, Target::Html, Target::Bundle})
    if (rules->find(record, target)) return true;
  return false;
}

// A text or symbol that realization would hand back alone and untouched,
// under the same chain: it carries no label or location, its element has
// nothing that prepares it, no native rule shows it on any target and no
// recipe of the chain (regex rules included) can match it. Realizing it
// asks the locator for nothing and makes no tags, so it is resolved as is.
bool realizes_as_itself(const EngineContext& engine, const Value& content,
                        const StyleChain& styles) {
  if (!content.is(ValueKind::Content)) return false;
  const ContentRef c = content.as_content();
  if (c.elem != &element_record<TextElem>() && c.elem != &element_record<SymbolElem>())
    return false;
  // A label or location gives the element an identity that realization has to handle, so the
  // shortcut is closed to it.
  if (c.header->label || c.header->location) return false;
  for (Capability cap : {Capability::Locatable, Capability::Tagged, Capability::ShowStyles,
                         Capability::DeriveFields})
    if (c.elem->has(cap)) return false;
  // The walk over the chain comes after the tests that look only at the element.
  return no_recipe_can_match(c.elem, styles) && !has_native_rule(engine, c.elem);
}

// A stable copy of the chain for the items resolved under it, its hash
// filled first: each component keeps a copy of the link, and glyph and
// number layout hash theirs for memo keys, so the copies take the hash
// along instead of each computing it again.
const StyleChain& stable_chain(MathResolveContext& ctx, const StyleChain& styles) {
  const StyleChain* chain = ctx.arena.store_chain(styles);
  (void)chain->hash();
  return *chain;
}

SourceResult<void> resolve_realized(MathResolveContext& ctx, const Value& content,
                                    const StyleChain& styles) {
  support::expect(ctx.engine.routines && ctx.engine.routines->realize,
                  "math resolution runs with the engine's routines");
  if (realizes_as_itself(ctx.engine, content, styles)) {
    // The handler gets the stored copy, not `content`, since an item may keep a pointer to its
    // element.
    const ContentValue& stored = ctx.arena.store_input(content);
    return resolve_pair(ctx, stored.v, stable_chain(ctx, styles));
  }
  LW_TRY(std::vector<ContentStylePair> pairs,
         ctx.engine.routines->realize(RealizationKind::Math, nullptr, ctx.engine, ctx.locator,
                                      ctx.arena.realization(), ctx.arena.store_input(content),
                                      styles));
  // The pairs' chains are copies on this frame; items keep a stable one,
  // shared by neighbours on the same links.
  const StyleChain* chain = nullptr;
  for (const ContentStylePair& pair : pairs) {
    // Only the last stored chain is compared. Pairs on chains A, A, B, A therefore store three
    // copies: the second A shares the first, the last one is stored anew.
    if (!chain || !same_chain(*chain, pair.styles)) chain = &stable_chain(ctx, pair.styles);
    LW_TRY_VOID(resolve_pair(ctx, *pair.content, *chain));
  }
  return {};
}

}  // namespace

// ---- The entry points ----

std::vector<MathIrEntry> drain_entries(MathResolveContext& ctx, size_t from) {
  // Takes the entries from `from` on and leaves the earlier ones, which belong to enclosing calls.
  // With 5 entries and `from` at 3, entries 3 and 4 are returned and three stay. `from` must not
  // exceed the size, as the unsigned subtraction would wrap.
  std::vector<MathIrEntry> out;
  out.reserve(ctx.entries.size() - from);
  for (size_t i = from; i < ctx.entries.size(); ++i) out.push_back(std::move(ctx.entries[i]));
  ctx.entries.erase(ctx.entries.begin() + static_cast<std::ptrdiff_t>(from), ctx.entries.end());
  return out;
}

SourceResult<void> resolve_math_ir(MathResolveContext& ctx, const Value& content,
                                   const StyleChain& styles) {
  // Checked before the increment, so at most `kMaxMathDepth` levels are open at once. Nested
  // attachments count on the same counter.
  if (ctx.depth >= kMaxMathDepth) return support::err(depth_error(content.span()));
  ++ctx.depth;
  auto grown = utils::maybe_grow_stack([&] { return resolve_realized(ctx, content, styles); });
  // Lowered before either result is looked at, so that an error leaves the counter balanced too.
  --ctx.depth;
  if (!grown.ok()) return support::err(depth_error(content.span()));
  // Two results are nested here: the outer one tells whether the stack could be provided, the
  // inner one is the outcome of resolution and may itself be an error.
  return std::move(grown).value();
}

SourceResult<MathIrItem> resolve_to_item(MathResolveContext& ctx, const Value& content,
                                         const StyleChain& styles) {
  // The mark must be taken before resolving, as it alone separates the body's entries from those
  // of the enclosing row.
  const size_t from = ctx.entries.size();
  LW_TRY_VOID(resolve_math_ir(ctx, content, styles));
  // A lone item is returned as it is, without a pass through `process_math_run`. A lone align
  // point or line break is not an item and takes the longer way below.
  if (ctx.entries.size() == from + 1 && ctx.entries.back().is_item()) {
    // Built in the result, which is returned as it is.
    SourceResult<MathIrItem> item(std::move(ctx.entries.back()).take_item());
    ctx.entries.pop_back();
    return item;
  }
  std::vector<MathIrEntry> entries = drain_entries(ctx, from);
  ProcessedRun run = process_math_run(entries, false);
  if (run.linebreaks > 0) return build_math_lines(run.items, styles);
  MathItems items;
  items.reserve(run.items.size());
  // Without line breaks there is nothing to align, so the marks go. An align point next to one
  // item leaves just that item, returned without a group; if nothing is left, the result is an
  // empty group.
  for (MathIrEntry& e : run.items)
    if (!e.is_align_point()) items.push_back(std::move(e).take_item());
  if (items.size() == 1) return std::move(items.front());
  return make_component(styles, std::nullopt, kDetachedSpan, MathIrKind(std::move(items)));
}

SourceResult<MathIrItem> equation_to_math_ir(const EquationElem& equation, EngineContext& engine,
                                             Locator locator, MathArena& arena,
                                             const StyleChain& styles) {
  // The context lasts for this call only, but the returned item still refers to chains and
  // contents in `arena`, which the caller must keep alive with it.
  MathResolveContext ctx(engine, locator, arena);
  // Room for a formula's row: growing the buffer moves every item so far.
  ctx.entries.reserve(16);
  return resolve_to_item(ctx, equation.body.v, styles);
}

Locator resolve_box_locator(MathResolveContext& ctx, SpanBits span) {
  // The key is made from the span alone, so it does not change with the content or styles of the
  // element.
  utils::Hasher h;
  h.write_u64(span);
  return locator_next_key(ctx.locator, h.finish());
}

Tag clone_tag(const Tag& tag) {
  Tag out;
  out.kind = tag.kind;
  out.introspectable = tag.introspectable;
  out.tagged = tag.tagged;
  // Which fields are copied depends on the kind: a start tag carries the content, any other the
  // location and key. Fields that do not belong to the kind keep their defaults.
  if (tag.kind == Tag::Kind::Start) {
    out.content = tag.content;
  } else {
    out.location = tag.location;
    out.key = tag.key;
  }
  return out;
}

}  // namespace orvel::library::math
