// Math classes as the language names them, `math.class` and the shared
// alignment point.
#include "orvel-library/math/mod.h"

#include <gtest/gtest.h>

#include "../foundations/native_call.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/hash.h"

using namespace orvel::library;

// The two arrays run in the order of the enum's values, since the loop casts the index straight to
// a class. Moving an enumerator means moving both of its names.
TEST(MathClass, NamesOfAllFifteen) {
  const char* names[] = {"normal",   "alphabetic", "binary",      "closing", "diacritic",
                         "fence",    "glyph-part", "large",       "opening", "punctuation",
                         "relation", "space",      "unary",       "vary",    "special"};
  const char* debug[] = {"Normal",   "Alphabetic", "Binary",      "Closing", "Diacritic",
                         "Fence",    "GlyphPart",  "Large",       "Opening", "Punctuation",
                         "Relation", "Space",      "Unary",       "Vary",    "Special"};
  for (uint8_t i = 0; i < 15; ++i) {
    auto c = static_cast<MathClass>(i);
    EXPECT_EQ(math_class_name(c), names[i]);
    EXPECT_EQ(math_class_debug_name(c), debug[i]);
    // Read back as its name, all fifteen; forcible exactly when documented.
    EXPECT_EQ(FieldType<MathClass>::to_value(c).as_str().view(), names[i]);
    // Reading back works for all classes, but casting from a name succeeds only for those with
    // documentation. "normal" is accepted, for example, while "alphabetic" is refused.
    EXPECT_EQ(Cast<MathClass>::cast(Value::str(Str(names[i]))).ok(), !math_class_docs(c).empty())
        << names[i];
  }
}

TEST(MathClass, RecordsAnswerMathOnlyAlone) {
  for (const ElementRecord* rec :
       {&element_record<math::ClassElem>(), &element_record<math::AlignPointElem>()}) {
    EXPECT_TRUE(rec->has(Capability::MathOnly)) << rec->name;
    // Equality is stricter than the check above, as it also rules out further capabilities.
    EXPECT_EQ(rec->capabilities, CapabilitySet{Capability::MathOnly}) << rec->name;
  }
  // Field numbers follow the order of the fields, with the class before the body.
  EXPECT_EQ(element_record<math::ClassElem>().field_id("class"), 0);
  EXPECT_EQ(element_record<math::ClassElem>().field_id("body"), 1);
  // An alignment point has no body, so the lookup yields nothing.
  EXPECT_FALSE(element_record<math::AlignPointElem>().field_id("body"));
}

TEST(MathClass, ClassElementsHashTheClassThenTheBody) {
  // Fills the element directly, without argument parsing, so each call gives a separate element
  // and equality cannot rest on a shared address.
  auto make = [](MathClass c, const char* text) {
    math::ClassElem e;
    e.cls = c;
    e.body = {text_element_content(Str(text))};
    return make_content(std::move(e));
  };
  Value rel = make(MathClass::Relation, "x");
  EXPECT_TRUE(value_equal(rel, make(MathClass::Relation, "x")));
  EXPECT_EQ(hash128_of(rel), hash128_of(make(MathClass::Relation, "x")));
  EXPECT_FALSE(value_equal(rel, make(MathClass::Binary, "x")));
  EXPECT_NE(hash128_of(rel), hash128_of(make(MathClass::Binary, "x")));
  // The class is the same here, so only the body can separate the hashes.
  EXPECT_NE(hash128_of(rel), hash128_of(make(MathClass::Relation, "y")));
  EXPECT_EQ(element_record<math::ClassElem>().debug(*rel.as_content().header),
            "ClassElem { class: Relation, body: Text(x) }");
}

// The element has no fields, so one shared value can stand for all of them. Equality and hash must
// still agree with a freshly made one, because both kinds can occur.
TEST(MathClass, AlignmentPointsAreAllEqual) {
  const Value& shared = math::shared_align_point();
  // Compares addresses: repeated calls return a reference to the same value.
  EXPECT_EQ(&shared, &math::shared_align_point());
  Value fresh = make_content(math::AlignPointElem{});
  EXPECT_TRUE(value_equal(shared, fresh));
  EXPECT_EQ(hash128_of(shared), hash128_of(fresh));
  EXPECT_EQ(element_record<math::AlignPointElem>().debug(*fresh.as_content().header),
            "AlignPointElem {}");
}

TEST(MathClass, ConstructionErrors) {
  // The ten classes that can be forced, in the order in which the message lists them.
  const std::string expected_names =
      "expected \"normal\", \"punctuation\", \"opening\", \"closing\", \"fence\", \"large\", "
      "\"relation\", \"unary\", \"binary\", or \"vary\"";
  // Calls the record's construct directly instead of the full element call. Consumed arguments are
  // removed from args, so what remains after a success shows up as "left over". Messages come
  // without spans.
  auto error_of = [](std::initializer_list<std::pair<const char*, Value>> items) {
    Args args = orvel::library::testing::make_args(items);
    EngineContext engine;
    auto built = element_record<math::ClassElem>().construct(engine, args);
    if (built) return std::string(args.items.empty() ? "built" : "left over");
    return std::string(built.error()[0].message.str());
  };
  Value x = text_element_content(Str("x"));
  auto str = [](const char* s) { return Value::str(Str(s)); };
  // Five real classes that cannot be forced, and a debug name whose capital letter keeps it from
  // matching "relation".
  for (const char* name : {"alphabetic", "diacritic", "glyph-part", "space", "special", "Relation"})
    EXPECT_EQ(error_of({{nullptr, str(name)}, {nullptr, x}}), expected_names) << name;
  // A value of the wrong kind adds what was found; a string that is not in the list does not.
  EXPECT_EQ(error_of({{nullptr, Value::integer(10)}, {nullptr, x}}),
            expected_names + ", found integer");
  EXPECT_EQ(error_of({{nullptr, str("relation")}}), "missing argument: body");
  // The class is taken before the body, so with no arguments it is the one reported.
  EXPECT_EQ(error_of({}), "missing argument: class");
  EXPECT_EQ(error_of({{nullptr, str("relation")}, {"body", x}}),
            "the argument `body` is positional");
  EXPECT_EQ(error_of({{nullptr, str("relation")}, {nullptr, x}}), "built");
  // The element call refuses what construction leaves.
  EXPECT_EQ(error_of({{nullptr, str("relation")}, {nullptr, x}, {nullptr, x}}), "left over");
}
