// The words the engine inserts by itself (supplements such as "Figure", the
// outline's title, the word for a page), in the text language and region.
//
// One built-in table of 100 texts is the only source: each text lists
// "key = word" lines, with "#" comments for keys its language leaves to
// English. A text is parsed once, on first use, into a bundle whose keys
// and words are slices of the constant text, so every word handed out
// lives for the process. A lookup tries the region's text, then the
// language's, then English; a language or region without a text is no
// error. Everything here may be used from many threads at once.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "orvel-library/text/lang.h"
#include "support/result.h"

namespace orvel::library {

class StyleChain;

// Key to word, both borrowed from the text that was parsed.
using TranslationBundle = std::unordered_map<std::string_view, std::string_view>;

struct BuiltinTranslation {
  std::string_view code;  // "de", "fr-CA"
  std::string_view text;
};
// The 100 entries in table order.
std::span<const BuiltinTranslation> builtin_translations();

// Parses one text: comments skipped, every other line "key = word". Fails
// with "malformed translation file: " and "line without \"=\"", "empty
// translation value" or "duplicate key", for the first failing line.
support::Result<TranslationBundle, Str> parse_translations(std::string_view text);

// The bundle of the entry whose code is exactly the language, "-" and the
// region (when set); an empty bundle when the table has none. A copy.
support::Result<TranslationBundle, Str> load_translations_cached(const Lang& lang,
                                                                 const OptRegion& region);

// The word for `key`: from the region's entry, else the language's, else
// English. A key English lacks is a broken invariant.
std::string_view translate_cached(const Lang& lang, const OptRegion& region,
                                  std::string_view key);

// A language with an optional region, as recorded into equations and
// figures.
struct Locale {
  Lang lang;
  OptRegion region;
  friend bool operator==(const Locale&, const Locale&) = default;
};

// The text element's innermost `lang` and `region`: "en" and none when
// unset.
Locale text_lang_region_in(const StyleChain& chain);

}  // namespace orvel::library
