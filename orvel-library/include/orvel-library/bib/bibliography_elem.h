// The bibliography element: the works a document can cite, read from its
// sources when the element is made, with its title, whether it lists every
// work, its citation style, which citations it takes and its numbering
// group. While shown, headings inside it are unnumbered and pads take a
// 1em left inset; before show rules run it records the text language and
// region where it stands.
//
// Contract: the sources are loaded and decoded at construction (failures
// stand at the sources argument or inside the loaded file), and a style is
// loaded where it is written. Hashing and equality use the decoded
// bibliography's and the style's identity hashes, never the entries.
#pragma once

#include <optional>

#include "orvel-library/bib/bibliography.h"
#include "orvel-library/bib/csl_style.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/introspection/selector.h"
#include "orvel-library/layout/arg_casts.h"
#include "orvel-library/layout/smart.h"
#include "orvel-library/text/translations.h"

namespace orvel::library {

template <>
struct Cast<BibliographySources> {
  static bool accepts(const Value& v);
  // The sources alone; construction loads and decodes them.
  static HintedResult<BibliographySources> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<BibliographySources> {
  static Value to_value(const BibliographySources& s);
  static void hash(DynHasher& h, const BibliographySources& s);
  static bool eq(const BibliographySources& a, const BibliographySources& b);
  static std::string debug(const BibliographySources& s);
};

template <>
struct Cast<CslStyleValue> {
  static bool accepts(const Value& v);
  // A built-in style is loaded here; a file or bytes wait for the
  // element's construct or set rule, which load them with the engine.
  static HintedResult<CslStyleValue> cast(Value v);
  static CastInfo describe() { return csl_style_input_info(); }
};
template <>
struct FieldType<CslStyleValue> {
  static Value to_value(const CslStyleValue& s) { return csl_style_to_value(s); }
  static void hash(DynHasher& h, const CslStyleValue& s) { hash_csl_style_value(h, s); }
  static bool eq(const CslStyleValue& a, const CslStyleValue& b) { return csl_style_value_equal(a, b); }
  static std::string debug(const CslStyleValue& s);
};

// Auto or a selector of the citations a bibliography takes.
struct BibliographyTarget {
  std::optional<Selector> selector;
};
template <>
struct Cast<BibliographyTarget> {
  static bool accepts(const Value&) { return true; }
  static HintedResult<BibliographyTarget> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<BibliographyTarget> {
  static Value to_value(const BibliographyTarget& t);
  static void hash(DynHasher& h, const BibliographyTarget& t);
  static bool eq(const BibliographyTarget& a, const BibliographyTarget& b);
  static std::string debug(const BibliographyTarget& t);
};

// Auto (the shared group), none (numbered alone) or a group's name.
struct BibliographyGroup {
  enum class Kind : uint8_t { Auto, None, Named } kind = Kind::Auto;
  Str name;
};
template <>
struct Cast<BibliographyGroup> {
  static bool accepts(const Value& v);
  static HintedResult<BibliographyGroup> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<BibliographyGroup> {
  static Value to_value(const BibliographyGroup& g);
  static void hash(DynHasher& h, const BibliographyGroup& g);
  static bool eq(const BibliographyGroup& a, const BibliographyGroup& b) {
    return a.kind == b.kind && a.name == b.name;
  }
  static std::string debug(const BibliographyGroup& g);
};

class BibliographyElem : public ContentHeader {
 public:
  BibliographySources sources;
  std::optional<Smart<OptionalContent>> title;
  std::optional<bool> full;
  std::optional<CslStyleValue> style;
  std::optional<BibliographyTarget> target;
  std::optional<BibliographyGroup> group;
  // The text language and region where the bibliography stands, recorded
  // before show rules run; unset until then.
  std::optional<Lang> lang;
  std::optional<OptRegion> region;

  static constexpr ElementInfo info{"bibliography", "Bibliography", "A bibliography / reference listing.",
                                    "BibliographyElem", "model/bibliography"};
  static auto fields() {
    using E = BibliographyElem;
    return FieldList{
        Required<&E::sources>{"sources", "One or multiple paths to or raw bytes of bibliography files."},
        Settable<&E::title>{"title", "The title of the bibliography.", [] { return Smart<OptionalContent>::auto_(); }},
        Settable<&E::full>{"full", "Whether to include all works from the given bibliography files, even those that weren't cited in the document.",
                           [] { return false; }},
        Settable<&E::style>{"style", "The bibliography style.", [] { return default_csl_style(); }},
        Settable<&E::target>{"target", "The part of the document from which citations are taken.",
                             [] { return BibliographyTarget{}; }},
        Settable<&E::group>{"group", "The numbering group of the bibliography.", [] { return BibliographyGroup{}; }},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable};
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
  static Styles show_styles(const ContentRef& elem, const StyleChain& styles);
  static SourceResult<void> derive_fields(Value& elem, EngineContext& engine, const StyleChain& styles);
  // The fields in order, then `lang` and `region`.
  static void hash(const ContentHeader& c, DynHasher& h);
  static std::string debug(const ContentHeader& c);
};
extern template const ElementRecord& element_record<BibliographyElem>();

// The word for "bibliography" in that language and region.
std::string_view bibliography_local_name(const Lang& lang, const OptRegion& region);
// The chain's innermost `title`, else auto.
Smart<OptionalContent> bibliography_title_in(const StyleChain& styles);
// The heading a bibliography shows above its entries, or nothing for
// `title: none`: its own title, else the chain's; auto is the word for
// "bibliography" in the chain's language. The heading has depth 1 and
// leaves every other field to the styles; it stands at `span`.
std::optional<Value> bibliography_title(const BibliographyElem& elem, SpanBits span,
                                        const StyleChain& styles);
// The chain's innermost `style`, else the default style.
CslStyleValue bibliography_style_in(const StyleChain& styles);

}  // namespace orvel::library
