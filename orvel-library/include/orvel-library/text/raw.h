// Raw text: verbatim text in a monospace font, optionally highlighted, and
// its highlighted lines (`raw.line`).
//
// Contract: `text` keeps the form it was made in (one string from the
// constructor, or the markup's lines with their spans); `syntaxes` and
// `theme` hold what the user gave together with what was loaded from it,
// loaded when the element or its set rule is made, so showing raw text
// never reads a file. `lines` is filled by derive_fields from the memoized
// highlighter; highlighting never fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/path.h"
#include "orvel-library/foundations/value_display.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/text/lang.h"
#include "orvel-library/visualize/image/image_elem.h"

namespace orvel::library {

// ---- The stored text ----

struct RawTextLine {
  Str text;
  SpanBits span = kDetachedSpan;
};

// `Text`: one string; `Lines`: the markup's lines, each with its span.
struct RawTextData {
  bool is_lines = false;
  Str text;                        // Text
  std::vector<RawTextLine> lines;  // Lines

  static RawTextData of_text(Str s) { return {false, std::move(s), {}}; }
  static RawTextData of_lines(std::vector<RawTextLine> l) { return {true, {}, std::move(l)}; }
  // The text as one string: the lines joined with "\n".
  Str joined() const;
};

template <>
struct Cast<RawTextData> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str) || v.is(ValueKind::Symbol); }
  static HintedResult<RawTextData> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Str); }
};
template <>
struct FieldType<RawTextData> {
  static Value to_value(const RawTextData& d) { return Value::str(d.joined()); }
  // The form, then each string; a line's span follows its string.
  static void hash(DynHasher& h, const RawTextData& d);
  // Spans never count; a Text equals Lines whose join is its string.
  static bool eq(const RawTextData& a, const RawTextData& b);
  static std::string debug(const RawTextData& d);
};

// ---- Loaded themes and syntaxes ----

struct RawThemeData;   // the highlighting facility's theme (raw_highlight.h)
struct RawSyntaxData;  // a facility syntax set holding one definition

// A loaded theme; its fingerprint is the content hash of its bytes.
class RawTheme final : public DerivedObject {
 public:
  RawTheme(std::shared_ptr<const RawThemeData> d, Hash128 fingerprint) : data(std::move(d)) {
    hash = fingerprint;
  }
  const std::shared_ptr<const RawThemeData> data;
};
// A loaded syntax definition; its fingerprint is the content hash of its bytes.
class RawSyntax final : public DerivedObject {
 public:
  RawSyntax(std::shared_ptr<const RawSyntaxData> d, Hash128 fingerprint) : data(std::move(d)) {
    hash = fingerprint;
  }
  const std::shared_ptr<const RawSyntaxData> data;
};

// The `syntaxes` field: the sources as given (always a list) and one
// RawSyntax each; the `theme` field: auto, none, or a source and its RawTheme.
using RawSyntaxes = DerivedSources;
using RawThemeChoice = OptionalDerived;

template <>
struct Cast<DerivedSources> {
  static bool accepts(const Value& v);
  // Sources only; loading is the constructor's and the set rule's.
  static HintedResult<DerivedSources> cast(Value v);
  static CastInfo describe();
};
template <>
struct Cast<OptionalDerived> {
  static bool accepts(const Value& v);
  static HintedResult<OptionalDerived> cast(Value v);
  static CastInfo describe();
};

// ---- The elements ----

class RawLine : public ContentHeader {
 public:
  int64_t number = 0;
  int64_t count = 0;
  Str text;
  ContentValue body;

  static constexpr ElementInfo info{
      "line", "Raw Text / Code Line",
      "A highlighted line of raw text.\n\nThis is a helper element that is synthesized by `raw` "
      "elements. It allows you to access various properties of the line, such as the line "
      "number, the raw non-highlighted text, the highlighted text, and whether it is the first "
      "or last line of the raw block.",
      "RawLine", "text/raw"};
  static auto fields() {
    using E = RawLine;
    return FieldList{
        Required<&E::number>{"number", "The line number of the raw line inside of the raw "
                                       "block, starts at 1."},
        Required<&E::count>{"count", "The total number of lines in the raw block."},
        Required<&E::text>{"text", "The line of raw text."},
        Required<&E::body>{"body", "The highlighted raw text."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Tagged};
  // The fields in order; the text may be given as a symbol.
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static void plain_text(const ContentRef& c, std::string& out);
  // number, count, the text's bytes closed by 0xFF, the body's content hash.
  static void hash(const ContentHeader& c, DynHasher& h);
};
extern template const ElementRecord& element_record<RawLine>();

class RawElem : public ContentHeader {
 public:
  RawTextData text;
  std::optional<bool> block;
  std::optional<OptionalStr> lang;
  std::optional<Alignment> align;  // the horizontal part alone
  std::optional<RawSyntaxes> syntaxes;
  std::optional<RawThemeChoice> theme;
  std::optional<NonNegativeInt> tab_size;
  std::optional<ArrayValue> lines;

  static constexpr ElementInfo info{
      "raw", "Raw Text / Code",
      "Raw text with optional syntax highlighting.\n\nDisplays the text verbatim and in a "
      "monospace font. This is typically used to embed computer code into your document.",
      "RawElem", "text/raw"};
  static auto fields() {
    using E = RawElem;
    return FieldList{
        Required<&E::text>{"text", "The raw text."},
        Settable<&E::block>{"block", "Whether the raw text is displayed as a separate block.",
                            [] { return false; }},
        Settable<&E::lang>{"lang", "The language to syntax-highlight in.",
                           [] { return OptionalStr{}; }},
        Settable<&E::align>{"align", "The horizontal alignment that each line in a raw block "
                                     "should have.",
                            [] { return Alignment::horizontal(HorizontalAlignment::Start); }},
        Settable<&E::syntaxes>{"syntaxes",
                               "Additional syntax definitions to load (sublime-syntax files).",
                               [] { return RawSyntaxes{}; }, fold_with<&fold_raw_syntaxes>},
        Settable<&E::theme>{"theme", "The theme to use for syntax highlighting (a tmTheme file).",
                            [] { return RawThemeChoice{}; }},
        Settable<&E::tab_size>{"tab-size", "The size for a tab stop in spaces.",
                               [] { return NonNegativeInt{2}; }},
        Synthesized<&E::lines>{"lines", "The stylized lines of raw text."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged,
                                               Capability::FigureBodyKind};
  static constexpr std::array<std::string_view, 3> kKeywords{"code", "verbatim", "listing"};

  // The outer sources and sets first, then the inner ones.
  static RawSyntaxes fold_raw_syntaxes(RawSyntaxes inner, const RawSyntaxes& outer);

  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
  static Styles show_styles(const ContentRef& elem, const StyleChain& styles);
  static SourceResult<void> derive_fields(Value& elem, EngineContext& engine,
                                          const StyleChain& styles);
  static void plain_text(const ContentRef& c, std::string& out);
  static const Scope* scope();
  // "Listing" in English.
  static std::string_view local_name(const Lang& lang, const OptRegion& region);
  static std::string debug(const ContentHeader& c);
};

extern template const ElementRecord& element_record<RawElem>();

// The folded `syntaxes` of the chain (sources and sets), outermost first.
RawSyntaxes raw_syntaxes_in(const StyleChain& styles);

// ---- Line preparation ----

// A tab is replaced by spaces up to the next stop of `tab_size` columns
// (columns count grapheme clusters and restart after every line break);
// tab size 0 removes tabs.
std::string expand_raw_tabs(std::string_view text, uint64_t tab_size);

// The text of each line and its span, ready for highlighting: the markup's
// lines as they are when none holds a tab, else the (tab-expanded) text
// split into lines, each at the element's span.
std::vector<RawTextLine> prepare_raw_lines(const RawElem& elem, SpanBits elem_span,
                                           const StyleChain& styles);

}  // namespace orvel::library
