// Values nested as deep as a document's loops can build them: every walk
// over them (representation, debug text, equality, hashing, release) must
// finish without running out of stack.
#include <gtest/gtest.h>

#include <functional>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/introspection/selector.h"
#include "orvel-library/math/lr.h"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVEL_TEST_HAS_TSAN 1
#endif
#endif
#ifndef ORVEL_TEST_HAS_TSAN
#define ORVEL_TEST_HAS_TSAN 0
#endif

using namespace orvel::library;

namespace {

using Wrap = std::function<Value(Value inner)>;

Value array_of(Value inner) {
  EcoVec<Value> items;
  items.push_back(std::move(inner));
  return Value::array(std::move(items));
}

Value deep_value_dict_of(Value inner) {
  OrderedMap<Value> map;
  map.insert("inner", std::move(inner));
  return make_dict(std::move(map));
}

Value deep_value_args_of(Value inner) {
  EcoVec<Arg> items;
  items.push_back(Arg{std::nullopt, std::move(inner)});
  return Value::args(std::move(items), kDetachedSpan);
}

// Content nests through a content field; anything else becomes the body's text.
Value deep_value_lr_of(Value inner) {
  LrElem e;
  e.body = {inner.is(ValueKind::Content) ? std::move(inner)
                                         : text_element_content(repr_value(inner))};
  return make_content(std::move(e));
}

Value selector_of(Value inner) {
  return selector_value(
      Selector::elem(&element_record<LrElem>(), std::vector{FieldFilter{0, std::move(inner)}}));
}

// Built in a loop, as a document would, around a given innermost value.
Value nest(const Wrap& wrap, int depth, Value innermost) {
  Value v = std::move(innermost);
  for (int i = 0; i < depth; ++i) v = wrap(std::move(v));
  return v;
}

struct DeepShape {
  const char* name;
  Wrap wrap;
  int depth;
};

TEST(DeepValues, ArePrintedComparedHashedAndReleased) {
#if defined(__SANITIZE_THREAD__) || ORVEL_TEST_HAS_TSAN
  // ThreadSanitizer keeps a shadow call stack of fixed size per thread and
  // fiber, and this depth overruns it; the AddressSanitizer run covers it.
  GTEST_SKIP() << "too deep for ThreadSanitizer's shadow call stack";
#endif
  const DeepShape shapes[] = {
      {"array", array_of, 1'000'000},    {"dictionary", deep_value_dict_of, 100'000},
      {"arguments", deep_value_args_of, 50'000},    {"content", deep_value_lr_of, 50'000},
      {"selector", selector_of, 50'000},
  };
  for (const DeepShape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    Value a = nest(shape.wrap, shape.depth, Value::integer(1));
    Value same = nest(shape.wrap, shape.depth, Value::integer(1));
    Value other = nest(shape.wrap, shape.depth, Value::integer(2));

    std::string text = repr_string(a);
    EXPECT_NE(text.find(".."), std::string::npos);
    EXPECT_LT(text.size(), 1'000'000u);  // the levels past the cut are not shown

    EXPECT_TRUE(value_equal(a, same));
    EXPECT_FALSE(value_equal(a, other));
    EXPECT_EQ(hash128_of(a), hash128_of(same));
    EXPECT_NE(hash128_of(a), hash128_of(other));

    if (a.is(ValueKind::Content)) {
      ContentRef c = a.as_content();
      EXPECT_NE(c.elem->debug(*c.header).find(".."), std::string::npos);
    }
    // Releasing the last count of each walks the whole depth again.
    a = Value();
    same = Value();
    other = Value();
  }
}

// Shallow values keep their full text: the cut only starts deep down.
TEST(DeepValues, ShallowTextsAreWhole) {
  Value v = nest(array_of, 3, Value::integer(7));
  EXPECT_EQ(repr_string(v), "(((7,),),)");
  // kMaxReprDepth values in all, the integer innermost.
  Value deep = nest(array_of, kMaxReprDepth - 1, Value::integer(7));
  EXPECT_EQ(repr_string(deep).find(".."), std::string::npos);
  EXPECT_NE(repr_string(array_of(deep)).find(".."), std::string::npos);
}

// Texts at every level, past the depth where a release starts handing
// values over too, each let go once: the shared text kept here stays whole
// (AddressSanitizer sees one released too often or never).
TEST(DeepValues, TextsAtEveryLevelAreReleasedOnce) {
  const Value keep = Value::str("a text long enough to live out of line");
  const Wrap with_text = [&keep](Value inner) {
    return make_array({keep, deep_value_dict_of(Value::str("another text that lives out of line")),
                       std::move(inner)});
  };
  for (int depth : {1, 127, 128, 129, 1000}) {
    SCOPED_TRACE(depth);
    Value v = nest(with_text, depth, keep);
    v = Value();
    EXPECT_EQ(keep.as_str().view(), "a text long enough to live out of line");
  }
}

}  // namespace
