/*
 * Builds what an outline shows for one element: the prefix, the body, the page number and the line
 * that joins them. outline_entry_inner puts body, fill and page together, and
 * outline_entry_indented sets a prefix in front and wraps the whole in an inset block. In the
 * automatic indent mode the prefix widths are shared between entries by way of PrefixInfo
 * elements, which one entry emits and others query. The enclosing outline reaches an entry through
 * a hidden style property. The structs near the end expose these functions as methods; where
 * styles are needed, they come from the calling context.
 */
#include "orvel-library/model/outline_entry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/introspection/location_value.h"
#include "orvel-library/introspection/query_record.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/box.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/layout/locator.h"
#include "orvel-library/layout/repeat.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/model/counter_display.h"
#include "orvel-library/model/numbering_pattern.h"
#include "orvel-library/model/outline.h"
#include "orvel-library/pdf/marker_tag.h"
#include "orvel-library/text/space.h"
#include "orvel-library/text/text_dir.h"
#include "orvel-utils/finite.h"

namespace orvel::library {

template const ElementRecord& element_record<OutlineEntry>();

namespace {

// The outline an entry is shown in, as the hidden property holds it.
struct OutlineContext {
  Value outline;  // an outline element
};

}  // namespace

template <>
struct FieldType<OutlineContext> {
  static void hash(DynHasher& h, const OutlineContext& c) {
    hash_content_dyn(h, c.outline.as_content());
  }
  static std::string debug(const OutlineContext&) { return "OutlineContext"; }
};

namespace {

// Unchecked cast: the value must hold an outline entry. The methods ensure this through
// Cast<EntrySelf>.
const OutlineEntry& entry_of(const Value& v) {
  return static_cast<const OutlineEntry&>(*v.as_content().header);
}

using utils::finite_or_zero;

DiagList cannot_outline(const ContentRef& elem, SpanBits span) {
  return error_at(span, Str("cannot outline " + std::string(elem.elem->name)));
}

SourceResult<const OutlinableOps*> outlinable(const ContentRef& elem, SpanBits span) {
  const OutlinableOps* ops = elem.elem->capability<OutlinableOps>();
  if (!ops) return support::err(cannot_outline(elem, span));
  return ops;
}

// Without a location the reason decides the message: an element that cannot be outlined gets the
// plain error, and one that could gets a hint about the show rule.
SourceResult<Location> element_location(const ContentRef& elem, SpanBits span) {
  if (elem.header->location) return *elem.header->location;
  if (!elem.elem->capability<OutlinableOps>()) return support::err(cannot_outline(elem, span));
  return support::err(hinted_error_at(
      span, hinted(Str(std::string(elem.elem->name) + " must have a location"),
                   Str("try using a show rule to customize the outline.entry instead"))));
}

Value h_of(Spacing amount) {
  HElem h;
  h.amount = amount;
  return make_content(std::move(h));
}

Value h_abs(double amount) { return h_of(Spacing::of_rel(Rel{Length{amount, 0}, {}})); }

// Scales the absolute, em and ratio parts alike, so the product stays right whatever the font size
// and the base turn out to be.
Rel rel_times(Rel r, double k) {
  return Rel{Length{r.len.abs * k, r.len.em * k}, Ratio{r.ratio.v * k}};
}

Rel rel_plus_abs(Rel r, double abs) { return Rel{Length{r.len.abs + abs, r.len.em}, r.ratio}; }

// The inset goes on the side where the text starts, which is the right one in right-to-left text.
SidesRel start_inset(const StyleChain& styles, Rel v) {
  SidesRel sides;
  if (text_dir_in(styles) == Dir::Rtl)
    sides.right = OptRel{v};
  else
    sides.left = OptRel{v};
  return sides;
}

// The width of the prefix laid out alone, in a space that does not limit it.
SourceResult<double> measure_prefix(const Value& prefix, Location base, EngineContext& engine,
                                    const StyleChain& styles, SpanBits span) {
  support::expect(engine.routines && engine.routines->layout_frame,
                  "the engine has a single-frame layout routine");
  // A locator of its own keeps the prefix's locations apart from the ones
  // it gets when the entry is laid out.
  const LocatorLink link = LocatorLink::measure(span, base.hash);
  const Locator locator{Hash128{}, &link};
  constexpr double kInf = std::numeric_limits<double>::infinity();
  LW_TRY(Frame frame, engine.routines->layout_frame(engine, ContentValue{prefix}, locator, styles,
                                                    LayoutRegion{{kInf, kInf}, {false, false}}));
  return frame.size.x;
}

// The indent and the inner offset of an entry.
struct EntryIndent {
  Rel indent;
  // From the block's indent to where the body starts; 0 without a prefix.
  double inner_offset = 0;
  bool aligned = false;  // the automatic mode, which records its prefix
};

// Works out where an entry starts, in three modes. A relative length is multiplied by the level, a
// function is called with it, and auto adds up the prefix widths recorded for the levels above.
// The first two place the body right after the entry's own prefix, while auto widens the offset so
// that bodies of one level line up.
SourceResult<EntryIndent> entry_indent(const Smart<OutlineIndent>& setting, uint64_t level,
                                       Location outline, double inset, bool has_prefix,
                                       EngineContext& engine, const StyleChain& styles,
                                       SpanBits span) {
  EntryIndent out;
  out.inner_offset = inset;
  if (setting.custom && setting.custom->kind == OutlineIndent::Kind::Rel) {
    // Levels start at 1 and the first gets no indent: 2em at level 3 gives 4em. Level 0 would wrap
    // around here, the type being unsigned.
    out.indent = rel_times(setting.custom->rel, static_cast<double>(level - 1));
    return out;
  }
  if (setting.custom) {
    CallContext context{std::nullopt, styles};
    // The function sees the level counted from 0, in line with the factor used above.
    LW_TRY(Value result, call_func_with_value(setting.custom->func, engine, context,
                                              Value::integer(static_cast<int64_t>(level - 1))));
    if (!Cast<Rel>::accepts(result))
      return support::err(hinted_error_at(span, cast_mismatch_error(Cast<Rel>::describe(), result)));
    auto rel = Cast<Rel>::cast(std::move(result));
    support::expect(rel.ok(), "an accepted relative length casts");
    out.indent = *rel;
    return out;
  }
  std::vector<FieldFilter> filters;
  // Keeps to the entries of this outline: field 0 is compared with the location that
  // outline_entry_indented stores as the key.
  filters.push_back(FieldFilter{0, location_value(outline)});
  const Selector selector = Selector::elem(&element_record<PrefixInfo>(), std::move(filters));
  ContentMatches infos = query_recorded(engine, selector, span);
  // The question is recorded above; asking for the answer's hash again is
  // only the memo's key.
  Hash128 answer = engine_introspector(engine).get().query_hash(selector);
  PrefixMaxima maxima = prefix_level_maxima_cached(answer, infos);
  double step = finite_or_zero(resolve_length(Length{0, 1.2}, styles));
  // With nothing recorded maxima is empty, and level 3 is then indented by two steps, 2.4em.
  out.indent = Rel{Length{auto_indent_of_level(maxima, level, step), 0}, {}};
  // The entry's own inset can exceed the recorded maximum, and taking the larger keeps a wide
  // prefix from running into the body.
  if (has_prefix) out.inner_offset = std::max(inset, level_maximum_or(maxima, level, step));
  out.aligned = true;
  return out;
}

}  // namespace

// ---- The element ----

const ContentValue& OutlineEntry::default_fill() {
  // Made once and shared: dots repeated with a gap of 0.15em.
  static const ContentValue fill = [] {
    RepeatElem repeat;
    repeat.body = ContentValue{text_element_content(Str("."))};
    repeat.gap = Length{0, 0.15};
    return ContentValue{make_content(std::move(repeat))};
  }();
  return fill;
}

Property outline_context_property(const Value& outline) {
  Property p;
  p.element = &element_record<OutlineEntry>();
  p.field = OutlineEntry::kOutlineContextField;
  p.value = Rc<PropertyValue>(make_rc<TypedProperty<OutlineContext>>(OutlineContext{outline}));
  return p;
}

std::optional<Value> outline_context_in(const StyleChain& styles) {
  std::optional<Value> found;
  styles.for_each_match(&element_record<OutlineEntry>(), OutlineEntry::kOutlineContextField,
                        [&](const PropertyValue& pv) {
                          if (pv.type_id() != TypedProperty<OutlineContext>::id())
                            style_value_type_mismatch(element_record<OutlineEntry>(),
                                                      OutlineEntry::kOutlineContextField, pv);
                          found = static_cast<const OutlineContext*>(pv.as_opaque())->outline;
                          // Stops the walk at the first match, unlike depth_sum_in, which adds the
                          // matches up.
                          return false;
                        });
  return found;
}

SourceResult<Value> outline_entry_body(const Value& entry, SpanBits span) {
  const ContentRef elem = entry_of(entry).element.v.as_content();
  LW_TRY(const OutlinableOps* ops, outlinable(elem, span));
  return ops->body(elem);
}

SourceResult<Location> outline_entry_location(const Value& entry, SpanBits span) {
  return element_location(entry_of(entry).element.v.as_content(), span);
}

SourceResult<Value> outline_entry_page(const Value& entry, EngineContext& engine,
                                       const StyleChain& styles, SpanBits span) {
  const ContentRef elem = entry_of(entry).element.v.as_content();
  LW_TRY(Location location, element_location(elem, span));
  const Numbering* numbering = push_introspection_record(engine, location, span);
  // Without a numbering from the lookup above the page shows plain Arabic digits.
  return counter_display_at(Counter(CounterKey::page()), engine, location, styles,
                            numbering ? *numbering : shared_numbering_arabic(), span);
}

SourceResult<std::optional<Value>> outline_entry_prefix(const Value& entry, EngineContext& engine,
                                                        const StyleChain& styles, SpanBits span) {
  const ContentRef elem = entry_of(entry).element.v.as_content();
  LW_TRY(const OutlinableOps* ops, outlinable(elem, span));
  std::optional<Numbering> numbering = ops->referenceable.numbering(elem);
  // Leaves before a location is asked for, so an unnumbered element without one has no prefix
  // rather than an error.
  if (!numbering) return std::optional<Value>();
  LW_TRY(Location location, element_location(elem, span));
  LW_TRY(Value numbers, counter_display_at(ops->referenceable.counter(elem), engine, location,
                                           styles, *numbering, span));
  return std::optional<Value>(ops->prefix(elem, std::move(numbers)));
}

// In left-to-right text with a fill the result is body, space, fill, space, word joiner, page
// number. Body and page are made first, so a failure in either returns before the parts are put
// together.
SourceResult<Value> outline_entry_inner(const Value& entry, EngineContext& engine,
                                        const StyleChain& styles, SpanBits span) {
  LW_TRY(Value body, outline_entry_body(entry, span));
  LW_TRY(Value page, outline_entry_page(entry, engine, styles, span));
  EcoVec<Value> parts;
  if (text_dir_in(styles) == Dir::Rtl) {
    // U+202B opens a right-to-left embedding and U+202C closes it, so the body keeps its own
    // direction apart from the fill and the page number.
    parts.push_back(text_element_content(Str("\u202b")));
    parts.push_back(std::move(body));
    parts.push_back(text_element_content(Str("\u202c")));
  } else {
    parts.push_back(std::move(body));
  }
  OptionalContent fill = *field_get_or_style<&OutlineEntry::fill>(entry_of(entry), styles);
  if (fill) {
    BoxElem box;
    // One fraction takes up the space left on the line and pushes the page number to its end.
    box.width = Sizing::of_fr(Fr{1});
    box.body = OptionalContent(*fill);
    parts.push_back(shared_space_content());
    parts.push_back(make_content(std::move(box)));
    parts.push_back(shared_space_content());
  } else {
    parts.push_back(h_of(Spacing::of_fr(Fr{1})));
  }
  // The word joiner keeps the page number on the fill's line.
  parts.push_back(text_element_content(Str("\u2060")));
  parts.push_back(std::move(page));
  return content_sequence(std::move(parts));
}

// The block is inset to where the body starts, and negative space pulls the prefix back out. With
// prefix width 10, gap 5, a level maximum of 20 and an indent of 24, the inset is 44; the prefix
// starts at 44 - 20 = 24 and ends at 34, and 20 - 10 = 10 more leads to the body at 44. Wrapped
// lines start at 44 as well, clear of the prefix.
SourceResult<Value> outline_entry_indented(const Value& entry, std::optional<Value> prefix,
                                           Value inner, Length gap, EngineContext& engine,
                                           const StyleChain& styles, SpanBits span) {
  std::optional<Value> outline = outline_context_in(styles);
  // The outline's location and indent setting come from the property set by
  // OutlineElem::show_styles, so a call outside an outline fails here.
  if (!outline)
    return support::err(error_at(span, Str("must be called within the context of an outline")));
  const auto& o = static_cast<const OutlineElem&>(*outline->as_content().header);
  support::expect(o.location.has_value(), "a shown outline has a location");
  const Location outline_location = *o.location;
  const OutlineEntry& e = entry_of(entry);
  const uint64_t level = static_cast<uint64_t>(e.level.v);

  double prefix_width = 0, inset = 0;
  if (prefix) {
    // An entry without a location of its own is measured under the outline's.
    Location base = e.location.value_or(outline_location);
    LW_TRY(prefix_width, measure_prefix(*prefix, base, engine, styles, span));
    inset = prefix_width + finite_or_zero(resolve_length(gap, styles));
  }
  Smart<OutlineIndent> setting = *field_get_or_style<&OutlineElem::indent>(o, styles);
  LW_TRY(EntryIndent indent, entry_indent(setting, level, outline_location, inset,
                                          prefix.has_value(), engine, styles, span));

  Value body = std::move(inner);
  if (prefix) {
    EcoVec<Value> parts;
    // The relative and function modes do not read these reports, so they emit none. An entry
    // without a prefix does not report either and leaves its level to the others or to the default
    // step.
    if (indent.aligned) {
      PrefixInfo info;
      info.key = outline_location;
      info.level = level;
      // This is the entry's own inset and not the level maximum: recorded maxima would feed the
      // next query and could not shrink again.
      info.inset = inset;
      parts.push_back(make_content(std::move(info)));
    }
    parts.push_back(h_abs(-indent.inner_offset));
    parts.push_back(pdf_marker_tag(PdfMarkerTagKind::of(PdfMarkerTagKind::Variant::Label),
                                   std::move(*prefix)));
    parts.push_back(h_abs(indent.inner_offset - prefix_width));
    parts.push_back(std::move(body));
    body = content_sequence(std::move(parts));
  }
  BlockElem block;
  block.body = BlockBody(BlockContents(ContentValue{std::move(body)}));
  // Em and ratio parts of the indent stay unresolved, as only the absolute part takes the offset.
  block.inset = start_inset(styles, rel_plus_abs(indent.indent, prefix ? indent.inner_offset : 0));
  return make_content(std::move(block));
}

// ---- The methods ----

namespace {

// The receiver of the entry methods: content that is an outline entry.
struct EntrySelf {
  Value v;
};

}  // namespace

template <>
struct Cast<EntrySelf> {
  // Lets through content of other elements as well; cast then turns these down with a message of
  // its own.
  static bool accepts(const Value& v) { return v.is(ValueKind::Content); }
  static HintedResult<EntrySelf> cast(Value v) {
    if (!v.is(ValueKind::Content)) return support::err(cast_mismatch_error(describe(), v));
    if (v.as_content().elem != &element_record<OutlineEntry>())
      return support::err(hinted(Str("expected outline entry")));
    return EntrySelf{std::move(v)};
  }
  static CastInfo describe() { return CastInfo::of(ValueKind::Content); }
};

namespace {

// Gives the styles of the calling context, or an error at the call's span when it provides none.
// The pointer belongs to that context and is for use during the call.
SourceResult<const StyleChain*> call_styles(Call& call) {
  auto styles = context_styles_tracked(TrackedCallContext(call.context));
  if (!styles) return support::err(hinted_error_at(call.span, std::move(styles).error()));
  return *styles;
}

Value optional_to_value(std::optional<Value> v) { return v ? std::move(*v) : Value::none(); }

struct Indented {
  static constexpr NativeInfo info{
      .name = "indented",
      .title = "Indented",
      .docs = "A helper function for producing an indented entry layout: Lays out a prefix and "
              "the rest of the entry in an indent-aware way.",
      .qualified_name = "OutlineEntry::indented",
      .contextual = true};
  static auto params() {
    return std::tuple{Self<EntrySelf>(),
                      Positional<OptionalContent>{"prefix", "The prefix is aligned with the inner content of entries that have level one less."},
                      Positional<ContentValue>{"inner", "The formatted inner content of the entry."},
                      NamedOr<Length>{"gap", "The gap between the prefix and the inner content.",
                                      [] { return Value::length(Length{0, 0.5}); }}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Content); }
  static SourceResult<Value> call(Call& call, EntrySelf self, OptionalContent prefix,
                                  ContentValue inner, Length gap) {
    LW_TRY(const StyleChain* styles, call_styles(call));
    std::optional<Value> p;
    // An empty prefix is passed on as missing, which leaves out the prefix parts and the report.
    if (prefix) p = prefix->v;
    return outline_entry_indented(self.v, std::move(p), std::move(inner.v), gap, call.engine,
                                  *styles, call.span);
  }
};

// Returns none for an element without numbering, which the indented method takes as a missing
// prefix, so the two can be chained.
struct PrefixMethod {
  static constexpr NativeInfo info{
      .name = "prefix",
      .title = "Prefix",
      .docs = "The content which is displayed in place of the referred element at its entry "
              "in the outline.",
      .qualified_name = "OutlineEntry::prefix",
      .contextual = true};
  static auto params() { return std::tuple{Self<EntrySelf>()}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Content) + CastInfo::of(ValueKind::None); }
  static SourceResult<Value> call(Call& call, EntrySelf self) {
    LW_TRY(const StyleChain* styles, call_styles(call));
    LW_TRY(std::optional<Value> prefix, outline_entry_prefix(self.v, call.engine, *styles, call.span));
    return optional_to_value(std::move(prefix));
  }
};

// Gives content that can serve as the inner argument of the indented method.
struct InnerMethod {
  static constexpr NativeInfo info{
      .name = "inner",
      .title = "Inner",
      .docs = "Creates the default inner content of the entry.",
      .qualified_name = "OutlineEntry::inner",
      .contextual = true};
  static auto params() { return std::tuple{Self<EntrySelf>()}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Content); }
  static SourceResult<Value> call(Call& call, EntrySelf self) {
    LW_TRY(const StyleChain* styles, call_styles(call));
    return outline_entry_inner(self.v, call.engine, *styles, call.span);
  }
};

struct BodyMethod {
  static constexpr NativeInfo info{
      .name = "body",
      .title = "Body",
      .docs = "The content which is displayed in place of the referred element at its entry "
              "in the outline.",
      .qualified_name = "OutlineEntry::body",
      .contextual = true};
  static auto params() { return std::tuple{Self<EntrySelf>()}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Content); }
  // Works from the element alone, so the context's styles are not asked for.
  static SourceResult<Value> call(Call& call, EntrySelf self) {
    return outline_entry_body(self.v, call.span);
  }
};

struct PageMethod {
  static constexpr NativeInfo info{
      .name = "page",
      .title = "Page",
      .docs = "The page number of this entry's element, formatted with the numbering set for "
              "the referenced page.",
      .qualified_name = "OutlineEntry::page",
      .contextual = true};
  static auto params() { return std::tuple{Self<EntrySelf>()}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Content); }
  static SourceResult<Value> call(Call& call, EntrySelf self) {
    LW_TRY(const StyleChain* styles, call_styles(call));
    return outline_entry_page(self.v, call.engine, *styles, call.span);
  }
};

}  // namespace

const Scope* OutlineEntry::scope() {
  // Filled on first use, then shared and not freed; the strings here are the names the methods are
  // looked up by.
  static const Scope* scope = [] {
    auto* s = new Scope;
    define_native(*s, "indented", native_record<Indented>());
    define_native(*s, "prefix", native_record<PrefixMethod>());
    define_native(*s, "inner", native_record<InnerMethod>());
    define_native(*s, "body", native_record<BodyMethod>());
    define_native(*s, "page", native_record<PageMethod>());
    return s;
  }();
  return scope;
}

}  // namespace orvel::library
