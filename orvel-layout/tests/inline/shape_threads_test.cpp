// Shaping on many threads over one plan cache and one instance table.
#include <gtest/gtest.h>

#include <thread>

#include "inline_fixtures.h"
#include "orvel-layout/inline/shape.h"

namespace orvel::layout {
namespace {

using namespace testing;

std::vector<std::pair<uint16_t, double>> shaped(const char* lang) {
  Engine e;
  TextStyles s;
  s.font({"Liberation Serif"}).with(text_field::kLang, lang_of(lang));
  Rc<FontTable> fonts = make_rc<FontTable>();
  ShapedText t = shape_run(e.engine, fonts, 0, "office affine \u05D0 fjord", s.chain(), Dir::Ltr,
                           lang_of(lang), std::nullopt);
  std::vector<std::pair<uint16_t, double>> out;
  for (const ShapedGlyph& g : t.glyphs()) out.push_back({g.glyph_id, g.x_advance});
  return out;
}

TEST(ShapeThreads, EightThreadsShapeAlike) {
  // Languages no other test uses, so that the threads race to build plans.
  const char* langs[] = {"qab", "qac", "qad", "qae"};
  std::vector<std::vector<std::pair<uint16_t, double>>> want;
  std::vector<std::vector<std::vector<std::pair<uint16_t, double>>>> got(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) got[t].push_back(shaped(langs[round % 4]));
    });
  for (std::thread& t : threads) t.join();
  for (const char* lang : langs) want.push_back(shaped(lang));
  for (int t = 0; t < 8; ++t)
    for (int round = 0; round < 20; ++round) EXPECT_EQ(got[t][round], want[round % 4]);
}

}  // namespace
}  // namespace orvel::layout
