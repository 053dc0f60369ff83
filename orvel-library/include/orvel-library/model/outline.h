// The outline (a table of contents, or a list of figures, tables or
// equations) and its entries.
//
// An outline finds the elements it lists with a recorded query of its
// target, so an outline placed before its headings is complete from the
// second pass on. While shown it keeps its own title heading unnumbered and
// out of every outline, sets its entries ragged, spaces them like the lines
// of a paragraph, and leaves itself in a hidden property of `outline.entry`
// so that every entry shown inside it finds its outline.
//
// An entry shows a prefix (the element's number, with the supplement where
// the element kind adds one) hanging in an inset, then its inner content:
// body, fill and page number. With the automatic indent the entries align
// through `prefix-info` elements, one per entry with a prefix, that record
// the width of the prefix; the next pass queries them back by outline and
// takes the widest per level. Those maxima are memoized on the query's
// answer, so all entries of one outline share them within a pass.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orvel-library/foundations/element.h"
#include "orvel-library/introspection/introspector.h"
#include "orvel-library/introspection/location_value.h"
#include "orvel-library/introspection/selector.h"
#include "orvel-library/layout/arg_casts.h"
#include "orvel-library/text/lang.h"

namespace orvel::library {

// A locatable selector as a field value.
struct OutlineTarget {
  Selector selector;
};
template <>
struct Cast<OutlineTarget> {
  static bool accepts(const Value& v);
  static HintedResult<OutlineTarget> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<OutlineTarget> {
  static Value to_value(const OutlineTarget& t) { return selector_value(t.selector); }
  static void hash(DynHasher& h, const OutlineTarget& t) { hash_selector_dyn(h, t.selector); }
  static bool eq(const OutlineTarget& a, const OutlineTarget& b) {
    return selector_equal(a.selector, b.selector);
  }
  static std::string debug(const OutlineTarget& t) { return repr_selector(t.selector); }
};

// None or an integer above zero.
struct OptionalPositiveInt {
  std::optional<PositiveInt> v;
};
template <>
struct Cast<OptionalPositiveInt> {
  static bool accepts(const Value& v) { return v.is(ValueKind::None) || v.is(ValueKind::Int); }
  static HintedResult<OptionalPositiveInt> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::None); }
};
template <>
struct FieldType<OptionalPositiveInt> {
  static Value to_value(const OptionalPositiveInt& d) {
    return d.v ? Value::integer(d.v->v) : Value::none();
  }
  static void hash(DynHasher& h, const OptionalPositiveInt& d) {
    h.write_u8(d.v ? 1 : 0);
    if (d.v) h.write_u64(static_cast<uint64_t>(d.v->v));
  }
  static bool eq(const OptionalPositiveInt& a, const OptionalPositiveInt& b) {
    return a.v.has_value() == b.v.has_value() && (!a.v || a.v->v == b.v->v);
  }
  static std::string debug(const OptionalPositiveInt& d) {
    return d.v ? "Some(" + std::to_string(d.v->v) + ")" : "None";
  }
};

// How entries are indented: a relative length once per nesting level, or a
// function of the nesting level (0 for the first) giving one.
struct OutlineIndent {
  enum class Kind : uint8_t { Rel, Func };
  Kind kind = Kind::Rel;
  Rel rel;
  Value func;
};
template <>
struct Cast<Smart<OutlineIndent>> {
  static bool accepts(const Value& v);
  static HintedResult<Smart<OutlineIndent>> cast(Value v);
  static CastInfo describe() {
    return CastInfo::of(ValueKind::Relative) + CastInfo::of(ValueKind::Func) +
           CastInfo::of(ValueKind::Auto);
  }
};
template <>
struct FieldType<Smart<OutlineIndent>> {
  static Value to_value(const Smart<OutlineIndent>& i);
  static void hash(DynHasher& h, const Smart<OutlineIndent>& i);
  static bool eq(const Smart<OutlineIndent>& a, const Smart<OutlineIndent>& b);
  static std::string debug(const Smart<OutlineIndent>& i);
};

class OutlineElem : public ContentHeader {
 public:
  std::optional<Smart<OptionalContent>> title;
  std::optional<OutlineTarget> target;
  std::optional<OptionalPositiveInt> depth;
  std::optional<Smart<OutlineIndent>> indent;

  static constexpr ElementInfo info{"outline", "Outline",
                                    "A table of contents, figures, or other elements.",
                                    "OutlineElem", "model/outline"};
  static constexpr std::string_view kKeywords[] = {"Table of Contents", "toc"};
  static auto fields() {
    using E = OutlineElem;
    return FieldList{
        Settable<&E::title>{"title", "The title of the outline.",
                            [] { return Smart<OptionalContent>::auto_(); }},
        Settable<&E::target>{"target", "The type of element to include in the outline.",
                             &OutlineElem::default_target},
        Settable<&E::depth>{"depth", "The maximum level up to which elements are included in the outline.",
                            [] { return OptionalPositiveInt{}; }},
        Settable<&E::indent>{"indent", "How to indent the outline's entries.",
                             [] { return Smart<OutlineIndent>::auto_(); }},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
  // "Contents" in English.
  static std::string_view local_name(const Lang& lang, const OptRegion& region);
  // Holds `entry`.
  static const Scope* scope();
  static Styles show_styles(const ContentRef& elem, const StyleChain& styles);

  // The selector of all headings, built once.
  static OutlineTarget default_target();
};

extern template const ElementRecord& element_record<OutlineElem>();

// The chain's innermost target, else all headings.
Selector outline_target_in(const StyleChain& styles);
// The chain's innermost title, else auto.
Smart<OptionalContent> outline_title_in(const StyleChain& styles);

// The title an outline shows: a depth-1 heading, spanned by `span`, of its
// own title, or of the outline's local name for auto; nothing for none.
std::optional<Value> outline_resolve_title(const Value& outline, SpanBits span,
                                           const StyleChain& styles);

// The elements an outline's target matches, in document order, found by a
// recorded query at the outline's span, walked one at a time.
struct OutlineCollection {
  Value outline;
  uint64_t depth = 0;  // no limit: the largest value
  SpanBits span = kDetachedSpan;
  ContentMatches elements;
  size_t position = 0;
  size_t count = 0;
  bool owned = true;  // elements are moved out as they are taken
};
OutlineCollection outline_collect_entries(const Value& outline, EngineContext& engine,
                                          const StyleChain& styles);

// The entry made for one matched element, its level, and whether it is
// listed (outlined, and no deeper than the depth). Fails with "cannot
// outline <name>" at the outline's span for an element that cannot be
// outlined.
struct OutlineStep {
  Value entry;
  uint64_t level = 1;
  bool included = true;
};
SourceResult<OutlineStep> outlinable_entry_of(const OutlineCollection& collection,
                                              const Value& element);

// The next element's step; nothing when the elements are exhausted, or
// when an element failed, whose error then replaces what `error` held.
std::optional<OutlineStep> next_outline_entry(OutlineCollection& collection,
                                              std::optional<DiagList>& error);

// How wide one entry's prefix is, recorded where the entry is laid out so
// that the entries of one outline can align. Never built by authors.
class PrefixInfo : public ContentHeader {
 public:
  Location key;
  uint64_t level = 1;  // internal
  double inset = 0;    // internal, absolute units

  static constexpr ElementInfo info{"prefix-info", "Prefix Info",
                                    "Helper type for introspection-based prefix alignment.",
                                    "PrefixInfo", "model/outline"};
  static auto fields() {
    return FieldList{Required<&PrefixInfo::key>{"key", "The location of the outline this prefix is part of."}};
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::NotSelectable};
  // "cannot be constructed manually".
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
  static void hash(const ContentHeader& c, DynHasher& h);
  // "PrefixInfo { key: .., level: 2, inset: 12.5pt }".
  static std::string debug(const ContentHeader& c);
};

extern template const ElementRecord& element_record<PrefixInfo>();

template <>
struct FieldType<Location> {
  static Value to_value(Location l);
  static void hash(DynHasher& h, Location l) { h.write_hash(l.hash); }
  static bool eq(Location a, Location b) { return a == b; }
  static std::string debug(Location l);
};

// The widest recorded inset of each level that has one, by rising level.
using PrefixMaxima = std::vector<std::pair<uint64_t, double>>;
// From the `prefix-info` elements of one outline, memoized on `answer`, the
// hash of that list (`hash_content_matches`), which the introspector keeps
// beside its answer so a hit need not hash the list again.
PrefixMaxima prefix_level_maxima_cached(Hash128 answer, const ContentMatches& infos);

// Where the entry of `level` starts in the automatic indent: the sum, over
// the levels below it, of each level's recorded maximum, or of `step` for a
// level without one. Linear in the recorded levels, whatever the level.
double auto_indent_of_level(const PrefixMaxima& maxima, uint64_t level, double step);
// The recorded maximum of the level, else `step`.
double level_maximum_or(const PrefixMaxima& maxima, uint64_t level, double step);

}  // namespace orvel::library
