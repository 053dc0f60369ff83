/*
 * Checks the path from a font request to a shared font instance. Variant, text size and raw
 * variations are first turned into variation coordinates, limited to the font's axes; the metrics
 * are then measured from the font tables at those coordinates; and the cache hands out one
 * instance per font and coordinate list. The first two steps are tested separately with hand-made
 * axes and generated fixture fonts, the cache with whole fonts and from several threads at once.
 * Coordinates are compared as text, which also fixes their order.
 */
#include "orvel-library/text/font/font_instance.h"
#include "orvel-library/text/math_constants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "font_fixtures.h"

namespace orvel::library {
namespace {

constexpr uint32_t font_instance_tag(const char (&t)[5]) { return font_tag(t); }
VariationAxis font_instance_axis(const char (&t)[5], float min, float max) { return {font_instance_tag(t), min, max, min}; }

std::string coords_text(const VariationCoords& c) {
  std::string out;
  for (const auto& p : c) {
    if (!out.empty()) out += " ";
    char value[32];
    // %g drops trailing zeros, so whole values print as "400" and fractions as "87.5".
    std::snprintf(value, sizeof value, "%g", p.value);
    out += std::string(p.tag.text()) + "=" + value;
  }
  return out;
}

// Order and repeated tags are kept as given, because which duplicate wins is part of what is
// tested.
FontVariations raw(std::initializer_list<std::pair<const char*, float>> pairs) {
  FontVariations v;
  for (const auto& [t, value] : pairs) v.push_back({OpenTypeTag::of(t), value});
  return v;
}

const double k11pt = Length::pt(11).abs;

TEST(VariationCoords, DerivedFromTheVariantSizeAndRawVariations) {
  const FontVariant normal, italic{FontStyle::Italic}, oblique{FontStyle::Oblique};
  struct Case {
    const char* what;
    std::vector<VariationAxis> axes;
    FontVariant variant;
    // Given in the absolute unit of Length and converted to points for the opsz axis: 11pt gives
    // opsz=11, while 6pt is raised to the axis minimum of 8.
    double size;
    FontVariations raw;
    const char* expected;
  } cases[] = {
      {"no axes", {}, {FontStyle::Italic, 700, 500}, Length::pt(30).abs, {}, ""},
      {"italic takes the strongest slant left of 0", {font_instance_axis("slnt", -12, 0)}, italic, k11pt, {}, "slnt=-12"},
      {"or right of it", {font_instance_axis("slnt", 0, 20)}, italic, k11pt, {}, "slnt=20"},
      {"a fixed slant gives nothing", {font_instance_axis("slnt", 0, 0)}, italic, k11pt, {}, ""},
      {"normal sets no slant", {font_instance_axis("slnt", -12, 0)}, normal, k11pt, {}, ""},
      {"oblique falls back on ital", {font_instance_axis("ital", 0, 1)}, oblique, k11pt, {}, "ital=1"},
      {"ital is clamped", {font_instance_axis("ital", 0, 0.5)}, italic, k11pt, {}, "ital=0.5"},
      {"italic prefers ital", {font_instance_axis("slnt", -12, 0), font_instance_axis("ital", 0, 1)}, italic, k11pt, {}, "ital=1"},
      {"oblique prefers slnt", {font_instance_axis("slnt", -12, 0), font_instance_axis("ital", 0, 1)}, oblique, k11pt, {}, "slnt=-12"},
      {"weight clamped", {font_instance_axis("wght", 300, 600)}, {FontStyle::Normal, 700, 1000}, k11pt, {}, "wght=600"},
      {"stretch in percent, clamped", {font_instance_axis("wdth", 75, 100)}, {FontStyle::Normal, 400, 1250}, k11pt, {}, "wdth=100"},
      {"stretch inside the range", {font_instance_axis("wdth", 50, 200)}, {FontStyle::Normal, 400, 875}, k11pt, {}, "wdth=87.5"},
      {"small optical size", {font_instance_axis("opsz", 8, 144)}, normal, Length::pt(6).abs, {}, "opsz=8"},
      {"optical size in points", {font_instance_axis("opsz", 8, 144)}, normal, k11pt, {}, "opsz=11"},
      {"sorted by tag", {font_instance_axis("wght", 100, 900), font_instance_axis("opsz", 8, 144), font_instance_axis("wdth", 50, 200)}, normal, k11pt, {},
       "opsz=11 wdth=100 wght=400"},
      {"a raw variation overrides", {font_instance_axis("wght", 100, 900)}, {FontStyle::Normal, 700, 1000}, k11pt,
       raw({{"wght", 400}}), "wght=400"},
      {"the later raw variation wins", {}, normal, k11pt, raw({{"wght", 300}, {"XHGT", 2}, {"wght", 500}}),
       "XHGT=2 wght=500"},
      {"a tag the font lacks stays", {font_instance_axis("wght", 100, 900)}, normal, k11pt, raw({{"abcd", 1}}),
       "abcd=1 wght=400"},
      {"the last axis of a tag counts", {font_instance_axis("wght", 100, 200), font_instance_axis("wght", 500, 900)}, normal, k11pt, {},
       "wght=500"},
      // An axis whose minimum lies above its maximum cannot be clamped into.
      {"a reversed axis derives nothing", {font_instance_axis("wght", 600, 300), font_instance_axis("slnt", 0, -12)}, italic, k11pt, {}, ""},
      {"a reversed axis still takes raw values", {font_instance_axis("wght", 600, 300)}, normal, k11pt,
       raw({{"wght", 450}}), "wght=450"},
  };
  // Derived values are clamped to the axis, raw ones replace them afterwards. Weight 700 on
  // 300..600 gives 600; stretch 1250 is 125 percent and drops to 100 on 75..100, while 875 stays
  // 87.5. A slant takes the end of the axis farthest from 0, so -12..0 gives -12 and 0..20 gives
  // 20.
  for (const Case& c : cases)
    EXPECT_EQ(coords_text(derive_variation_coords(c.axes, c.variant, c.size, c.raw)), c.expected)
        << c.what;

  // Many raw variations leave the stack buffer.
  FontVariations many;
  // Each entry repeats the tag with a higher value, so the expected 19 shows that the last of the
  // twenty survived.
  for (int i = 0; i < 20; ++i) many.push_back({OpenTypeTag::of("aaaa"), float(i)});
  EXPECT_EQ(coords_text(derive_variation_coords({font_instance_axis("wght", 1, 1000)}, normal, k11pt, many)),
            "aaaa=19 wght=400");
}

TEST(VariationCoords, FindsTheRegisteredAxes) {
  const std::vector<VariationAxis> axes = {font_instance_axis("wght", 1, 2), font_instance_axis("XOPQ", 0, 1), font_instance_axis("opsz", 6, 72),
                                           font_instance_axis("wght", 3, 4)};
  const VariationAxes found = find_variation_axes(axes);
  // The results point into the axes vector, so it has to outlive them. Of the two wght axes the
  // later one is found, in line with the derivation above; XOPQ has no slot and is passed over.
  EXPECT_EQ(found.wght, &axes[3]);
  EXPECT_EQ(found.opsz, &axes[2]);
  EXPECT_EQ(found.ital, nullptr);
  EXPECT_EQ(found.slnt, nullptr);
  EXPECT_EQ(found.wdth, nullptr);
}

void font_instance_expect_near(const std::string& what, double got, double want) {
  EXPECT_NEAR(got, want, 1e-9) << what;
}

void expect_metrics(const char* what, const FontMetrics& m, const FontMetrics& want) {
  const std::string w = what;
  font_instance_expect_near(w + " ascender", m.ascender, want.ascender);
  font_instance_expect_near(w + " descender", m.descender, want.descender);
  font_instance_expect_near(w + " cap height", m.cap_height, want.cap_height);
  font_instance_expect_near(w + " x-height", m.x_height, want.x_height);
  for (auto [name, got, exp] : {std::tuple{"strikethrough", m.strikethrough, want.strikethrough},
                                std::tuple{"underline", m.underline, want.underline},
                                std::tuple{"overline", m.overline, want.overline}}) {
    font_instance_expect_near(w + " " + name + " position", got.position, exp.position);
    font_instance_expect_near(w + " " + name + " thickness", got.thickness, exp.thickness);
  }
  for (auto [name, got, exp] : {std::tuple{"subscript", m.subscript, want.subscript},
                                std::tuple{"superscript", m.superscript, want.superscript}}) {
    // Checks presence before any value is read: once both sides agree, a missing value on one side
    // means it is missing on both, and the loop can move on. A fatal assertion needs a void
    // function and leaves only this one.
    ASSERT_EQ(got.has_value(), exp.has_value()) << w << " " << name;
    if (!got) continue;
    font_instance_expect_near(w + " " + name + " width", got->width, exp->width);
    font_instance_expect_near(w + " " + name + " height", got->height, exp->height);
    font_instance_expect_near(w + " " + name + " x offset", got->horizontal_offset, exp->horizontal_offset);
    font_instance_expect_near(w + " " + name + " y offset", got->vertical_offset, exp->vertical_offset);
  }
}

FontMetrics measure_fixture(const std::string& file, const VariationCoords& coords = {}) {
  // The table data is built from a bare pointer and size, so the byte source must stay alive until
  // the measuring is done.
  const Rc<ByteSource> bytes = read_fixture_bytes("generated/" + file);
  return measure_face(TableData(bytes->bytes().data(), bytes->size()), 0, coords);
}

TEST(FontMetrics, ReadFromTheTablesWithTheirFallbacks) {
  const std::optional<ScriptMetrics> sub = ScriptMetrics{0.65, 0.6, 0.01, -0.075};
  const std::optional<ScriptMetrics> sup = ScriptMetrics{0.64, 0.59, 0.02, 0.35};
  // Values are fractions of the em: at 1000 units per em, an ascender of 0.8 is 800 units. The
  // overline is derived, sitting 0.1 above the cap height (0.65 + 0.1 = 0.75) with the underline's
  // thickness.
  FontMetrics full{sub, sup, 1000, 0.8, 0.65, 0.45, -0.2, {0.3, 0.04}, {-0.1, 0.05}, {0.75, 0.05}};
  expect_metrics("variable at its defaults", measure_fixture("variable.ttf"), full);

  // At the heaviest weight every MVAR delta applies in full.
  FontMetrics heavy = full;
  heavy.ascender = 0.9;
  heavy.cap_height = 0.7;
  heavy.x_height = 0.48;
  heavy.strikethrough = {0.32, 0.05};
  heavy.underline = {-0.12, 0.05};
  // Follows from the heavier cap height: 0.7 + 0.1.
  heavy.overline = {0.8, 0.05};
  heavy.subscript->vertical_offset = -0.08;
  VariationCoords bold;
  bold.push_back({OpenTypeTag::of("wght"), 600});
  expect_metrics("variable at 600", measure_fixture("variable.ttf", bold), heavy);

  // No OS/2: hhea's ascender stands in for the heights; the strikethrough
  // sits at 0.25em with post's underline thickness.
  FontMetrics no_os2{std::nullopt, std::nullopt, 1000, 0.9, 0.9, 0.9, -0.3, {0.25, 0.05}, {-0.1, 0.05},
                     {1.0, 0.05}};
  expect_metrics("no OS/2", measure_fixture("no-os2.ttf"), no_os2);
  FontMetrics bare = no_os2;
  // Without post the underline falls back to -0.2 with a thickness of 0.06, and the strikethrough
  // and overline take over that thickness.
  bare.strikethrough = {0.25, 0.06};
  bare.underline = {-0.2, 0.06};
  bare.overline = {1.0, 0.06};
  expect_metrics("no OS/2, no post", measure_fixture("no-os2-no-post.ttf"), bare);

  FontMetrics cap_zero = full;
  // A cap height of 0 counts as absent and the ascender replaces it, which moves the overline to
  // 0.8 + 0.1. The x-height is untouched.
  cap_zero.cap_height = 0.8;
  cap_zero.overline.position = 0.9;
  expect_metrics("cap height 0", measure_fixture("cap-height-zero.ttf"), cap_zero);

  FontMetrics v1 = full;
  // Version 1 of the OS/2 table ends before the x-height and cap height fields, so the ascender
  // stands in for both.
  v1.cap_height = v1.x_height = 0.8;
  v1.overline.position = 0.9;
  expect_metrics("OS/2 version 1", measure_fixture("os2-version-1.ttf"), v1);

  // The horizontal header is not asked when OS/2 says 0.
  FontMetrics zeros = full;
  zeros.ascender = 0;
  zeros.strikethrough.thickness = 0;
  expect_metrics("OS/2 zeros", measure_fixture("os2-zeros.ttf"), zeros);
}

TEST(FontMetrics, EveryValueIsFiniteAtAUnitsPerEmOfZero) {
  // Scaling to em values divides by the units per em, so a zero there would otherwise give
  // infinities or NaN.
  const FontMetrics m = measure_fixture("upem-zero.ttf");
  EXPECT_EQ(m.units_per_em, 0);
  for (double v : {m.ascender, m.descender, m.cap_height, m.x_height, m.strikethrough.position,
                   m.strikethrough.thickness, m.underline.position, m.underline.thickness,
                   m.overline.position, m.subscript->vertical_offset, m.superscript->height})
    EXPECT_TRUE(std::isfinite(v)) << v;
  EXPECT_EQ(m.ascender, 0);
  // The fixed fallbacks are em values already and stay.
  EXPECT_DOUBLE_EQ(m.overline.position, 0.1);
  // With no table data at all, measuring still returns usable metrics: zero heights and no script
  // metrics.
  const FontMetrics none = measure_face(TableData{}, 0, {});
  EXPECT_EQ(none.ascender, 0);
  EXPECT_FALSE(none.subscript.has_value());
}

TEST(FontInstance, SharedByEveryRequestThatEndsInTheSameCoordinates) {
  const Font serif = load_fixture_font("LiberationSerif-Regular.ttf");
  const auto plain = font_instance_cached(serif, {}, k11pt, {});
  // This font has no variation axes, so weight, style, stretch and size leave no trace in the
  // coordinates, and a quite different request ends in the same instance.
  EXPECT_EQ(font_instance_cached(serif, {FontStyle::Italic, 900, 1500}, Length::pt(40).abs, {}), plain);
  EXPECT_TRUE(plain->coordinates().empty());
  EXPECT_EQ(plain->font(), serif);
  EXPECT_NEAR(plain->metrics.units_per_em, 2048, 0);
  EXPECT_EQ(font_math_constants(plain->font()).script_percent_scale_down, 70);

  const Font var = load_fixture_font("generated/variable.ttf");
  const auto at = [&](uint16_t weight, double size, FontVariations raw = {}) {
    return font_instance_cached(var, {FontStyle::Normal, weight, 1000}, size, raw);
  };
  const auto bold = at(700, k11pt);
  EXPECT_EQ(coords_text(bold->coordinates()), "opsz=11 wdth=100 wght=600");
  // 800 clamps to the same coordinates; so does a raw value restating them.
  EXPECT_EQ(at(800, k11pt), bold);
  EXPECT_EQ(at(400, k11pt, raw({{"wght", 600}})), bold);
  // A raw tag the font lacks still stays in the coordinate list, so it makes a separate instance.
  // The size does too, since 12pt changes opsz from 11 to 12.
  EXPECT_NE(at(700, k11pt, raw({{"ZZZZ", 1}})), bold);
  EXPECT_NE(at(700, Length::pt(12).abs), bold);
  EXPECT_NEAR(bold->metrics.cap_height, 0.7, 1e-9);
  EXPECT_NEAR(at(400, k11pt)->metrics.cap_height, 0.65, 1e-9);
  // Oblique on a font with slnt only.
  EXPECT_EQ(coords_text(font_instance_cached(var, {FontStyle::Oblique, 400, 1000}, k11pt, {})->coordinates()),
            "opsz=11 slnt=-12 wdth=100 wght=400");

  const Font reversed = load_fixture_font("generated/reversed-axis.ttf");
  EXPECT_EQ(coords_text(font_instance_cached(reversed, {FontStyle::Normal, 700, 1000}, k11pt, {})->coordinates()),
            "");
}

TEST(FontInstance, OneInstancePerCoordinateListFromManyThreads) {
  const Font var = load_fixture_font("generated/variable.ttf");
  std::mutex mutex;
  std::map<std::string, std::vector<const FontInstance*>> seen;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The counter is captured by value because the loop changes it while threads run. Everything
    // else is captured by reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round) {
        // A tag of this test alone keeps every request new to the tables;
        // weights 600 to 700 all clamp to 600.
        const uint16_t weight = static_cast<uint16_t>(500 + 50 * ((round + t) % 5));
        const FontVariations raw = {{OpenTypeTag::of("THRD"), float(round % 4)}};
        auto inst = font_instance_cached(var, {FontStyle::Normal, weight, 1000}, k11pt, raw);
        EXPECT_EQ(font_math_constants(inst->font()).script_percent_scale_down, 70);
        // Taken only after the cache lookup, so the lookups really run against each other and just
        // the map is guarded.
        std::lock_guard lock(mutex);
        seen[coords_text(inst->coordinates())].push_back(inst.get());
      }
    });
  }
  // Joining first lets the map be read below without the lock.
  for (auto& t : threads) t.join();
  EXPECT_EQ(seen.size(), 12u);  // weights 500, 550 and 600, four raw values each
  for (const auto& [coords, instances] : seen)
    for (const FontInstance* i : instances) EXPECT_EQ(i, instances.front()) << coords;
}

}  // namespace
}  // namespace orvel::library
