// Math items and placed frame items for the construct layout tests: items
// built by hand over the fixture math font, one item laid out through a
// fresh context, and the text and shapes of a frame with their positions
// from its top-left corner (groups without a transform flattened).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "math_fixture.h"
#include "orvel-layout/math/context.h"
#include "orvel-library/math/header.h"
#include "orvel-library/math/ir/item.h"

namespace orvel::layout::testing {

using library::math::MathIrItem;
using library::math::MathIrKind;
using library::math::MathItems;
using library::math::StretchRequest;

inline constexpr double kEps = 1e-6;

// Points to absolute units.
inline double pt_units(double v) { return v * kPt; }

inline StretchRequest full_request() {
  return StretchRequest::plain(library::math::StretchTarget{1.0, 0}, 0);
}

inline MathIrItem glyph(const StyleChain& chain, std::string text,
                        std::optional<StretchRequest> v = std::nullopt,
                        std::optional<StretchRequest> h = std::nullopt,
                        MathClass cls = MathClass::Normal) {
  auto g = std::make_unique<library::math::GlyphItem>();
  g->text = std::move(text);
  g->cls = cls;
  if (v) g->v_stretch = *v;
  if (h) g->h_stretch = *h;
  return library::math::make_component(chain, cls, kDetachedSpan, MathIrKind(std::move(g)));
}

inline library::math::GlyphItem& glyph_of(MathIrItem& item) {
  return item.component().kind.glyph();
}

template <class... Items>
MathIrItem run(const StyleChain& chain, Items&&... items) {
  MathItems list;
  (list.push_back(std::forward<Items>(items)), ...);
  return library::math::make_component(chain, std::nullopt, kDetachedSpan,
                                       MathIrKind(std::move(list)));
}

template <class Payload>
MathIrItem component(const StyleChain& chain, std::unique_ptr<Payload> payload,
                     SpanBits span = kDetachedSpan) {
  return library::math::make_component(chain, std::nullopt, span, MathIrKind(std::move(payload)));
}

// A context over the fixture font in a 100pt square region.
struct ConstructEnv {
  MathEngine e;
  math::MathContext ctx{e.engine, math_font(), Size{pt_units(100), pt_units(100)}};

  // The item laid out; the fragments it pushed.
  std::vector<math::MathFragment> lay_out(MathIrItem& item, const StyleChain& chain) {
    const size_t before = ctx.fragments.size();
    SourceResult<void> r = ctx.layout_item(item, chain);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : std::string(r.error()[0].message.view()));
    std::vector<math::MathFragment> out;
    for (size_t i = before; i < ctx.fragments.size(); ++i) out.push_back(std::move(ctx.fragments[i]));
    ctx.fragments.erase(ctx.fragments.begin() + static_cast<std::ptrdiff_t>(before), ctx.fragments.end());
    return out;
  }
  // The one frame fragment the item pushed.
  math::FrameFragment frame_of(MathIrItem& item, const StyleChain& chain) {
    std::vector<math::MathFragment> out = lay_out(item, chain);
    EXPECT_EQ(out.size(), 1u);
    if (out.size() != 1 || !out[0].as_frame()) {
      ADD_FAILURE() << "no frame fragment";
      return {};
    }
    return *out[0].as_frame();
  }
};

// A text run or a shape at its place in the outermost frame.
struct Placed {
  FrameItem::Kind kind;
  Point pos;
  GlyphId glyph = 0;
  const Shape* shape = nullptr;
};

inline void flatten_into(const Frame& frame, Point origin, std::vector<Placed>& out) {
  for (const FrameEntry& e : frame.entries()) {
    const Point pos{origin.x + e.pos.x, origin.y + e.pos.y};
    switch (e.item.kind()) {
      case FrameItem::Kind::Text:
        out.push_back({FrameItem::Kind::Text, pos, e.item.as_text().glyphs.front().id, nullptr});
        break;
      case FrameItem::Kind::Shape:
        out.push_back({FrameItem::Kind::Shape, pos, 0, &e.item.as_shape()});
        break;
      case FrameItem::Kind::Group:
        if (e.item.as_group().transform == Transform::identity())
          flatten_into(e.item.as_group().frame, pos, out);
        else
          out.push_back({FrameItem::Kind::Group, pos, 0, nullptr});
        break;
      default: break;
    }
  }
}

inline std::vector<Placed> flatten(const Frame& frame) {
  std::vector<Placed> out;
  flatten_into(frame, Point{0, 0}, out);
  return out;
}

inline std::vector<Placed> of_kind(const std::vector<Placed>& all, FrameItem::Kind kind) {
  std::vector<Placed> out;
  for (const Placed& p : all)
    if (p.kind == kind) out.push_back(p);
  return out;
}

// Where a glyph's baseline starts, in points, or none.
inline std::optional<Point> text_at(const Frame& frame, GlyphId glyph, size_t nth = 0) {
  for (const Placed& p : flatten(frame))
    if (p.kind == FrameItem::Kind::Text && p.glyph == glyph && nth-- == 0)
      return Point{p.pos.x / kPt, p.pos.y / kPt};
  return std::nullopt;
}

}  // namespace orvel::layout::testing
