/*
 * Turns locale XML into sorted, searchable term and date tables, then picks which locales answer
 * for a language code. `parse_locale_node` serves both a standalone locale document and the
 * `locale` elements inside a style. Parsing sorts the terms, which the binary search in
 * `Locale::term` relies on, just as `LocaleSet` sorts its locales for `find`. `resolve_locale`
 * builds a `LocaleChain` of plain pointers in order of preference, and a chain query walks those
 * links until one has an answer. The style and the `LocaleSet` must therefore outlive the chain.
 */
#include "lw-csl/locale.h"

#include <algorithm>
#include <tuple>

#include "lw-csl/style.h"
#include "xml_reader.h"

namespace lw::csl {
namespace {

constexpr Choice<Gender> kGenders[] = {{"masculine", Gender::Masculine},
                                       {"feminine", Gender::Feminine},
                                       {"neuter", Gender::Neuter}};
constexpr Choice<OrdinalMatch> kMatches[] = {{"last-digit", OrdinalMatch::LastDigit},
                                             {"last-two-digits", OrdinalMatch::LastTwoDigits},
                                             {"whole-number", OrdinalMatch::WholeNumber}};

void read_term(XmlReader& r, const pugi::xml_node& node, StringPool& pool, std::vector<Term>& out) {
  auto name = XmlReader::attr(node, "name");
  if (!name) return r.fail("`term` needs a `name`");
  Term term;
  term.name = pool.add(*name);
  term.form = r.choice(node, "form", kTermForms).value_or(TermForm::Long);
  term.gender = r.choice(node, "gender", kGenders).value_or(Gender::Neuter);
  term.gender_form = r.choice(node, "gender-form", kGenders).value_or(Gender::Neuter);
  // Ordinal suffixes from 10 to 99 match a number's last two digits unless
  // they say otherwise.
  bool two_digits = name->size() == 10 && name->starts_with("ordinal-") && (*name)[8] >= '1' && (*name)[8] <= '9';
  // `ordinal-12` has 10 characters and a `1` at index 8, so it defaults to the last two digits;
  // `ordinal-02` fails the digit test and defaults to the last digit. An explicit `match` wins
  // over either default.
  term.match = r.choice(node, "match", kMatches)
                   .value_or(two_digits ? OrdinalMatch::LastTwoDigits : OrdinalMatch::LastDigit);
  // A term is either plain text or a `single` with an optional `multiple`. Where no plural is
  // given, the singular fills both fields, so a lookup has no missing plural to handle.
  pugi::xml_node single = node.child("single");
  if (single) {
    term.single = pool.add(single.text().get());
    pugi::xml_node multiple = node.child("multiple");
    term.multiple = multiple ? pool.add(multiple.text().get()) : term.single;
  } else {
    term.single = term.multiple = pool.add(node.text().get());
  }
  out.push_back(term);
}

void read_date_format(XmlReader& r, const pugi::xml_node& node, StringPool& pool,
                      std::optional<DateFormat> (&dates)[2]) {
  static constexpr Choice<DateForm> kForms[] = {{"text", DateForm::Text},
                                                {"numeric", DateForm::Numeric}};
  auto form = r.choice(node, "form", kForms);
  if (!form) return r.fail("a locale's `date` needs a `form`");
  DateFormat format;
  if (auto t = XmlReader::attr(node, "delimiter")) format.delimiter = pool.add(*t);
  if (auto t = XmlReader::attr(node, "prefix")) format.prefix = pool.add(*t);
  if (auto t = XmlReader::attr(node, "suffix")) format.suffix = pool.add(*t);
  for_each_element(node, [&](const pugi::xml_node& part) {
    if (name_of(part) != "date-part") return r.unknown_element(part);
    format.parts.push_back(r.date_part(part, pool));
  });
  // The enum value is the array index, so `DateForm` must stay within 0 and 1 while `dates` has
  // two slots. A second `date` of the same form replaces the first.
  dates[static_cast<int>(*form)] = std::move(format);
}

}  // namespace

support::Result<Locale, std::string> parse_locale_node(const pugi::xml_node& node) {
  XmlReader r;
  Locale locale;
  if (auto lang = XmlReader::attr(node, "xml:lang")) locale.lang_ = std::string(*lang);
  for_each_element(node, [&](const pugi::xml_node& child) {
    std::string_view name = name_of(child);
    if (name == "info") return;
    if (name == "style-options") {
      locale.punctuation_in_quote_ = r.flag(child, "punctuation-in-quote");
      locale.limit_day_ordinals_ = r.flag(child, "limit-day-ordinals-to-day-1");
    } else if (name == "date") {
      read_date_format(r, child, locale.pool_, locale.dates_);
    } else if (name == "terms") {
      for_each_element(child, [&](const pugi::xml_node& term) {
        if (name_of(term) != "term") return r.unknown_element(term);
        read_term(r, term, locale.pool_, locale.terms_);
      });
    } else {
      r.unknown_element(child);
    }
  });
  // The readers above note a failure in `r` and return normally, so this one test after the walk
  // decides whether the half-filled locale is dropped.
  if (r.failed()) return support::err(r.error());
  const StringPool& pool = locale.pool_;
  // The key must stay the same as in `Locale::term`: name by its text, not by its pool reference,
  // then form, then gender form. Sorting is stable, so of two terms with equal keys the one
  // written first stays first, and that is the one `lower_bound` finds.
  std::stable_sort(locale.terms_.begin(), locale.terms_.end(), [&](const Term& a, const Term& b) {
    return std::tuple(pool.get(a.name), a.form, a.gender_form) <
           std::tuple(pool.get(b.name), b.form, b.gender_form);
  });
  return locale;
}

support::Result<Locale, std::string> parse_locale(std::string_view xml) {
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) return support::err(std::string("invalid XML: ") + parsed.description());
  pugi::xml_node root = doc.document_element();
  if (name_of(root) != "locale") return support::err(std::string("expected a `locale` element"));
  return parse_locale_node(root);
}

std::optional<TermText> Locale::term(std::string_view name, TermForm form, Gender gender_form) const {
  auto key = std::tuple(name, form, gender_form);
  auto it = std::lower_bound(terms_.begin(), terms_.end(), key, [&](const Term& t, const auto& k) {
    return std::tuple(pool_.get(t.name), t.form, t.gender_form) < k;
  });
  // `lower_bound` gives the first entry not below the key, which may be a different term, hence
  // the check of all three parts. The neuter retry recurses at most once, because the second call
  // already asks for `Neuter`.
  if (it == terms_.end() || pool_.get(it->name) != name || it->form != form ||
      it->gender_form != gender_form) {
    // A gendered form falls back to the neuter one.
    if (gender_form != Gender::Neuter) return term(name, form, Gender::Neuter);
    return std::nullopt;
  }
  return TermText{pool_.get(it->single), pool_.get(it->multiple), it->gender, it->match};
}

// The pointer leads into this locale's own array and is null when the locale has no format of that
// form.
const DateFormat* Locale::date_format(DateForm form) const {
  const auto& d = dates_[static_cast<int>(form)];
  return d ? &*d : nullptr;
}

// `find` needs this order. Among locales with the same language code, the one passed in first is
// the one found.
LocaleSet::LocaleSet(std::vector<Locale> locales) : locales_(std::move(locales)) {
  std::stable_sort(locales_.begin(), locales_.end(),
                   [](const Locale& a, const Locale& b) { return a.lang() < b.lang(); });
}

const Locale* LocaleSet::find(std::string_view code) const {
  auto it = std::lower_bound(locales_.begin(), locales_.end(), code,
                             [](const Locale& l, std::string_view c) { return l.lang() < c; });
  return it != locales_.end() && it->lang() == code ? &*it : nullptr;
}

std::optional<std::string_view> primary_dialect(std::string_view language) {
  // The primary dialect of each language the locale files cover.
  static constexpr std::pair<std::string_view, std::string_view> kDialects[] = {
      {"af", "af-ZA"}, {"ar", "ar"},    {"bg", "bg-BG"}, {"ca", "ca-AD"}, {"cs", "cs-CZ"},
      {"cy", "cy-GB"}, {"da", "da-DK"}, {"de", "de-DE"}, {"el", "el-GR"}, {"en", "en-US"},
      {"es", "es-ES"}, {"et", "et-EE"}, {"eu", "eu"},    {"fa", "fa-IR"}, {"fi", "fi-FI"},
      {"fr", "fr-FR"}, {"he", "he-IL"}, {"hr", "hr-HR"}, {"hu", "hu-HU"}, {"id", "id-ID"},
      {"is", "is-IS"}, {"it", "it-IT"}, {"ja", "ja-JP"}, {"km", "km-KH"}, {"ko", "ko-KR"},
      {"la", "la"},    {"lt", "lt-LT"}, {"lv", "lv-LV"}, {"mn", "mn-MN"}, {"nb", "nb-NO"},
      {"nl", "nl-NL"}, {"nn", "nn-NO"}, {"pl", "pl-PL"}, {"pt", "pt-PT"}, {"ro", "ro-RO"},
      {"ru", "ru-RU"}, {"sk", "sk-SK"}, {"sl", "sl-SI"}, {"sr", "sr-RS"}, {"sv", "sv-SE"},
      {"th", "th-TH"}, {"tr", "tr-TR"}, {"uk", "uk-UA"}, {"vi", "vi-VN"}, {"zh", "zh-CN"},
  };
  // A language outside the table gives no dialect, and `resolve_locale` then skips that step.
  for (const auto& [lang, dialect] : kDialects)
    if (lang == language) return dialect;
  return std::nullopt;
}

// The code comes from the caller, else from the style's default, else it is `en-US`. For `de-AT`
// the language is `de`; a code without a hyphen is its own language, since `find` then yields
// `npos`. The built-in locales tried are `de-AT`, `de-DE` and `en-US`, in that order and after the
// style's own.
LocaleChain resolve_locale(const Style* style, const LocaleSet& builtin, std::string_view code) {
  if (code.empty() && style) code = style->info().default_locale;
  if (code.empty()) code = "en-US";
  std::string_view language = code.substr(0, code.find('-'));
  LocaleChain chain;
  // Lookups that found nothing are dropped, and so are repeats: for `en-US` the three built-in
  // lookups meet the same locale, which is linked once.
  auto add = [&](const Locale* locale) {
    if (locale && std::find(chain.links_.begin(), chain.links_.end(), locale) == chain.links_.end())
      chain.links_.push_back(locale);
  };
  auto embedded = [&](std::string_view lang) -> const Locale* {
    if (!style) return nullptr;
    for (const Locale& l : style->locales())
      if (l.lang() == lang) return &l;
    return nullptr;
  };
  add(embedded(code));
  add(embedded(language));
  add(embedded(""));
  add(builtin.find(code));
  if (auto dialect = primary_dialect(language)) add(builtin.find(*dialect));
  add(builtin.find("en-US"));
  return chain;
}

// The form is the outer loop, so a short term in the last locale is taken before a long term in
// the first. `VerbShort` falls back to `Verb` and `Symbol` to `Short`, then both to `Long`, where
// the search ends.
std::optional<TermText> LocaleChain::term(std::string_view name, TermForm form, Gender gender_form) const {
  for (;;) {
    for (const Locale* l : links_)
      if (auto t = l->term(name, form, gender_form)) return t;
    switch (form) {
      case TermForm::VerbShort: form = TermForm::Verb; break;
      case TermForm::Symbol: form = TermForm::Short; break;
      case TermForm::Verb:
      case TermForm::Short: form = TermForm::Long; break;
      case TermForm::Long: return std::nullopt;
    }
  }
}

std::pair<const DateFormat*, const Locale*> LocaleChain::date_format(DateForm form) const {
  for (const Locale* l : links_)
    if (const DateFormat* f = l->date_format(form)) return {f, l};
  return {nullptr, nullptr};
}

// The first locale that states the option decides, even if it states false; later links count only
// while the option is unset.
bool LocaleChain::punctuation_in_quote() const {
  for (const Locale* l : links_)
    if (auto v = l->punctuation_in_quote()) return *v;
  return false;
}

bool LocaleChain::limit_day_ordinals_to_day_1() const {
  for (const Locale* l : links_)
    if (auto v = l->limit_day_ordinals_to_day_1()) return *v;
  return false;
}

}  // namespace lw::csl
