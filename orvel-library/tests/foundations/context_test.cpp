#include <gtest/gtest.h>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/context.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/hash.h"

namespace orvel::library {
namespace {

Value context_at(SpanBits span) {
  return context_elem(Value::func_native(&func_with_record(), span));
}

TEST(ContextElem, HashesTheFunctionWithItsPlace) {
  // One expression evaluated twice gives the same function at the same
  // place; equal bodies written at two places differ by the span alone.
  EXPECT_EQ(hash128_of(context_at(7)), hash128_of(context_at(7)));
  EXPECT_NE(hash128_of(context_at(7)), hash128_of(context_at(8)));
  EXPECT_TRUE(value_equal(context_at(7), context_at(7)));
  EXPECT_FALSE(value_equal(context_at(7), context_at(8)));
}

TEST(ContextElem, HasNoFieldsAndOnlyTheLocatableCapability) {
  const ElementRecord& record = element_record<ContextElem>();
  EXPECT_TRUE(record.fields.empty());
  EXPECT_TRUE(record.capabilities.has(Capability::Locatable));
  EXPECT_FALSE(record.capabilities.has(Capability::ShowStyles));
  EXPECT_EQ(debug_string(context_at(7)), "ContextElem { func: Func(with) }");
}

}  // namespace
}  // namespace orvel::library
