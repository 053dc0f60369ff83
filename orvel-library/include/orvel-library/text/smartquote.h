// The smart quote: a quote mark chosen later, by inline layout, from its
// surroundings, the text language and the author's quoting settings.
//
// The element only carries those settings: whether it is double or single,
// whether smart quotes are enabled, whether the language's alternative
// marks are wanted, and custom quotes (auto, or a double pair and/or a
// single pair; a pair left out keeps the language's marks). Custom quotes
// are given as a string of two grapheme clusters, an array of two strings,
// or a dictionary of "double" and "single", each auto, a string or an array.
#pragma once

#include <optional>
#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/sides.h"
#include "orvel-library/text/smart_quotes.h"

namespace orvel::library {

// The `quotes` setting: auto, or custom quotes.
using SmartQuotes = Smart<SmartQuoteDict>;

// Two strings from an array, or the two grapheme clusters of a string.
HintedResult<SmartQuoteSet> cast_smart_quote_set(Value v);
// One entry of the dictionary form: auto (not customised) or a pair.
HintedResult<std::optional<SmartQuoteSet>> cast_smart_quote_entry(Value v);
// The `quotes` value: auto, a dictionary, or a pair for the double quotes.
HintedResult<SmartQuotes> cast_smart_quotes(Value v);
// Removes every named "quotes" argument; the last one is cast.
SourceResult<std::optional<SmartQuotes>> take_quotes_arg(Args& args);

template <>
struct Cast<SmartQuotes> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Auto) || v.is(ValueKind::Dict) || v.is(ValueKind::Array) ||
           v.is(ValueKind::Str) || v.is(ValueKind::Symbol);
  }
  static HintedResult<SmartQuotes> cast(Value v);
  static CastInfo describe() {
    return CastInfo::of(ValueKind::Dict) + CastInfo::of(ValueKind::Array) +
           CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::Auto);
  }
};
template <>
struct FieldType<SmartQuotes> {
  // (double: ("«", "»"), single: ...), with only the pairs that are set.
  static Value to_value(const SmartQuotes& q);
  static void hash(DynHasher& h, const SmartQuotes& q);
  static bool eq(const SmartQuotes& a, const SmartQuotes& b) { return a.custom == b.custom; }
  static std::string debug(const SmartQuotes& q);
};

class SmartQuoteElem : public ContentHeader {
 public:
  std::optional<bool> double_;
  std::optional<bool> enabled;
  std::optional<bool> alternative;
  std::optional<SmartQuotes> quotes;

  static constexpr ElementInfo info{
      "smartquote", "Smartquote",
      "A language-aware quote that reacts to its context.\n\nAutomatically turns into an "
      "appropriate opening or closing quote based on the active text language: `\"Hello\"` "
      "reads “Hello” in English, „Hallo“ in German and « Bonjour » in French.\n\n# Syntax\nThe "
      "normal quote characters `'` and `\"` make smart quotes; escape one with a backslash to "
      "keep it plain.",
      "SmartQuoteElem", "text/smartquote"};
  static auto fields() {
    using E = SmartQuoteElem;
    return FieldList{
        Settable<&E::double_>{"double", "Whether this should be a double quote.",
                              [] { return true; }},
        Settable<&E::enabled>{
            "enabled",
            "Whether smart quotes are enabled.\n\nA single quote can also be kept plain by "
            "escaping it with a backslash; `#set smartquote(enabled: false)` keeps them all "
            "plain.",
            [] { return true; }},
        Settable<&E::alternative>{
            "alternative",
            "Whether to use alternative quotes.\n\nDoes nothing for languages without "
            "alternative quotes, or when explicit quotes were set.",
            [] { return false; }},
        Settable<&E::quotes>{
            "quotes",
            "The quotes to use.\n\n- auto: the marks of the text language (the default).\n- a "
            "string of two characters (grapheme clusters): the opening and closing double "
            "quotes.\n- an array: the opening and closing double quotes.\n- a dictionary: the "
            "double and single quotes, each given as auto, a string or an array.",
            [] { return SmartQuotes::auto_(); }},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::PlainText};

  // The three booleans by the named-argument rule, then `quotes` through
  // take_quotes_arg; no positional argument.
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
};

extern template const ElementRecord& element_record<SmartQuoteElem>();

// What text extraction sees: U+0022 unless `double` is false, then U+0027.
void smartquote_plain_text(const ContentRef& c, std::string& out);

}  // namespace orvel::library
