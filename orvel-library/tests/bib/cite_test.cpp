/*
 * Checks how the arguments of a cite call become fields of a CiteElem. Each test hands an argument
 * list to CiteElem::construct through the loader fixture and reads the result back with cite_of; a
 * null name in a pair makes that argument positional. Language and region stay unset until
 * materialize_cite runs with an engine and a style chain, which the last test does on a copy.
 */
#include "orvel-library/model/cite.h"

#include <gtest/gtest.h>

#include "../loading/loading_fixture.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/styles.h"
#include "orvel-utils/pico.h"

namespace orvel::library {
namespace {

Value cite_label(std::string_view key) { return Value::label(utils::intern_pico_string(key).id()); }

class CiteArgs : public ::testing::Test {
 protected:
  SourceResult<Value> construct(std::initializer_list<std::pair<const char*, Value>> items) {
    Args args = l.args(items);
    return CiteElem::construct(l.engine, args);
  }
  testing::Loader l;
};

}  // namespace

TEST_F(CiteArgs, FormReadsNoneTheLastOneAndRefusesOtherNames) {
  // The field has two layers: the outer optional tells whether the argument was given, the inner
  // one which form it names. An explicit none is therefore distinct from leaving the argument out.
  auto none = construct({{nullptr, cite_label("a")}, {"form", Value::none()}});
  ASSERT_TRUE(none.ok());
  const CiteElem& hidden = cite_of(*none);
  ASSERT_TRUE(hidden.form.has_value());  // set, to none
  EXPECT_FALSE(hidden.form->v.has_value());
  EXPECT_FALSE(cite_form(hidden).has_value());

  auto last = construct({{"form", Value::str(Str("prose"))}, {nullptr, cite_label("a")}, {"form", Value::str(Str("year"))}});
  ASSERT_TRUE(last.ok());
  EXPECT_EQ(cite_form(cite_of(*last)), std::optional<CitationForm>(CitationForm::Year));

  // The last form here is a valid none, yet the call fails: an earlier bad value is reported even
  // though a later one would replace it.
  auto capital = construct({{nullptr, cite_label("a")}, {"form", Value::str(Str("Prose"))}, {"form", Value::none()}});
  ASSERT_FALSE(capital.ok());
  std::string message = capital.error()[0].message.str();
  for (std::string_view word : {"\"normal\"", "\"prose\"", "\"full\"", "\"author\"", "\"year\"", "none"})
    EXPECT_NE(message.find(word), std::string::npos) << word << " in " << message;
}

TEST_F(CiteArgs, KeyStyleAndDerivedFields) {
  auto missing = construct({{"form", Value::none()}});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error()[0].message.str(), "missing argument: key");
  EXPECT_FALSE(construct({{nullptr, Value::str(Str("a"))}}).ok());

  // A key the label syntax would refuse is still a key.
  auto spaced = construct({{nullptr, cite_label("a b")}, {"style", Value::auto_()}});
  ASSERT_TRUE(spaced.ok());
  const CiteElem& c = cite_of(*spaced);
  EXPECT_EQ(c.key.label, utils::intern_pico_string("a b").id());
  ASSERT_TRUE(c.style.has_value());  // auto counts as set
  EXPECT_TRUE(c.style->is_auto());
  EXPECT_FALSE(c.lang.has_value());

  auto named = construct({{nullptr, cite_label("a")}, {"style", Value::str(Str("apa"))}});
  ASSERT_TRUE(named.ok());
  ASSERT_TRUE(cite_custom_style(cite_of(*named)).has_value());
  EXPECT_EQ(FieldType<CiteStyle>::to_value(*cite_of(*named).style).as_str().str(), "apa");
  EXPECT_FALSE(construct({{nullptr, cite_label("a")}, {"style", Value::integer(3)}}).ok());

  // This starts as a second handle to the same content, so materializing has to copy before it
  // writes.
  Value derived = *spaced;
  ASSERT_TRUE(materialize_cite(derived, l.engine, StyleChain()).ok());
  EXPECT_EQ(cite_of(derived).lang->text(), "en");
  ASSERT_TRUE(cite_of(derived).region.has_value());
  EXPECT_FALSE(cite_of(derived).region->has_value());
  EXPECT_FALSE(cite_of(*spaced).lang.has_value());  // copied first
  EXPECT_NE(CiteElem::debug(*derived.as_content().header).find("lang: Some(en)"), std::string::npos);
}

}  // namespace orvel::library
