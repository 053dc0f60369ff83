/*
 * Checks how CSL locales are parsed and how terms, options and date formats are looked up through
 * a chain of them. resolve_locale builds a chain from an optional style, a locale set and a
 * language code, and the style's own locales take precedence over the set's. The chain tests share
 * a small set of three locales, and the last two tests read the locales linked into the binary.
 */
#include "lw-csl/locale.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "lw-csl/style.h"
#include "support/embedded_file.h"
#include "support/test_paths.h"

namespace lw::embedded {
std::span<const support::EmbeddedFile> csl_locales();
}  // namespace lw::embedded

namespace lw::csl {
namespace {

Locale fixture_locale(const std::string& name) {
  std::string path = support::test_dir();
  path.append("/fixtures/locales/").append(name);
  // Binary mode hands the parser the file's bytes unchanged, without line-end translation.
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "missing fixture " << path;
  std::stringstream text;
  text << in.rdbuf();
  auto locale = parse_locale(text.str());
  EXPECT_TRUE(locale.ok()) << path << ": " << (locale.ok() ? "" : locale.error());
  return std::move(locale).value();
}

// The test set: two German locales and the built-in en-US.
const LocaleSet& test_locales() {
  // Built on the first call and then shared read-only, so the order in which tests run does not
  // matter.
  static const LocaleSet set = [] {
    std::vector<Locale> locales;
    locales.push_back(fixture_locale("locales-de-DE.xml"));
    locales.push_back(fixture_locale("locales-de-AT.xml"));
    // Holds little more than the cases need. The editor term has a verb form but no verb-short or
    // symbol form, which is what makes the fallback between forms visible.
    auto en = parse_locale(R"(<locale xmlns="http://purl.org/net/xbiblio/csl" xml:lang="en-US">
      <style-options punctuation-in-quote="true"/>
      <terms><term name="editor" form="short"><single>ed.</single><multiple>eds.</multiple></term>
      <term name="editor" form="verb">edited by</term><term name="and">and</term>
      <term name="month-01">January</term></terms></locale>)");
    locales.push_back(std::move(en).value());
    return LocaleSet(std::move(locales));
  }();
  return set;
}

// Looks at the singular alone, and gives a placeholder when no locale in the chain has the term.
std::string term(const LocaleChain& chain, std::string_view name, TermForm form = TermForm::Long,
                 Gender gender = Gender::Neuter) {
  auto t = chain.term(name, form, gender);
  return t ? std::string(t->single) : "<none>";
}

struct TermCase {
  std::string_view code, name;
  TermForm form;
  std::string expected;
};

// Each case's term as the chain for its code resolves it without a style.
void expect_terms(const LocaleSet& set, std::span<const TermCase> cases) {
  for (const TermCase& c : cases)
    EXPECT_EQ(term(resolve_locale(nullptr, set, c.code), c.name, c.form), c.expected) << c.code << " " << c.name;
}

TEST(LocaleChain, WalksFromTheExactCodeToEnUs) {
  // An unknown code and an empty one both end at en-US. A term that no locale defines is reported
  // as absent, not as an error.
  const TermCase cases[] = {
      {"de", "editor", TermForm::Short, "Hrsg."},      // the primary dialect de-DE
      {"de-AT", "month-01", TermForm::Long, "Jänner"},  // the Austrian file first
      {"de-AT", "and", TermForm::Long, "und"},          // then de-DE for what it lacks
      {"de-AT", "editor", TermForm::Verb, "edited by"}, // then en-US
      {"xx", "and", TermForm::Long, "and"},
      {"", "and", TermForm::Long, "and"},
      // Undefined forms fall back: verb-short to verb, symbol to short, short to long.
      {"en-US", "editor", TermForm::VerbShort, "edited by"},
      {"en-US", "editor", TermForm::Symbol, "ed."},
      {"de", "nothing-like-it", TermForm::Long, "<none>"},
  };
  expect_terms(test_locales(), cases);
}

TEST(LocaleChain, ReadsPluralsGendersAndOptions) {
  LocaleChain de = resolve_locale(nullptr, test_locales(), "de-DE");
  auto edition = de.term("edition", TermForm::Long);
  ASSERT_TRUE(edition);
  EXPECT_EQ(edition->multiple, "Auflagen");
  EXPECT_EQ(edition->gender, Gender::Feminine);
  // A term defined for the requested gender wins; the next line shows what happens when there is
  // none.
  EXPECT_EQ(term(de, "ordinal-01", TermForm::Long, Gender::Feminine), ".ᶠ");
  EXPECT_EQ(term(de, "ordinal", TermForm::Long, Gender::Feminine), ".");  // neuter fallback
  EXPECT_FALSE(de.punctuation_in_quote());
  // The set has no en-GB, so the answer comes from the option in en-US.
  EXPECT_TRUE(resolve_locale(nullptr, test_locales(), "en-GB").punctuation_in_quote());
  // The format comes paired with the locale that owns it, because a part's suffix is turned into
  // text through that locale's str().
  auto [format, owner] = de.date_format(DateForm::Text);
  ASSERT_NE(format, nullptr);
  ASSERT_EQ(format->parts.size(), 3u);
  EXPECT_EQ(format->parts[0].form, DatePartForm::Ordinal);
  EXPECT_EQ(owner->str(format->parts[1].suffix), " ");
}

TEST(LocaleChain, PrefersTheStylesOwnLocales) {
  auto style = parse_style(R"(<style xmlns="http://purl.org/net/xbiblio/csl" version="1.0" class="in-text" default-locale="de-AT">
    <locale xml:lang="de"><terms><term name="and">sowie</term></terms></locale>
    <locale><terms><term name="editor" form="short">Hg.</term><term name="month-01">Jan</term></terms></locale>
    <locale xml:lang="de-AT"><terms><term name="month-01">Jän.</term></terms></locale>
    <citation><layout><text term="and"/></layout></citation></style>)");
  ASSERT_TRUE(style.ok()) << style.error();
  LocaleChain chain = resolve_locale(&*style, test_locales(), "");  // the style's default
  // Both the de-AT block and the block without a language define this month, and the exact dialect
  // wins. "and" then comes from the style's de block, ahead of the locale files, and "editor" from
  // the block without a language, which applies to any code.
  EXPECT_EQ(term(chain, "month-01"), "Jän.");
  EXPECT_EQ(term(chain, "and"), "sowie");
  EXPECT_EQ(term(chain, "editor", TermForm::Short), "Hg.");
  // For en-US the style's German blocks are out of play: the block without a language still gives
  // "Hg.", but "and" comes from the en-US locale, not from "sowie".
  EXPECT_EQ(term(resolve_locale(&*style, test_locales(), "en-US"), "editor", TermForm::Short), "Hg.");
  EXPECT_EQ(term(resolve_locale(&*style, test_locales(), "en-US"), "and"), "and");
}

TEST(LocaleRead, RefusesMalformedLocales) {
  // Refused in turn: a term without a name, an unknown form, and a root element that is not a
  // locale.
  EXPECT_FALSE(parse_locale("<locale><terms><term>x</term></terms></locale>").ok());
  EXPECT_FALSE(parse_locale(R"(<locale><terms><term name="a" form="tiny">x</term></terms></locale>)").ok());
  EXPECT_FALSE(parse_locale("<style/>").ok());
  // The dialect is not simply the language code doubled, as en shows, and an unknown language
  // gives no value.
  EXPECT_EQ(primary_dialect("pt"), "pt-PT");
  EXPECT_EQ(primary_dialect("en"), "en-US");
  EXPECT_EQ(primary_dialect("xx"), std::nullopt);
}

TEST(BuiltinLocales, ParseOnceAndHoldEnUs) {
  const LocaleSet& set = builtin_locales();
  // The same address twice shows that the set is not rebuilt on each call.
  EXPECT_EQ(&set, &builtin_locales());
  const Locale* en = set.find("en-US");
  ASSERT_NE(en, nullptr);
  EXPECT_EQ(en->term("et-al", TermForm::Long)->single, "et al.");
  EXPECT_NE(en->date_format(DateForm::Numeric), nullptr);
}

// Each linked-in file parses and is found under the code its name gives.
TEST(BuiltinLocales, HoldEveryPackagedLocaleUnderItsCode) {
  auto files = lw::embedded::csl_locales();
  // Adding or removing a packaged locale means changing this count.
  ASSERT_EQ(files.size(), 54u);
  for (const support::EmbeddedFile& file : files) {
    std::string_view name = file.name;
    ASSERT_TRUE(name.starts_with("locales-") && name.ends_with(".xml")) << name;
    // The prefix has 8 characters and the suffix 4, hence 12: "locales-de-AT.xml" has 17, so the 5
    // characters from position 8 are de-AT.
    std::string_view code = name.substr(8, name.size() - 12);
    auto locale = parse_locale({reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()});
    ASSERT_TRUE(locale.ok()) << name << ": " << locale.error();
    EXPECT_EQ(locale->lang(), code);
    EXPECT_FALSE(locale->terms().empty()) << name;
    const Locale* found = builtin_locales().find(code);
    ASSERT_NE(found, nullptr) << code;
    EXPECT_EQ(found->lang(), code);
  }
  // Repeats a few lookups of the small test set on the packaged locales, which must give the same
  // answers.
  const TermCase cases[] = {
      {"de", "editor", TermForm::Short, "Hrsg."},
      {"de-AT", "month-01", TermForm::Long, "Jänner"},
      {"xx", "and", TermForm::Long, "and"},
  };
  expect_terms(builtin_locales(), cases);
}

}  // namespace
}  // namespace lw::csl
