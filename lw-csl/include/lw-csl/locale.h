// Locales: the terms, date formats and options of one language, and the
// chain a style renders with. A locale comes from a locale file or from a
// `<locale>` block inside a style; both parse into the same immutable
// `Locale`. The built-in set (one file per code, linked into the program) is
// parsed once, on first use, and lives for the process.
//
// Lookup for a code such as "de-AT" walks, in order: the style's own locale
// for that exact code, for its language ("de"), the style's locale without a
// language; then the built-in locale for the exact code, the built-in primary
// dialect of the language (en -> en-US, pt -> pt-PT, ...), and en-US. Each
// term, date format and option comes from the first link that defines it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lw-csl/formatting.h"
#include "lw-csl/strings.h"
#include "support/result.h"

namespace pugi {
class xml_node;
}

namespace lw::csl {

enum class Gender : std::uint8_t { Neuter, Masculine, Feminine };
enum class OrdinalMatch : std::uint8_t { LastDigit, LastTwoDigits, WholeNumber };

struct Term {
  StrRef name;
  TermForm form = TermForm::Long;
  Gender gender_form = Gender::Neuter;  // ordinals agreeing with a noun's gender
  Gender gender = Gender::Neuter;       // a noun's own gender
  OrdinalMatch match = OrdinalMatch::LastDigit;
  StrRef single, multiple;  // a term without plural has both equal
};

enum class DateForm : std::uint8_t { Text, Numeric };

struct DateFormat {
  StrRef delimiter, prefix, suffix;
  std::vector<DatePartSpec> parts;
};

struct TermText {
  std::string_view single, multiple;
  Gender gender = Gender::Neuter;
  OrdinalMatch match = OrdinalMatch::LastDigit;
};

class Locale {
 public:
  std::string_view lang() const { return lang_; }  // empty: applies to any language
  std::optional<TermText> term(std::string_view name, TermForm form,
                               Gender gender_form = Gender::Neuter) const;
  const DateFormat* date_format(DateForm form) const;
  std::optional<bool> punctuation_in_quote() const { return punctuation_in_quote_; }
  std::optional<bool> limit_day_ordinals_to_day_1() const { return limit_day_ordinals_; }
  std::string_view str(StrRef ref) const { return pool_.get(ref); }
  std::span<const Term> terms() const { return terms_; }

 private:
  friend support::Result<Locale, std::string> parse_locale_node(const pugi::xml_node& node);
  std::string lang_;
  StringPool pool_;
  std::vector<Term> terms_;  // sorted by name, form, gender form
  std::optional<DateFormat> dates_[2];
  std::optional<bool> punctuation_in_quote_, limit_day_ordinals_;
};

// A `<locale>` element, from a locale file or embedded in a style.
support::Result<Locale, std::string> parse_locale_node(const pugi::xml_node& node);
// A whole locale file.
support::Result<Locale, std::string> parse_locale(std::string_view xml);

// The built-in locales, keyed by code.
class LocaleSet {
 public:
  explicit LocaleSet(std::vector<Locale> locales);
  const Locale* find(std::string_view code) const;

 private:
  std::vector<Locale> locales_;  // sorted by code
};
const LocaleSet& builtin_locales();

// The primary dialect of a language ("pt" -> "pt-PT"), or nothing.
std::optional<std::string_view> primary_dialect(std::string_view language);

class Style;

class LocaleChain {
 public:
  std::span<const Locale* const> links() const { return links_; }
  // Falls back from an undefined form as CSL does: verb-short to verb,
  // symbol to short, verb and short to long; each form is tried in every
  // link before the next form.
  std::optional<TermText> term(std::string_view name, TermForm form,
                               Gender gender_form = Gender::Neuter) const;
  // The date format, with the locale whose strings it references.
  std::pair<const DateFormat*, const Locale*> date_format(DateForm form) const;
  bool punctuation_in_quote() const;
  bool limit_day_ordinals_to_day_1() const;

 private:
  friend LocaleChain resolve_locale(const Style*, const LocaleSet&, std::string_view);
  std::vector<const Locale*> links_;
};

// The chain for `code` (empty: the style's default locale, else en-US).
LocaleChain resolve_locale(const Style* style, const LocaleSet& builtin, std::string_view code);

}  // namespace lw::csl
