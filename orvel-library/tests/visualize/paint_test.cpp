// A paint's value semantics: copies of a colour are their own, copies of a
// gradient or tiling share its record, and every assignment between the
// kinds leaves the records it let go of with their counts restored.
#include "orvel-library/visualize/paint.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace orvel::library {
namespace {

Color paint_spot(float tint) {
  Color c;
  c.kind = ColorKind::Spot;
  c.colorant = make_rc<SpotColorant>();
  c.tint = tint;
  return c;
}

TEST(Paint, CopiesShareRecordsAndKeepColours) {
  const Rc<GradientRecord> g = make_rc<GradientRecord>();
  const Rc<TilingRecord> t = make_rc<TilingRecord>();
  const Color s = paint_spot(0.5f);
  {
    Paint pg(g), pt(t), ps(s);
    EXPECT_EQ(pg.kind(), 1u);
    EXPECT_EQ(pt.kind(), 2u);
    EXPECT_EQ(ps.kind(), 0u);
    const Paint cg = pg, ct = pt, cs = ps;
    EXPECT_EQ(cg.gradient()->get(), g.get());
    EXPECT_EQ(ct.tiling()->get(), t.get());
    EXPECT_EQ(cs.color()->colorant.get(), s.colorant.get());
    EXPECT_EQ(cs.color()->tint, 0.5f);
    EXPECT_EQ(g.use_count(), 3);
    EXPECT_EQ(t.use_count(), 3);
    EXPECT_EQ(s.colorant.use_count(), 3);
    EXPECT_EQ(cg.color(), nullptr);
    EXPECT_EQ(cs.gradient(), nullptr);
    EXPECT_EQ(cs.tiling(), nullptr);
  }
  EXPECT_EQ(g.use_count(), 1);
  EXPECT_EQ(t.use_count(), 1);
  EXPECT_EQ(s.colorant.use_count(), 1);
  EXPECT_EQ(Paint().kind(), 0u);
  EXPECT_EQ(Paint().color()->process.c[0], 0.0f);  // black
}

TEST(Paint, AssignmentBetweenEveryPairOfKinds) {
  const Rc<GradientRecord> g = make_rc<GradientRecord>();
  const Rc<TilingRecord> t = make_rc<TilingRecord>();
  const Color s = paint_spot(1);
  const std::vector<Paint> kinds{Paint(s), Paint(g), Paint(t)};
  for (size_t from = 0; from < kinds.size(); ++from) {
    for (size_t to = 0; to < kinds.size(); ++to) {
      Paint copied = kinds[from];
      copied = kinds[to];
      EXPECT_EQ(copied.kind(), to) << from << " <- " << to;
      Paint moved = kinds[from];
      Paint source = kinds[to];
      moved = std::move(source);
      EXPECT_EQ(moved.kind(), to) << from << " <- moved " << to;
      source = kinds[from];  // a moved-from paint takes a new value
      EXPECT_EQ(source.kind(), from);
      const Paint& same = copied;
      copied = same;  // self-assignment keeps the paint
      EXPECT_EQ(copied.kind(), to);
    }
  }
  // The list holds one count of each; every paint made above is gone.
  EXPECT_EQ(g.use_count(), 2);
  EXPECT_EQ(t.use_count(), 2);
  EXPECT_EQ(s.colorant.use_count(), 2);
}

}  // namespace
}  // namespace orvel::library
