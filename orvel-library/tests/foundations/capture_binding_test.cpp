/*
 * Checks that capturing a binding yields a copy with the capturer set and everything else carried
 * over, while the original stays as it was.
 */
#include "orvel-library/foundations/capture_binding.h"

#include <gtest/gtest.h>

#include "orvel-library/foundations/equal.h"

using namespace orvel::library;

namespace {

TEST(CaptureBinding, KeepsSpanCategoryAndDeprecationAndMarksTheCapturer) {
  static const Deprecation kOld{"use `b` instead", "0.15.0"};
  EcoVec<Value> items;
  items.push_back(Value::integer(1));
  Binding original{Value::array(std::move(items)), std::nullopt, 42, uint8_t{3}, &kOld};
  for (uint8_t capturer : {uint8_t{0}, uint8_t{1}}) {
    Binding captured = capture_binding(original, capturer);
    // The field is optional, so for capturer 0 this also tells a stored 0 from an empty field.
    EXPECT_EQ(captured.capturer, capturer);
    EXPECT_EQ(captured.span, 42u);
    EXPECT_EQ(captured.category, uint8_t{3});
    // Must stop the test on null, because the next lines dereference the pointer.
    ASSERT_NE(captured.deprecation, nullptr);
    EXPECT_STREQ(captured.deprecation->message, "use `b` instead");
    EXPECT_STREQ(captured.deprecation->until, "0.15.0");
    EXPECT_TRUE(value_equal(captured.value, original.value));
  }
  EXPECT_FALSE(original.capturer.has_value());  // the scope's own binding is untouched
  // A binding without span or deprecation must not gain either when captured.
  Binding bare;
  bare.value = Value::integer(2);
  Binding plain = capture_binding(bare, 1);
  EXPECT_EQ(plain.deprecation, nullptr);
  EXPECT_EQ(plain.span, kDetachedSpan);
}

}  // namespace
