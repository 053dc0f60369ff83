/*
 * Reads the colour maps out of their shared module and checks names, lengths, selected stops and
 * the form of every stop. The maps are array bindings in the module's scope, found by name through
 * map_named or walked in scope order. Stops are compared as whole bytes, written as text so that a
 * mismatch is easy to read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/visualize/color_constructors.h"
#include "orvel-library/visualize/colour_maps.h"

namespace orvel::library {
namespace {

// Returns a reference into the module's own array, so it relies on the module staying alive
// between calls.
const EcoVec<Value>& map_named(std::string_view name) {
  const Binding* b = colour_maps_module().as_module()->scope.bindings.find(name);
  support::expect(b && b->value.is(ValueKind::Array), "a map of that name");
  return b->value.as_array();
}

// Rounds to the nearest byte, because a stored n / 255 may come back slightly under n and
// truncation would then give n - 1. Alpha is left out.
std::string colour_maps_bytes_of(const Value& v) {
  const ProcessColor& p = v.as_color().process;
  std::string out;
  for (int i = 0; i < 3; ++i) out += (i ? " " : "") + std::to_string(static_cast<int>(std::lround(p.c[i] * 255)));
  return out;
}

// Walks the scope without sorting, so a reordered map fails as well as a missing one. Each entry
// adds a trailing space, hence the one that ends the expected text.
TEST(ColourMaps, NamesInOrderWithTheirLengths) {
  std::string names;
  for (const auto& [name, binding, key_hash] : colour_maps_module().as_module()->scope.bindings)
    names += std::string(name.view()) + ":" + std::to_string(binding.value.as_array().size()) + " ";
  EXPECT_EQ(names,
            "turbo:256 cividis:256 rainbow:256 spectral:11 viridis:9 inferno:11 magma:11 plasma:11 "
            "rocket:256 mako:256 coolwarm:256 vlag:256 icefire:256 flare:256 crest:256 ");
}

TEST(ColourMaps, PublishedRows) {
  struct Case {
    std::string_view map;
    size_t index;
    std::string_view rgb;
  } cases[] = {
      {"turbo", 0, "35 23 27"},        {"turbo", 128, "150 250 80"},     {"turbo", 255, "144 12 0"},
      {"cividis", 0, "0 32 81"},       {"cividis", 128, "128 124 117"},  {"cividis", 255, "253 234 69"},
      {"rainbow", 0, "124 75 187"},    {"rainbow", 128, "173 240 90"},   {"rainbow", 192, "84 203 201"},
      {"spectral", 5, "255 255 191"},  {"viridis", 4, "38 131 143"},     {"viridis", 8, "254 232 37"},
      {"inferno", 5, "187 54 84"},     {"magma", 10, "252 253 191"},     {"plasma", 0, "13 8 135"},
      {"rocket", 64, "97 31 83"},      {"rocket", 192, "245 136 96"},    {"mako", 128, "53 123 163"},
      {"coolwarm", 0, "59 76 192"},    {"coolwarm", 64, "141 176 254"},  {"coolwarm", 128, "221 220 220"},
      {"coolwarm", 255, "180 4 38"},   {"vlag", 192, "211 151 148"},     {"icefire", 128, "31 30 30"},
      {"flare", 64, "229 113 94"},     {"crest", 255, "44 49 114"},
  };
  for (const Case& c : cases) EXPECT_EQ(colour_maps_bytes_of(map_named(c.map)[c.index]), c.rgb) << c.map << "[" << c.index << "]";
}

// The first and last rainbow stops are equal, so a repeated gradient joins without a jump.
TEST(ColourMaps, CyclicRainbowAndTurbosFlatEnd) {
  const auto& rainbow = map_named("rainbow");
  EXPECT_TRUE(value_equal(rainbow[0], rainbow[255]));
  const auto& turbo = map_named("turbo");
  EXPECT_TRUE(value_equal(turbo[253], turbo[255]));
  EXPECT_TRUE(value_equal(turbo[254], turbo[255]));
}

TEST(ColourMaps, EveryStopIsAnOpaqueWholeByteSrgbColour) {
  size_t total = 0;
  for (const auto& [name, binding, key_hash] : colour_maps_module().as_module()->scope.bindings) {
    for (const Value& v : binding.value.as_array()) {
      ++total;
      const Color c = v.as_color();
      ASSERT_EQ(c.kind, ColorKind::Process);
      ASSERT_EQ(c.process.space, ColorSpace::Rgb);
      ASSERT_EQ(c.process.c[3], 1.0f);
      for (int i = 0; i < 3; ++i) {
        // The tolerance is in byte units, so it only absorbs float error.
        float scaled = c.process.c[i] * 255;
        ASSERT_NEAR(scaled, std::round(scaled), 1e-3) << name.view();
      }
    }
  }
  // Ten maps of 256, four of 11 and one of 9 make 2560 + 44 + 9 = 2613, which also proves the
  // loops did not run over an empty scope.
  EXPECT_EQ(total, 2613u);
}

// Compares addresses, not contents: an equal copy under the colour type's "map" would fail.
TEST(ColourMaps, TheModuleIsBuiltOnceAndShared) {
  EXPECT_EQ(colour_maps_module().as_module().get(), colour_maps_module().as_module().get());
  const Binding* map = color_type_scope()->bindings.find("map");
  ASSERT_TRUE(map && map->value.is(ValueKind::Module));
  EXPECT_EQ(map->value.as_module().get(), colour_maps_module().as_module().get());
}

}  // namespace
}  // namespace orvel::library
