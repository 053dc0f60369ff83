// Footnotes: the footnote at its place in the text (its marker), and the
// entry the page layout lists for it at the bottom of the page.
//
// A footnote's body is either the note itself or the label of another
// footnote, whose number it then repeats without making a second note; only
// footnotes with a note step the footnote counter. Entries are made by the
// page layout, one per placed note, and shaped by authors through set and
// show rules on `footnote.entry`. The shared defaults (the numbering "1" and
// the separator line) are built once and handed out by reference.
#pragma once

#include <optional>
#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/model/numbering_pattern.h"

namespace orvel::library {

// The note, or the label of the footnote this one points at.
struct FootnoteBody {
  ContentValue content;           // when no label
  std::optional<uint64_t> label;  // a reference
  bool is_reference() const { return label.has_value(); }
};
template <>
struct Cast<FootnoteBody> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Label) || Cast<ContentValue>::accepts(v);
  }
  static HintedResult<FootnoteBody> cast(Value v);
  static CastInfo describe() {
    return Cast<ContentValue>::describe() + CastInfo::of(ValueKind::Label);
  }
};
template <>
struct FieldType<FootnoteBody> {
  static Value to_value(const FootnoteBody& b);
  static void hash(DynHasher& h, const FootnoteBody& b);
  static bool eq(const FootnoteBody& a, const FootnoteBody& b);
  static std::string debug(const FootnoteBody& b);
};

class FootnoteElem : public ContentHeader {
 public:
  std::optional<Numbering> numbering;
  FootnoteBody body;

  static constexpr ElementInfo info{"footnote", "Footnote", "A footnote.", "FootnoteElem",
                                    "model/footnote"};
  static auto fields() {
    return FieldList{
        Settable<&FootnoteElem::numbering>{"numbering", "How to number footnotes.",
                                           [] { return shared_numbering_arabic(); }},
        Required<&FootnoteElem::body>{
            "body", "The content to put into the footnote, or the label of another footnote."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
  // Holds `entry`.
  static const Scope* scope();
  static std::optional<CounterUpdate> counter_update(const ContentRef& elem);
};

extern template const ElementRecord& element_record<FootnoteElem>();

// The footnote an entry lists: a footnote as given, other content wrapped in
// a new footnote without a numbering of its own.
struct FootnoteNote {
  ContentValue v;
};
template <>
struct Cast<FootnoteNote> {
  static bool accepts(const Value& v) { return Cast<ContentValue>::accepts(v); }
  static HintedResult<FootnoteNote> cast(Value v);
  static CastInfo describe() { return Cast<ContentValue>::describe(); }
};
template <>
struct FieldType<FootnoteNote> {
  static Value to_value(const FootnoteNote& n) { return n.v.v; }
  static void hash(DynHasher& h, const FootnoteNote& n) { FieldType<ContentValue>::hash(h, n.v); }
  static bool eq(const FootnoteNote& a, const FootnoteNote& b) {
    return FieldType<ContentValue>::eq(a.v, b.v);
  }
  static std::string debug(const FootnoteNote& n) { return FieldType<ContentValue>::debug(n.v); }
};

class FootnoteEntry : public ContentHeader {
 public:
  FootnoteNote note;
  std::optional<ContentValue> separator;
  std::optional<Length> clearance;
  std::optional<Length> gap;
  std::optional<Length> indent;

  static constexpr ElementInfo info{"entry", "Footnote Entry",
                                    "An entry in a footnote list.", "FootnoteEntry",
                                    "model/footnote"};
  static auto fields() {
    using E = FootnoteEntry;
    return FieldList{
        Required<&E::note>{"note", "The footnote for this entry."},
        Settable<&E::separator>{"separator", "The separator between the document body and the footnote listing.",
                                [] { return footnote_separator_default(); }},
        Settable<&E::clearance>{"clearance", "The amount of clearance between the document body and the separator.",
                                [] { return Length{0, 1}; }},
        Settable<&E::gap>{"gap", "The gap between footnote entries.", [] { return Length{0, 0.5}; }},
        Settable<&E::indent>{"indent", "The indent of each footnote entry.",
                             [] { return Length{0, 1}; }},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
  // Leading 0.5em, then text size 0.85em.
  static Styles show_styles(const ContentRef& elem, const StyleChain& styles);

  // A line of 30% of the available width, stroked 0.05em thick; the same
  // content on every call.
  static const ContentValue& footnote_separator_default();
};

extern template const ElementRecord& element_record<FootnoteEntry>();

// An entry of the note with every other field unset.
Value footnote_entry_for(const Value& note);

// The counter every footnote steps: the one of the footnote element.
Counter footnote_counter();

// Where the entry of the note at `note` is located: derived from the note's
// location, never equal to it.
Location footnote_entry_location(Location note);

// The entry settings a page run uses throughout, read from the chain in
// force at its start, lengths resolved against that chain's text size.
struct FootnoteEntryValues {
  ContentValue separator;
  double clearance = 0;  // absolute units
  double gap = 0;
};
FootnoteEntryValues footnote_entry_values_in(const StyleChain& styles);

// The location of the footnote that carries the note: the footnote's own
// for a note, else the one its label leads to through further references.
// Fails with "referenced element should be a footnote", with "footnote
// cannot reference itself" when the chain comes back to a footnote already
// passed, or with the label lookup's own text.
support::Result<Location, Str> resolve_footnote_location(const Value& footnote,
                                                         EngineContext& engine);

// The marker a footnote shows: the number of the footnote that carries the
// note, in that footnote's numbering (own, else the chain's, else "1"),
// from the footnote counter at its location, as a direct link to that
// note's entry whose alternative text is the translated word and the
// number ("Footnote 3"). Failures of the resolution are errors at the
// footnote's span.
SourceResult<Value> footnote_marker_content(const Value& footnote, EngineContext& engine,
                                            const StyleChain& styles);

// An entry's two parts: its number as a superscript linking back to the
// note (the number alone as alternative text), and the note's body, shared.
// The number follows the note's own numbering or "1", never the chain's.
// Fails with "footnote entry must have a location" when the note has none.
struct FootnoteEntryParts {
  Value prefix;
  Value body;
};
SourceResult<FootnoteEntryParts> footnote_entry_parts(const Value& entry, SpanBits span,
                                                      EngineContext& engine,
                                                      const StyleChain& styles);

}  // namespace orvel::library
