// Encoding one math item: style bookkeeping, spacing, rows, tokens,
// pass-through of embedded content and the constructs MathML cannot show.
#include <charconv>
#include <utility>

#include "mathml/mathml.h"
#include "orvel-html/css.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/style_chain.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/math/ir/resolve.h"
#include "support/expect.h"

namespace orvel::html {

namespace lib = library;
using math::MathIrKind;
using math::MathIrItem;
using IrKind = MathIrKind::Kind;
using utils::pico_constant;

namespace {

// Display and text size share level 0; what tells them apart is the `compact` flag that
// `encode_component` sets.
uint32_t level_of(lib::MathSize size) {
  switch (size) {
    case lib::MathSize::ScriptScript: return 2;
    case lib::MathSize::Script: return 1;
    default: return 0;
  }
}

// Puts the context's output list back when the members are done.
struct OutputScope {
  explicit OutputScope(MathmlContext& ctx) : ctx(ctx), saved(std::exchange(ctx.output, {})) {}
  ~OutputScope() { ctx.output = std::move(saved); }
  // Hands over what was collected and leaves the list empty. In `return scope.take()` this runs
  // before the destructor puts the caller's list back; on an early return the partial list is
  // simply overwritten.
  EcoVec<Value> take() { return std::exchange(ctx.output, {}); }
  MathmlContext& ctx;
  EcoVec<Value> saved;
};

std::string em_text(double em) {
  std::string out;
  write_shortest(out, em);
  out += "em";
  return out;
}

// An em follows the font size, which `scriptlevel` changes, so a gap beside an item must carry the
// same level as that item to come out at the intended width.
Value mspace(std::string width, const std::optional<std::string>& scriptlevel) {
  Value elem = mathml_elem("mspace", Value());
  push_html_attr(elem, "width", std::move(width));
  if (scriptlevel) push_html_attr(elem, "scriptlevel", *scriptlevel);
  return elem;
}

Value text_body(std::string_view text, lib::SpanBits span) {
  Value body = lib::text_element_content(lib::Str(text));
  body.set_span(span);
  return body;
}

Value token(std::string_view tag, std::string_view text, lib::SpanBits span) {
  return mathml_elem(tag, text_body(text, span));
}

bool is_prime_like(std::string_view text) {
  return text == "\u2032" || text == "\u2033" || text == "\u2034" || text == "\u2057" ||
         text == "!";
}

// Writes a glyph as `mo` or `mi`, depending on the item's class. The flags are form, fence,
// separator and largeop, with form 0 for infix, 1 for prefix and 2 for postfix. The classes given
// flags here must stay the same as those in `is_embellished_operator`, since `encode_component`
// relies on that answer to decide who writes the spacing.
Value encode_glyph(MathmlContext& ctx, const math::MathComponent& item, RowPosition position) {
  const math::GlyphItem& glyph = item.kind.glyph();
  const std::optional<StretchSettings> stretch = stretch_settings_of(glyph);
  using C = lib::MathClass;
  // Primes and the factorial sign have no operator class of their own here, yet they belong to
  // what precedes them, so they become postfix operators instead of identifiers.
  if ((!item.cls || *item.cls == C::Normal) && is_prime_like(glyph.text))
    return mathml_operator(glyph.text, item.span, ctx, item, position, {2, false, false, false},
                           stretch);
  std::optional<OperatorFlags> op;
  if (item.cls) switch (*item.cls) {
      case C::Binary:
      case C::Relation: op = OperatorFlags{0, false, false, false}; break;
      case C::Closing: op = OperatorFlags{2, true, false, false}; break;
      case C::Diacritic: op = OperatorFlags{2, false, false, false}; break;
      case C::Fence: op = OperatorFlags{kNoForm, true, false, false}; break;
      // The item's class may differ from the glyph's own. A glyph that is only used as a large
      // operator gets the prefix form but not `largeop`, so it is not asked to grow.
      case C::Large: op = OperatorFlags{1, false, false, glyph.cls == C::Large}; break;
      case C::Opening: op = OperatorFlags{1, true, false, false}; break;
      case C::Punctuation: op = OperatorFlags{kNoForm, false, true, false}; break;
      case C::Unary:
      case C::Vary: op = OperatorFlags{1, false, false, false}; break;
      default: break;
    }
  if (op) return mathml_operator(glyph.text, item.span, ctx, item, position, *op, stretch);
  Value mi = token("mi", glyph.text, item.span);
  // The text is already in its final alphabet: a renderer must not
  // italicize a plain letter once more.
  if (mathml_has_italic_form(glyph.text)) push_static_attr(mi, "mathvariant", "normal");
  return mi;
}

// Drops a decoration but keeps what it decorates: the warning goes to the sink and the body is
// encoded as a row in the decoration's place.
SourceResult<Value> encode_ignored(MathmlContext& ctx, const MathIrItem& first, lib::SpanBits span,
                                   std::string_view name) {
  lib::Diagnostic warning;
  warning.severity = lib::Severity::Warning;
  warning.span = span;
  warning.message = lib::Str(std::string(name) + " was ignored during MathML export");
  lib::sink_warn_tracked(ctx.engine, std::move(warning));
  return encode_item_row(ctx, first);
}

SourceResult<Value> encode_html_element(MathmlContext& ctx, const math::HtmlElementItem& item) {
  support::expect(item.element && item.element->is(lib::ValueKind::Content) &&
                      item.element->as_content().elem == &lib::element_record<lib::HtmlElem>(),
                  "a MathML element item holds an HTML element");
  // The item's element is only borrowed, so the encoded children go into a copy. A missing body
  // leaves the copy without one.
  Value elem = lib::clone_html_elem(*item.element);
  std::optional<lib::OptionalContent> body;
  if (item.body) {
    LW_TRY(EcoVec<Value> children, encode_item_children(ctx, *item.body));
    body = lib::OptionalContent(lib::ContentValue{lib::content_sequence(std::move(children))});
  }
  auto& html = static_cast<lib::HtmlElem&>(*lib::make_content_unique(elem));
  // The cached hash would still describe the element with its former body, so it is cleared
  // together with the change.
  static_cast<lib::ContentHeader&>(html).hash.clear();
  html.body = std::move(body);
  return elem;
}

// Builds the bare content of one item, without its outer spacing or style attributes, which
// `encode_component` adds afterwards. `comp` must be the component of `item`; both are passed
// because a run is expanded through the item.
SourceResult<Value> build_content(MathmlContext& ctx, const MathIrItem& item,
                                  const math::MathComponent& comp, RowPosition position) {
  const MathIrKind& kind = comp.kind;
  switch (kind.kind()) {
    case IrKind::Run: {
      LW_TRY(EcoVec<Value> children, encode_item_children(ctx, item));
      return make_mathml_row(std::move(children));
    }
    case IrKind::Lines: return encode_lines(ctx, kind.lines());
    case IrKind::Radical: return encode_radical(ctx, kind.radical());
    case IrKind::Fenced: return encode_fenced(ctx, kind.fenced());
    case IrKind::Fraction: return encode_fraction(ctx, kind.fraction());
    case IrKind::SkewedFraction: {
      // The text says the numerator alone takes the fraction's place; the
      // denominator and the slash would then vanish from the page, so all
      // three are written as members of one row.
      const math::SkewedFractionItem& skewed = kind.skewed_fraction();
      lib::Diagnostic warning;
      warning.severity = lib::Severity::Warning;
      warning.span = comp.span;
      warning.message = lib::Str("skewed fraction was ignored during MathML export");
      lib::sink_warn_tracked(ctx.engine, std::move(warning));
      // The three parts are collected in a list of their own, so they do not land among the
      // siblings already written to the context's output.
      OutputScope scope(ctx);
      LW_TRY_VOID(encode_equation_mathml(ctx, skewed.num, kRowFirst));
      LW_TRY_VOID(encode_equation_mathml(ctx, skewed.slash, kRowMiddle));
      LW_TRY_VOID(encode_equation_mathml(ctx, skewed.denom, kRowLast));
      return make_mathml_row(scope.take());
    }
    case IrKind::Table: return encode_table(ctx, kind.table());
    case IrKind::Scripts: return encode_scripts(ctx, kind.scripts());
    case IrKind::Accent: return encode_accent(ctx, kind.accent());
    case IrKind::Cancel: return encode_ignored(ctx, kind.cancel().body, comp.span, "cancel");
    case IrKind::Line:
      return encode_ignored(ctx, kind.line().body, comp.span,
                            kind.line().under ? "underline" : "overline");
    case IrKind::Primes: {
      std::string text;
      // The marks share one operator: a count of 3 gives a single `mo` with three prime
      // characters.
      for (uint64_t i = 0; i < kind.primes().count; ++i) text += "\u2032";
      return mathml_operator(text, comp.span, ctx, comp, position, {2, false, false, false},
                             std::nullopt);
    }
    case IrKind::Text:
      // The same test on the class appears in `is_embellished_operator` and `is_space_like`. Text
      // of class Large is an operator, and other text is an `mtext`, which MathML treats as
      // space-like; the three places have to agree.
      if (comp.cls == lib::MathClass::Large)
        return mathml_operator(kind.text().text.view(), comp.span, ctx, comp, position,
                               {1, false, false, false}, std::nullopt);
      return token("mtext", kind.text().text.view(), comp.span);
    case IrKind::Number: return token("mn", kind.number().text.view(), comp.span);
    case IrKind::Glyph: return encode_glyph(ctx, comp, position);
    case IrKind::BoxContent:
    // Embedded content is passed on as it is. It may be shared with other holders, which is why
    // `encode_component` changes it through `innermost_html_elem`.
    case IrKind::External: return *kind.content().content;
    case IrKind::HtmlElement: return encode_html_element(ctx, kind.html_element());
  }
  support::expect(false, "a known math item kind");
  return Value();
}

// Encodes a component in four steps: compare its style with the inferred one, settle its spacing,
// build its content under its own style, then attach the differences to the resulting element. Up
// to three contents reach the output: a gap, the content and another gap.
SourceResult<void> encode_component(MathmlContext& ctx, const MathIrItem& item,
                                    RowPosition position) {
  const math::MathComponent& comp = item.component();
  // What a renderer infers here against what the engine chose.
  const MathStyleState target{level_of(comp.size), comp.size != lib::MathSize::Display,
                              comp.cramped};
  std::optional<std::string> scriptlevel;
  // The tracked level can rise above 2 while an item's level stops there, so the comparison is
  // capped: at tracked level 3 a level 2 item needs no attribute. An item of level 0 inside level
  // 1 gets `scriptlevel` "0", an absolute value because it has no sign.
  if (target.script_level != std::min<uint32_t>(ctx.style.script_level, 2))
    scriptlevel = std::to_string(target.script_level);
  std::optional<std::string_view> displaystyle;
  if (target.compact != ctx.style.compact) displaystyle = target.compact ? "false" : "true";
  lib::Properties css;
  // MathML has no attribute for cramping, so this difference is written as the CSS property
  // `math-shift`.
  if (target.cramped != ctx.style.cramped)
    css_set_static(css, "math-shift", target.cramped ? "compact" : "normal");

  const bool embellished = is_embellished_operator(item);
  const IrKind kind = comp.kind.kind();
  // Glyph and text operators receive their own component in `mathml_operator` and need no
  // handover. For a wrapper, such as a fraction with an operator as numerator, the spacing belongs
  // on the inner `mo`. A value already pending is kept, so an outer wrapper takes precedence over
  // the ones inside it.
  if (embellished && kind != IrKind::Text && kind != IrKind::Glyph && !ctx.pending &&
      !comp.suppress_lspace)
    ctx.pending = PendingOperator{comp.lspace, comp.rspace, embellished_has_limits(item), position};
  // Other items have no spacing attributes, so their gaps become `mspace` siblings.
  // `suppress_lspace` affects the left gap and not the right one.
  if (!embellished && !comp.suppress_lspace && comp.lspace && *comp.lspace != 0)
    ctx.output.push_back(mspace(em_text(*comp.lspace), scriptlevel));

  Value content;
  size_t applied;
  {
    // Restores the style and link count at the end of this block, also when building fails.
    // Siblings encoded later must again be compared with the style of the enclosing element, not
    // with this item's.
    struct Restore {
      MathmlContext& ctx;
      MathStyleState style;
      size_t links;
      ~Restore() {
        ctx.style = style;
        ctx.applied_links = links;
      }
    } restore{ctx, ctx.style, ctx.applied_links};
    ctx.style = target;
    // While the content is built, this item's whole style chain counts as applied, so nested items
    // wrap themselves only in the links they add.
    ctx.applied_links = lib::style_chain_depth(comp.styles);
    LW_TRY(Value built, build_content(ctx, item, comp, position));
    content = std::move(built);
    // The enclosing link count is still needed below, to find which styles this item has to apply
    // itself.
    applied = restore.links;
  }

  // Content that is not an HTML element below its style wrappers skips this step and is written
  // without attributes or styles from here.
  if (lib::HtmlElem* html = innermost_html_elem(content)) {
    static_cast<lib::ContentHeader&>(*html).hash.clear();
    if (scriptlevel || displaystyle) {
      if (!html->attrs) html->attrs = lib::HtmlAttrs{};
      if (scriptlevel) html->attrs->push(pico_constant("scriptlevel"), lib::Str(*scriptlevel));
      if (displaystyle) html->attrs->push(pico_constant("displaystyle"), lib::Str(*displaystyle));
    }
    // Attributes are added to those already present, but the CSS is set as a whole: properties a
    // builder left on the element do not survive this step.
    if (css.list.empty()) html->css.reset();
    else html->css = std::move(css);
    // With 3 links applied outside and a chain of 5, only the styles of the remaining 2 are
    // wrapped around the element. The wrapping comes last because `html` points into `content`,
    // which is moved here.
    lib::Styles suffix = lib::style_chain_suffix(comp.styles, applied);
    if (!suffix.empty()) content = lib::style_content(std::move(content), std::move(suffix));
  }
  ctx.output.push_back(std::move(content));
  if (!embellished && comp.rspace && *comp.rspace != 0)
    ctx.output.push_back(mspace(em_text(*comp.rspace), scriptlevel));
  return {};
}

}  // namespace

void write_shortest(std::string& out, double x) {
  // Large enough for any finite double in fixed form: the largest has 309 digits, and the smallest
  // needs 324 decimals besides the sign, the zero and the point.
  char buf[340];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  out.append(buf, r.ptr);
}

// A None body leaves the element without a body, which is how `mspace` is made.
Value mathml_elem(std::string_view tag, Value body) {
  std::optional<lib::OptionalContent> content;
  if (!body.is(lib::ValueKind::None)) content = lib::OptionalContent(lib::ContentValue{std::move(body)});
  return lib::pack_html_elem(pico_constant(tag), std::nullopt, std::move(content), std::nullopt,
                             std::nullopt);
}

Value mathml_elem(std::string_view tag, EcoVec<Value> children) {
  return mathml_elem(tag, lib::content_sequence(std::move(children)));
}

// `elem` must be an HTML element itself, since the cast is unchecked; for content that may be
// wrapped in styles, go through `innermost_html_elem`. Making it unique first keeps the attribute
// off other holders of the same content.
void push_html_attr(Value& elem, std::string_view name, std::string value) {
  auto& html = static_cast<lib::HtmlElem&>(*lib::make_content_unique(elem));
  static_cast<lib::ContentHeader&>(html).hash.clear();
  if (!html.attrs) html.attrs = lib::HtmlAttrs{};
  html.attrs->push(pico_constant(name), lib::Str(std::move(value)));
}

void push_static_attr(Value& elem, std::string_view name, std::string_view value) {
  push_html_attr(elem, name, std::string(value));
}

lib::HtmlElem* innermost_html_elem(Value& content) {
  Value* at = &content;
  while (lib::is_styled(*at)) {
    auto& styled = static_cast<lib::StyledElem&>(*lib::make_content_unique(*at));
    // A wrapper's hash covers its child, so each wrapper on the way down loses its cached hash
    // before the caller changes the element inside.
    styled.hash.clear();
    at = &styled.child.v;
  }
  if (!at->is(lib::ValueKind::Content) || at->as_content().elem != &lib::element_record<lib::HtmlElem>())
    return nullptr;
  return static_cast<lib::HtmlElem*>(lib::make_content_unique(*at));
}

// Gives the caller exactly one content, which matters where MathML counts children, as in a
// fraction. An empty list becomes an empty `mrow`, so the place stays filled.
Value make_mathml_row(EcoVec<Value> contents) {
  if (contents.size() == 1) return std::move(contents[0]);
  return mathml_elem("mrow", std::move(contents));
}

// Opens only the outermost run; a run inside it goes through `encode_component` and becomes a row
// of its own. The opened run's own spacing and style are not written here.
SourceResult<EcoVec<Value>> encode_item_children_at(MathmlContext& ctx, const MathIrItem& item,
                                                    RowPosition alone) {
  OutputScope scope(ctx);
  const math::MathComponent* comp = item.as_component();
  if (comp && comp->kind.kind() == IrKind::Run) {
    const math::MathItems& run = comp->kind.run();
    const size_t n = run.size();
    for (size_t i = 0; i < n; ++i) {
      // Three members get first, middle and last, two get first and last. Tags and spaces count as
      // members too.
      const RowPosition pos = n == 1 ? alone : i == 0 ? kRowFirst : i + 1 == n ? kRowLast : kRowMiddle;
      LW_TRY_VOID(encode_equation_mathml(ctx, run[i], pos));
    }
  } else {
    LW_TRY_VOID(encode_equation_mathml(ctx, item, alone));
  }
  return scope.take();
}

SourceResult<Value> encode_item_row_at(MathmlContext& ctx, const MathIrItem& item,
                                       RowPosition alone) {
  LW_TRY(EcoVec<Value> children, encode_item_children_at(ctx, item, alone));
  return make_mathml_row(std::move(children));
}

SourceResult<void> encode_equation_mathml(MathmlContext& ctx, const MathIrItem& item,
                                          RowPosition position) {
  switch (item.variant()) {
    case MathIrItem::Variant::Spacing: {
      const math::SpacingItem& s = item.spacing();
      std::string width;
      CssSum sum(width);
      // The relative and the absolute part are summed into one CSS length, so a single `mspace`
      // covers both.
      css_sum_add_em(sum, s.em);
      css_sum_add_pt(sum, s.abs);
      css_sum_finish(sum);
      ctx.output.push_back(mspace(std::move(width), std::nullopt));
      return {};
    }
    case MathIrItem::Variant::Space:
      ctx.output.push_back(mspace("0.2222em", std::nullopt));
      return {};
    case MathIrItem::Variant::Tag:
      ctx.output.push_back(lib::tag_content(math::clone_tag(item.tag())));
      return {};
    case MathIrItem::Variant::Component: return encode_component(ctx, item, position);
  }
  return {};
}

// Follows MathML's notion of an embellished operator: an operator, or a construct whose core is
// one. Fractions are judged by the numerator, scripts and accents by the base. Kinds not listed,
// such as radicals and tables, do not qualify.
bool is_embellished_operator(const MathIrItem& item) {
  const math::MathComponent* comp = item.as_component();
  if (!comp) return false;
  using C = lib::MathClass;
  switch (comp->kind.kind()) {
    case IrKind::Glyph:
      if (!comp->cls) return false;
      switch (*comp->cls) {
        case C::Binary: case C::Closing: case C::Diacritic: case C::Fence: case C::Large:
        case C::Opening: case C::Punctuation: case C::Relation: case C::Unary: case C::Vary:
          return true;
        default: return false;
      }
    case IrKind::Text: return comp->cls == C::Large;
    case IrKind::Fraction: return is_embellished_operator(comp->kind.fraction().num);
    case IrKind::Scripts: return is_embellished_operator(comp->kind.scripts().base);
    case IrKind::Accent: return is_embellished_operator(comp->kind.accent().base);
    case IrKind::Run: {
      // A run qualifies with exactly one member that counts, itself embellished. A space followed
      // by a plus sign passes; a plus sign followed by a letter has two candidates and fails; a
      // run without candidates fails as well.
      const MathIrItem* core = nullptr;
      for (const MathIrItem& child : comp->kind.run()) {
        if (child.is_tag() || is_space_like(child)) continue;
        if (const math::MathComponent* c = child.as_component(); c && c->ignorant) continue;
        if (core) return false;
        core = &child;
      }
      return core && is_embellished_operator(*core);
    }
    default: return false;
  }
}

// Walks the same constructs as `is_embellished_operator`, but looks at every member of a run
// instead of searching for the core. A bare glyph or text answers false.
bool embellished_has_limits(const MathIrItem& item) {
  const math::MathComponent* comp = item.as_component();
  if (!comp) return false;
  switch (comp->kind.kind()) {
    case IrKind::Run:
      for (const MathIrItem& child : comp->kind.run())
        if (embellished_has_limits(child)) return true;
      return false;
    case IrKind::Fraction: return embellished_has_limits(comp->kind.fraction().num);
    case IrKind::Accent: return embellished_has_limits(comp->kind.accent().base);
    case IrKind::Scripts: {
      const math::ScriptsItem& s = comp->kind.scripts();
      return s.t || s.b || embellished_has_limits(s.base);
    }
    default: return false;
  }
}

// Tells which members `is_embellished_operator` may pass over. A tag on its own is not space-like,
// so callers test for tags separately.
bool is_space_like(const MathIrItem& item) {
  if (item.is_spacing() || item.is_space()) return true;
  const math::MathComponent* comp = item.as_component();
  if (!comp) return false;
  switch (comp->kind.kind()) {
    case IrKind::Text: return comp->cls != lib::MathClass::Large;
    case IrKind::Run:
      for (const MathIrItem& child : comp->kind.run()) {
        if (child.is_tag()) continue;
        if (const math::MathComponent* c = child.as_component(); c && c->ignorant) continue;
        if (!is_space_like(child)) return false;
      }
      // An empty run, or one holding nothing but tags and ignorant items, counts as space-like.
      return true;
    default: return false;
  }
}

}  // namespace orvel::html
