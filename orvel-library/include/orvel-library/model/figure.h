// Figures and their captions: a body (an image, a table, a listing) with an
// optional caption, numbered within its kind and optionally floating.
//
// A figure's kind, supplement, counter and caption are derived each time
// realization prepares it, in this order: the numbering in force; the kind
// (given, else the first image, table or raw element of the body, else the
// image kind); the supplement (given, else the kind's local name in the text
// language); the counter of the figures of that kind; the caption, whose
// separator is resolved and which receives copies of the figure's kind,
// supplement, numbering, counter and location. All figures of one kind share
// one counter, keyed by the figure selector restricted to that kind.
//
// The caption composes what it shows (`caption_realize_body`): the
// supplement, a no-break space, the number at the figure's location, the
// separator and the body; a caption that no figure derived shows its body.
#pragma once

#include <optional>
#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/layout/arg_casts.h"
#include "orvel-library/layout/place.h"
#include "orvel-library/model/numbering_pattern.h"
#include "orvel-library/text/supplement.h"
#include "orvel-library/text/translations.h"
#include "orvel-library/visualize/image/image_elem.h"  // OptionalStr

namespace orvel::library {

template <>
struct FieldType<Counter> {
  static Value to_value(const Counter& c) { return counter_value(c.key()); }
  static void hash(DynHasher& h, const Counter& c) { hash_counter_key(h, c.key()); }
  static bool eq(const Counter& a, const Counter& b) { return counter_key_equal(a.key(), b.key()); }
  static std::string debug(const Counter& c) { return "Counter(" + debug_counter_key(c.key()) + ")"; }
};

// The kind of a figure once decided: an element function or a name.
struct FigureKind {
  const ElementRecord* elem = nullptr;  // set for an element kind
  Str name;                             // otherwise
  static FigureKind of_elem(const ElementRecord* e) { return {e, {}}; }
  static FigureKind of_name(Str n) { return {nullptr, std::move(n)}; }
};
template <>
struct Cast<FigureKind> {
  static bool accepts(const Value& v);
  // A string names a kind; a function, type or symbol must become an
  // element's function, else "expected element".
  static HintedResult<FigureKind> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Func) + CastInfo::of(ValueKind::Str); }
};
template <>
struct FieldType<FigureKind> {
  static Value to_value(const FigureKind& k);
  static void hash(DynHasher& h, const FigureKind& k);
  static bool eq(const FigureKind& a, const FigureKind& b);
  static std::string debug(const FigureKind& k);
};
template <>
struct Cast<Smart<FigureKind>> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Auto) || Cast<FigureKind>::accepts(v); }
  static HintedResult<Smart<FigureKind>> cast(Value v);
  static CastInfo describe() { return Cast<FigureKind>::describe() + CastInfo::of(ValueKind::Auto); }
};
template <>
struct FieldType<Smart<FigureKind>> {
  static Value to_value(const Smart<FigureKind>& k) {
    return k.custom ? FieldType<FigureKind>::to_value(*k.custom) : Value::auto_();
  }
  static void hash(DynHasher& h, const Smart<FigureKind>& k);
  static bool eq(const Smart<FigureKind>& a, const Smart<FigureKind>& b);
  static std::string debug(const Smart<FigureKind>& k) {
    return k.custom ? "Custom(" + FieldType<FigureKind>::debug(*k.custom) + ")" : "Auto";
  }
};

// Where a figure goes: in the flow (none), floating to the nearer end
// (auto), or floating to a vertical position.
struct FigurePlacement {
  enum class Kind : uint8_t { None, Auto, Vertical };
  Kind kind = Kind::None;
  VerticalAlignment align = VerticalAlignment::Top;
};
template <>
struct Cast<FigurePlacement> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::None) || v.is(ValueKind::Auto) || Cast<Alignment>::accepts(v);
  }
  static HintedResult<FigurePlacement> cast(Value v);
  static CastInfo describe() {
    return Cast<Alignment>::describe() + CastInfo::of(ValueKind::Auto) + CastInfo::of(ValueKind::None);
  }
};
template <>
struct FieldType<FigurePlacement> {
  static Value to_value(const FigurePlacement& p);
  static void hash(DynHasher& h, const FigurePlacement& p);
  static bool eq(const FigurePlacement& a, const FigurePlacement& b) {
    return a.kind == b.kind && (a.kind != FigurePlacement::Kind::Vertical || a.align == b.align);
  }
  static std::string debug(const FigurePlacement& p);
};

// A figure's caption: none, or a caption element (other content becomes
// the body of a new caption).
struct FigureCaptionSlot {
  std::optional<ContentValue> caption;
};
template <>
struct Cast<FigureCaptionSlot> {
  static bool accepts(const Value& v) { return Cast<ContentValue>::accepts(v); }
  static HintedResult<FigureCaptionSlot> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Content) + CastInfo::of(ValueKind::None); }
};
template <>
struct FieldType<FigureCaptionSlot> {
  static Value to_value(const FigureCaptionSlot& s) { return s.caption ? s.caption->v : Value::none(); }
  static void hash(DynHasher& h, const FigureCaptionSlot& s);
  static bool eq(const FigureCaptionSlot& a, const FigureCaptionSlot& b);
  static std::string debug(const FigureCaptionSlot& s);
};

class FigureElem : public ContentHeader {
 public:
  ContentValue body;
  std::optional<OptionalStr> alt;
  std::optional<FigurePlacement> placement;
  std::optional<PlaceScope> scope_;
  std::optional<FigureCaptionSlot> caption;
  std::optional<Smart<FigureKind>> kind;
  std::optional<SmartSupplement> supplement;
  std::optional<std::optional<Numbering>> numbering;
  std::optional<Length> gap;
  std::optional<bool> outlined;
  std::optional<Counter> counter;
  // The text language and region where the figure stands, for the
  // exporters; no field of the language.
  std::optional<Locale> locale;

  static constexpr ElementInfo info{"figure", "Figure",
                                    "A figure with an optional caption.", "FigureElem",
                                    "model/figure"};
  static auto fields() {
    using E = FigureElem;
    return FieldList{
        Required<&E::body>{"body", "The content of the figure. Often, an image."},
        Settable<&E::alt>{"alt", "An alternative description of the figure.",
                          [] { return OptionalStr{}; }},
        Settable<&E::placement>{"placement", "The figure's placement on the page.",
                                [] { return FigurePlacement{}; }},
        Settable<&E::scope_>{"scope", "Relative to which containing scope the figure is placed.",
                             [] { return PlaceScope::Column; }},
        Settable<&E::caption>{"caption", "The figure's caption.", [] { return FigureCaptionSlot{}; }},
        Settable<&E::kind>{"kind", "The kind of figure this is.",
                           [] { return Smart<FigureKind>::auto_(); }},
        Settable<&E::supplement>{"supplement", "The figure's supplement.",
                                 [] { return SmartSupplement{Value::auto_()}; }},
        Settable<&E::numbering>{"numbering", "How to number the figure.",
                                [] { return std::optional<Numbering>(shared_numbering_arabic()); }},
        Settable<&E::gap>{"gap", "The vertical gap between the body and caption.",
                          [] { return Length{0, 0.65}; }},
        Settable<&E::outlined>{"outlined", "Whether the figure should appear in an outline of figures.",
                               [] { return true; }},
        Synthesized<&E::counter>{"counter", "Convenience field to get access to the counter for this figure."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
  // Holds `caption`.
  static const Scope* scope();

  // An unbreakable block, centred.
  static Styles show_styles(const ContentRef& elem, const StyleChain& styles);
  static SourceResult<void> derive_fields(Value& elem, EngineContext& engine,
                                          const StyleChain& styles);
  static std::optional<CounterUpdate> counter_update(const ContentRef& elem);
  static Value ref_supplement(const ContentRef& elem);
  static Counter ref_counter(const ContentRef& elem);
  static std::optional<Numbering> ref_numbering(const ContentRef& elem);
  static bool outline_outlined(const ContentRef& elem);
  static uint64_t outline_level(const ContentRef& elem);
  static Value outline_prefix(const ContentRef& elem, Value numbers);
  static Value outline_body(const ContentRef& elem);

  // The fields in declaration order, then `locale`.
  static void hash(const ContentHeader& c, DynHasher& h);
};

extern template const ElementRecord& element_record<FigureElem>();

// The counter of the figures whose `kind` is `kind`.
Counter figure_counter_of(const FigureKind& kind);

// Above or below the figure's body.
enum class CaptionPosition : uint8_t { Top, Bottom };
template <>
struct Cast<CaptionPosition> {
  static bool accepts(const Value& v) { return Cast<Alignment>::accepts(v); }
  // An alignment, which must be `top` or `bottom` alone.
  static HintedResult<CaptionPosition> cast(Value v);
  static CastInfo describe() { return Cast<Alignment>::describe(); }
};
template <>
struct FieldType<CaptionPosition> {
  static Value to_value(CaptionPosition p);
  static void hash(DynHasher& h, CaptionPosition p) { h.write_u8(static_cast<uint8_t>(p)); }
  static bool eq(CaptionPosition a, CaptionPosition b) { return a == b; }
  static std::string debug(CaptionPosition p) { return p == CaptionPosition::Top ? "Top" : "Bottom"; }
};

// Auto, or a separator given as content.
using CaptionSeparator = Smart<ContentValue>;
template <>
struct Cast<CaptionSeparator> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Auto) || Cast<ContentValue>::accepts(v); }
  static HintedResult<CaptionSeparator> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Content) + CastInfo::of(ValueKind::Auto); }
};
template <>
struct FieldType<CaptionSeparator> {
  static Value to_value(const CaptionSeparator& s) { return s.custom ? s.custom->v : Value::auto_(); }
  static void hash(DynHasher& h, const CaptionSeparator& s);
  static bool eq(const CaptionSeparator& a, const CaptionSeparator& b);
  static std::string debug(const CaptionSeparator& s);
};

class FigureCaption : public ContentHeader {
 public:
  std::optional<CaptionPosition> position;
  std::optional<CaptionSeparator> separator;
  ContentValue body;
  std::optional<FigureKind> kind;
  std::optional<OptionalContent> supplement;
  std::optional<std::optional<Numbering>> numbering;
  std::optional<Counter> counter;
  // The figure's location, stored with the fields above; absent until a
  // figure derived the caption, and then absent too while the figure has
  // no location yet. No field of the language.
  std::optional<Location> figure_location;

  static constexpr ElementInfo info{"caption", "Caption", "The caption of a figure.",
                                    "FigureCaption", "model/figure"};
  static auto fields() {
    using E = FigureCaption;
    return FieldList{
        Settable<&E::position>{"position", "The caption's position in the figure.",
                               [] { return CaptionPosition::Bottom; }},
        Settable<&E::separator>{"separator", "The separator which will appear between the number and body.",
                                [] { return CaptionSeparator::auto_(); }},
        Required<&E::body>{"body", "The caption's body."},
        Synthesized<&E::kind>{"kind", "The figure's kind."},
        Synthesized<&E::supplement>{"supplement", "The figure's supplement."},
        Synthesized<&E::numbering>{"numbering", "How to number the figure."},
        Synthesized<&E::counter>{"counter", "The counter for the figure."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
  // Resolves the separator: content from then on.
  static SourceResult<void> derive_fields(Value& elem, EngineContext& engine,
                                          const StyleChain& styles);
  // The fields in declaration order, then the figure's location.
  static void hash(const ContentHeader& c, DynHasher& h);
};

extern template const ElementRecord& element_record<FigureCaption>();

// The chain's innermost caption separator when it is content; nothing when
// it is auto or unset.
std::optional<Value> caption_separator_property(const StyleChain& styles);
// That separator, else the text language's default: ". – " (with a no-break
// space) for French, ". " for Russian, an em space for Chinese, ": " for
// every other language. Only the language counts, never the region.
Value caption_separator_in(const StyleChain& styles);

// What a caption shows: its body, after the supplement, a no-break space,
// the number and the separator when a figure gave it all four of a content
// supplement, a numbering, a counter and its location. Fails only with the
// errors of the counter display.
SourceResult<Value> caption_realize_body(const Value& caption, EngineContext& engine,
                                         const StyleChain& styles, SpanBits span);

}  // namespace orvel::library
