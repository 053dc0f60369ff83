// The page element: a carrier of page properties (size, margins, bleed,
// binding, columns, fill, numbering, header and footer, background and
// foreground). It stores nothing: its settable fields live only in style
// lists, and a page call returns its body between two page breaks, styled
// with the properties the call gives. `paper` is a shorthand for width and
// height and, like `body`, has no field id.
#pragma once

#include <optional>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/layout/arg_casts.h"
#include "orvel-library/layout/margin.h"
#include "orvel-library/layout/paper.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/model/numbering_pattern.h"
#include "orvel-library/model/par_line.h"

namespace orvel::library {

// Where the page number goes: a horizontal alignment, `top` or `bottom`,
// or both.
struct NumberAlignment {
  // `NumberAlignment{}` is therefore centre and bottom, and the `number-align` field relies on
  // this for its default. Direct construction doesn't go through `cast_number_alignment`, so code
  // that fills `a` itself must keep the vertical part to top or bottom.
  Alignment a = Alignment::both(HorizontalAlignment::Center, VerticalAlignment::Bottom);
};
// An alignment whose vertical part, if any, is `top` or `bottom`.
HintedResult<NumberAlignment> cast_number_alignment(const Value& v);

template <>
struct Cast<NumberAlignment> {
  // Asks only whether the value suits a plain alignment. The limit on the vertical part is left to
  // `cast`, so a value accepted here can still fail there.
  static bool accepts(const Value& v) { return Cast<Alignment>::accepts(v); }
  static HintedResult<NumberAlignment> cast(Value v);
  static CastInfo describe() { return Cast<Alignment>::describe(); }
};
// Each operation forwards to the wrapped alignment, so the wrapper leaves no trace: scripts get
// back an ordinary alignment, and hashes and debug text match those of `a`.
template <>
struct FieldType<NumberAlignment> {
  static Value to_value(NumberAlignment v) { return alignment_into_value(v.a); }
  static void hash(DynHasher& h, NumberAlignment v) { FieldType<Alignment>::hash(h, v.a); }
  static bool eq(NumberAlignment x, NumberAlignment y) { return x.a == y.a; }
  static std::string debug(NumberAlignment v) { return alignment_debug(v.a); }
};

// A paper size is identified by its name alone. Equality and hash must keep using the same key,
// and two records with one name count as equal whatever their dimensions.
template <>
struct FieldType<PaperSize> {
  static Value to_value(const PaperSize& p) { return Value::str(Str(p.name)); }
  static void hash(DynHasher& h, const PaperSize& p) { h.write_str(p.name); }
  static bool eq(const PaperSize& a, const PaperSize& b) { return a.name == b.name; }
  static std::string debug(const PaperSize& p) { return std::string(p.name); }
};

class PageElem : public ContentHeader {
 public:
  using E = PageElem;
  static constexpr ElementInfo info{"page", "Page", "Layouts its child onto one or multiple pages.",
                                    "PageElem", "layout/page"};
  static auto fields() {
    // The width and height defaults spell out A4, 210 mm by 297 mm, in line with the `paper`
    // default. That default dereferences the lookup unchecked, so the paper table must keep an
    // entry named "a4".
    return FieldList{
        External<E, PaperSize>{"paper", "A standard paper size to set width and height.",
                               [] { return *find_paper("a4"); }},
        StyleOnly<E, SmartLength>{"width", "The width of the page.",
                                  [] { return SmartLength::of(Length{210 * kUnitsPerMm, 0}); }},
        StyleOnly<E, SmartLength>{"height", "The height of the page.",
                                  [] { return SmartLength::of(Length{297 * kUnitsPerMm, 0}); }},
        StyleOnly<E, bool>{"flipped",
                           "Whether the page is flipped into landscape orientation.",
                           [] { return false; }},
        StyleOnly<E, Smart<PageMargin>>{
            "margin", "The page's margins.", [] { return Smart<PageMargin>::auto_(); },
            [](Smart<PageMargin>& inner, const Smart<PageMargin>& outer) {
              // Margin is the one field here with a fold. An inner rule giving just `left` over an
              // outer one giving just `top` ends up with both sides, where any other field would
              // keep the inner value alone. `inner` is moved into the call and then overwritten by
              // the result.
              inner = fold_margin(std::move(inner), outer);
            }},
        StyleOnly<E, BleedMargin>{"bleed",
                                  "How much the page extends beyond its trimmed size.",
                                  [] { return BleedMargin{}; }},
        StyleOnly<E, Smart<PageBinding>>{"binding", "On which side the pages will be bound.",
                                         [] { return Smart<PageBinding>::auto_(); }},
        StyleOnly<E, PositiveInt>{"columns", "How many columns the page has.",
                                  [] { return PositiveInt{1}; }},
        StyleOnly<E, Smart<OptionalPaint>>{"fill", "The page's background fill.",
                                           [] { return Smart<OptionalPaint>::auto_(); }},
        StyleOnly<E, std::optional<Numbering>>{"numbering", "How to number the pages.",
                                               [] { return std::optional<Numbering>(); }},
        StyleOnly<E, Smart<OptionalContent>>{
            "supplement", "A supplement for the pages.",
            [] { return Smart<OptionalContent>::auto_(); }},
        StyleOnly<E, NumberAlignment>{"number-align", "The alignment of the page numbering.",
                                      [] { return NumberAlignment{}; }},
        StyleOnly<E, Smart<OptionalContent>>{"header", "The page's header.",
                                             [] { return Smart<OptionalContent>::auto_(); }},
        StyleOnly<E, Rel>{"header-ascent", "The amount the header is raised into the top margin.",
                          [] { return Rel{{}, {0.3}}; }},
        StyleOnly<E, Smart<OptionalContent>>{"footer", "The page's footer.",
                                             [] { return Smart<OptionalContent>::auto_(); }},
        StyleOnly<E, Rel>{"footer-descent",
                          "The amount the footer is lowered into the bottom margin.",
                          [] { return Rel{{}, {0.3}}; }},
        StyleOnly<E, OptionalContent>{"background", "Content in the page's background.",
                                      [] { return OptionalContent(); }},
        StyleOnly<E, OptionalContent>{"foreground", "Content in the page's foreground.",
                                      [] { return OptionalContent(); }},
        External<E, ContentValue>{"body", "The contents of the page(s).",
                                  [] { return ContentValue{empty_content_value()}; }},
    };
  }
  // The result is empty for a name without an id, such as `paper` or `body`, so callers must check
  // it before use.
  static std::optional<uint8_t> field_id(std::string_view name);
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
  // There is no instance state to feed in, which agrees with `eq` always being true. A stored
  // field added later would need `hash`, `debug` and `eq` changed together, or differing elements
  // would compare equal.
  static void hash(const ContentHeader&, DynHasher&) {}
  static std::string debug(const ContentHeader&) { return "PageElem"; }
  static bool eq(const ContentHeader&, const ContentHeader&) { return true; }

 private:
  // Declared here but called from the `body` default in `fields()`. That lambda sits inside a
  // member function, so it may use a private member declared further down.
  static Value empty_content_value();
};

// Stops including files from instantiating the record themselves; one source file must provide the
// explicit instantiation.
extern template const ElementRecord& element_record<PageElem>();

// Typed reads of the page properties along a chain (margin folded, every
// other field innermost, else the default).
SmartLength page_width_in(const StyleChain& chain);
SmartLength page_height_in(const StyleChain& chain);
// The folded result can still be auto, and a custom one can still have unset sides: if the only
// rule gives `left`, the other three stay empty for the caller to fill.
Smart<PageMargin> page_margin_in(const StyleChain& chain);
// Bleed has no fold, so an inner rule giving just `left` replaces an outer bleed whole and its
// other sides read as unset.
BleedMargin page_bleed_in(const StyleChain& chain);
Smart<PageBinding> page_binding_in(const StyleChain& chain);
// Unwrapped from the field's `PositiveInt`; 1 when no rule sets it.
uint64_t page_columns_in(const StyleChain& chain);
bool page_flipped_in(const StyleChain& chain);
// Auto is handed on as it is, distinct from a custom value that holds no paint.
Smart<OptionalPaint> page_fill_in(const StyleChain& chain);
std::optional<Numbering> page_numbering_in(const StyleChain& chain);
Smart<OptionalContent> page_supplement_in(const StyleChain& chain);
NumberAlignment page_number_align_in(const StyleChain& chain);
Smart<OptionalContent> page_header_in(const StyleChain& chain);
// Still a relative length; the caller resolves it against a size of its choosing.
Rel page_header_ascent_in(const StyleChain& chain);
Smart<OptionalContent> page_footer_in(const StyleChain& chain);
Rel page_footer_descent_in(const StyleChain& chain);
// Not wrapped in `Smart`, unlike header and footer, so there is no auto case to handle: without a
// rule it is simply empty.
OptionalContent page_background_in(const StyleChain& chain);
OptionalContent page_foreground_in(const StyleChain& chain);

}  // namespace orvel::library
