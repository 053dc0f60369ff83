/*
 * Lays out a block either into one frame or into a run of frames across regions. Both ways check
 * the sizing first and give the body a region with the inset taken off. The finished frames are
 * then sized, grown by the inset, clipped and painted, and labelled, in that order, because each
 * step works on the result of the one before. The body can be absent, content, or a callback that
 * makes one frame or several.
 */
#include "orvel-layout/flow/block.h"

#include <cmath>
#include <variant>

#include "orvel-layout/flow/decoration.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/length_resolve.h"

namespace orvel::layout {

using library::BlockElem;
using library::BlockSingleCallback;
using library::BlockMultiCallback;
using library::nan_to_zero;
using library::Size;

FixedSides resolve_sides_stroke(const library::SidesStroke& strokes,
                                const library::StyleChain& styles) {
  // A side without a stroke stays empty, and `Decoration::draws` relies on that to tell whether
  // there is a line to paint.
  return strokes.map([&](const library::SideStroke& side) -> std::optional<library::FixedStroke> {
    const library::LengthStroke* stroke = side.stroke();
    if (!stroke) return std::nullopt;
    return library::fix_stroke(library::resolve_stroke(*stroke, styles));
  });
}

namespace {

const BlockElem& block_of(const library::Value& v) {
  return static_cast<const BlockElem&>(*v.as_content().header);
}

// The em part is folded into the absolute part before the ratio is taken of `base`: 50% + 1em +
// 2pt with an em of 10pt over a base of 200pt gives 112pt. A NaN length counts as zero. The result
// can still be infinite, so callers check it before they expand to it.
double resolve_rel(const library::Rel& r, const StyleChain& styles, double base) {
  return abs_rel_of({r.ratio.v, nan_to_zero(r.len.abs + library::resolve_em(r.len.em, styles))},
                    base);
}

// What every block reads besides its body, with outset and radius resolved
// only when clipping or a background needs them.
struct Decoration {
  // Both references are borrowed, so a Decoration must not outlive the element or the style chain
  // it was made from.
  const BlockElem& elem;
  const StyleChain& styles;
  FixedSides strokes;
  std::optional<library::Paint> fill;
  bool clip = false;
  // Outset and radius stay empty until `resolve_lazily` has run; `apply` calls it before each use
  // of them.
  std::optional<ResolvedSides> outset;
  std::optional<ResolvedCorners> radius;

  Decoration(const BlockElem& e, const StyleChain& s) : elem(e), styles(s) {
    strokes = resolve_sides_stroke(
        library::field_get_or_style<&BlockElem::stroke>(elem, styles).value_or(library::SidesStroke{}),
        styles);
    // The field's own value is optional too, so an unset fill and an explicit none both end up
    // empty.
    fill = library::field_get_or_style<&BlockElem::fill>(elem, styles).value_or(std::nullopt);
    clip = library::field_get_or_style<&BlockElem::clip>(elem, styles).value_or(false);
  }
  bool draws() const {
    return fill || strokes.left || strokes.top || strokes.right || strokes.bottom;
  }
  // Each value is resolved once at most, so a block with many frames reuses what the first frame
  // needed.
  void resolve_lazily() {
    if (!outset)
      outset = resolve_sides_rel(
          library::field_get_or_style<&BlockElem::outset>(elem, styles).value_or(library::SidesRel{}),
          styles);
    if (!radius)
      radius = resolve_corners_rel(
          library::field_get_or_style<&BlockElem::radius>(elem, styles).value_or(library::CornersRel{}),
          styles);
  }
  void apply(Frame& frame, bool background) {
    // The clip goes on before the background is added, so that it cuts the body and not the fill
    // and strokes. It also runs when `background` is false. The curve is built from the frame's
    // current size, which is why callers size and pad the frame first.
    if (clip) {
      resolve_lazily();
      library::clip_frame(frame, rounded_clip_curve(frame.size, *radius, strokes, *outset));
    }
    if (background && draws()) {
      resolve_lazily();
      add_rect_background(frame, fill, strokes, *outset, *radius);
    }
  }
};

library::DiagList inset_error(library::SpanBits span) {
  return library::error_at(span, "inset ratios must add up to less than 100%");
}

// What both block layouts read first: the size and the inset, checked.
struct BlockSizing {
  library::Smart<library::Rel> width;
  library::Sizing height;
  // Still relative at this point: the ratios are taken later, when a region is shrunk or a frame
  // is grown.
  ResolvedSides inset;
  bool padded;
};
support::Result<BlockSizing, library::DiagList> block_sizing(const BlockElem& elem,
                                                             StyleChain styles,
                                                             library::SpanBits span) {
  BlockSizing out{library::field_get_or_style<&BlockElem::width>(elem, styles)
                      .value_or(library::Smart<library::Rel>::auto_()),
                  library::field_get_or_style<&BlockElem::height>(elem, styles)
                      .value_or(library::Sizing::auto_()),
                  resolve_sides_rel(library::field_get_or_style<&BlockElem::inset>(elem, styles)
                                        .value_or(library::SidesRel{}),
                                    styles),
                  false};
  out.padded = !rel_sides_all_zero(out.inset);
  // Ratios of 60% on the left and 40% on the right would leave no room for the body, so the block
  // fails here, before its body is laid out.
  if (out.padded && !inset_ratios_fit(out.inset)) return support::err(inset_error(span));
  return out;
}

}  // namespace

SourceResult<Frame> lay_out_single_block(const library::Value& block, EngineContext& engine,
                                         const Locator& locator, StyleChain styles,
                                         const LayoutRegion& region) {
  const BlockElem& elem = block_of(block);
  library::SpanBits span = block.as_content().span;
  LW_TRY(BlockSizing sizing, block_sizing(elem, styles, span));
  // Plain references, not a structured binding: lambdas below capture them.
  const library::Smart<library::Rel>& width = sizing.width;
  const library::Sizing& height = sizing.height;
  const ResolvedSides& inset = sizing.inset;
  const bool padded = sizing.padded;
  // This is the body's region with the inset already off, so its size must be applied to the frame
  // before `grow_by_inset` adds the inset back.
  LayoutRegion inner = resolve_box_inner_size(width, height, inset, styles, region.size);

  library::BlockBody body =
      library::field_get_or_style<&BlockElem::body>(elem, styles).value_or(library::BlockBody{});
  library::LocatorLink link(locator);
  // The empty hash makes everything below resolve through `link`. The link lives in this call, so
  // `below` must not be kept after it returns.
  Locator below{utils::Hash128{}, &link};
  Frame frame;
  // An absent body counts as content here. Frames made by a callback keep the kind the callback
  // gave them.
  bool laid_out_content = !body || std::holds_alternative<library::ContentValue>(*body);
  if (!body) {
    frame = Frame(Size{0, 0});
  } else if (auto* content = std::get_if<library::ContentValue>(&*body)) {
    auto r = lay_out_single_frame(engine, *content, below, styles, inner);
    if (!r) return r;
    frame = std::move(*r);
  } else if (auto* single = std::get_if<BlockSingleCallback>(&*body)) {
    auto r = single->f(single->captured, engine, below, styles, inner);
    if (!r) return r;
    frame = std::move(*r);
  } else {
    const auto& multi = std::get<BlockMultiCallback>(*body);
    Regions one = library::regions_of(inner);
    // A callback for several frames is also told to expand where the surrounding region does, even
    // if the block sets no size there. An infinite axis is excluded because nothing can fill it.
    one.expand = {(inner.expand.x || region.expand.x) && std::isfinite(inner.size.x),
                  (inner.expand.y || region.expand.y) && std::isfinite(inner.size.y)};
    auto r = multi.f(multi.captured, engine, below, styles, one);
    if (!r) return support::err(std::move(r.error()));
    // One region went in, so one frame has to come out; `front` on an empty list would be
    // undefined.
    support::expect(r->size() == 1, "expected exactly one frame");
    frame = std::move(r->front());
  }
  if (laid_out_content) frame.kind = library::FrameKind::Hard;
  // A block 100 wide with an inset of 10 on both sides has an inner width of 80; the frame is set
  // to 80 here and grows back to 100 below.
  if (inner.expand.x) frame.size.x = inner.size.x;
  if (inner.expand.y) frame.size.y = inner.size.y;
  if (padded) grow_by_inset(frame, inset);
  Decoration deco(elem, styles);
  deco.apply(frame, true);
  // The label is put on last so that its group holds the background as well as the body.
  if (elem.label) library::group_frame_with_label(frame, *elem.label);
  return frame;
}

SourceResult<FrameList> lay_out_breakable_block(const library::Value& block,
                                                EngineContext& engine, const Locator& locator,
                                                StyleChain styles, const Regions& regions) {
  const BlockElem& elem = block_of(block);
  library::SpanBits span = block.as_content().span;
  LW_TRY(BlockSizing sizing, block_sizing(elem, styles, span));
  // Plain references, not a structured binding: lambdas below capture them.
  const library::Smart<library::Rel>& width = sizing.width;
  const library::Sizing& height = sizing.height;
  const ResolvedSides& inset = sizing.inset;
  const bool padded = sizing.padded;

  // The regions the body fills.
  Regions pr;
  pr.expand = regions.expand;
  if (height.kind == library::Sizing::Kind::Rel) {
    // The ratio is taken of the full region height, not of what is left in the first region. With
    // 100 left, a next region of 800 and a full height of 800, 50% gives 400, split into 100 and
    // 300.
    double h = resolve_rel(height.rel, styles, regions.full);
    if (!std::isfinite(h)) return support::err(library::error_at(span, "block height must be finite"));
    BlockHeights pieces = distribute_block_height(h, regions.size.y, regions.backlog, regions.last);
    pr.size.y = pieces.first;
    pr.backlog = std::move(pieces.backlog);
    // `last` stays empty for a given height, since the block ends with its pieces. An automatic
    // height copies it below and can go on into the repeating region.
    pr.full = h;
  } else {
    pr.size.y = regions.size.y;
    pr.backlog = regions.backlog;
    pr.full = regions.full;
    pr.last = regions.last;
  }
  pr.size.x = width.custom ? resolve_rel(*width.custom, styles, regions.size.x) : regions.size.x;
  if (padded) {
    // Each region loses the inset because each frame gets it back when it is grown. With 10 at the
    // top and bottom, pieces of 100 and 300 leave the body 80 and 280.
    auto vertical = [&](double v) {
      return shrink_by_inset({0, v}, inset).y;
    };
    pr.size.x = shrink_by_inset({pr.size.x, 0}, inset).x;
    pr.size.y = vertical(pr.size.y);
    pr.full = vertical(pr.full);
    for (double& b : pr.backlog) b = vertical(b);
    if (pr.last) pr.last = vertical(*pr.last);
  }
  // Only an axis the block itself sizes is filled, and only when the size is finite. This is set
  // after the inset is off, from the sizes the frames will take.
  pr.expand = {width.custom.has_value() && std::isfinite(pr.size.x),
               height.kind != library::Sizing::Kind::Auto && std::isfinite(pr.size.y)};

  library::BlockBody body =
      library::field_get_or_style<&BlockElem::body>(elem, styles).value_or(library::BlockBody{});
  bool laid_out_content = !body || std::holds_alternative<library::ContentValue>(*body);
  FrameList frames;
  if (!body) {
    frames.emplace_back(Size{0, 0});
    // An empty body with a set height needs one frame for each piece, or its fill and strokes
    // would stop after the first region.
    if (pr.expand.y)
      for (size_t i = 0; i < pr.backlog.size(); ++i) frames.emplace_back(Size{0, 0});
  } else if (auto* content = std::get_if<library::ContentValue>(&*body)) {
    auto r = lay_out_into_regions_entry(engine, *content, locator, styles, pr);
    if (!r) return r;
    frames = std::move(*r);
    if (!pr.expand.x) {
      // Frames of one block share one width: when the content came back
      // ragged, it is laid out once more at the widest.
      double widest = 0;
      bool ragged = false;
      for (size_t i = 0; i < frames.size(); ++i) {
        widest = std::max(widest, frames[i].size.x);
        // Neighbouring widths are compared with a tolerance, so that rounding alone, such as 80
        // against 80.00001, does not cost a second pass.
        if (i > 0 && std::abs(frames[i].size.x - frames[i - 1].size.x) >= 1e-4) ragged = true;
      }
      if (ragged) {
        Regions wide = pr;
        wide.size.x = widest;
        wide.expand.x = true;
        auto again = lay_out_into_regions_entry(engine, *content, locator, styles, wide);
        if (!again) return again;
        // The other width can move the breaks, so the second run replaces the whole list, not just
        // the uneven frames.
        frames = std::move(*again);
      }
    }
  } else if (auto* single = std::get_if<BlockSingleCallback>(&*body)) {
    // A callback for one frame cannot break, so it gets the full height as a single region instead
    // of what is left in the first.
    auto r = single->f(single->captured, engine, locator, styles,
                       LayoutRegion{{pr.size.x, pr.full}, pr.expand});
    if (!r) return support::err(std::move(r.error()));
    frames.push_back(std::move(*r));
  } else {
    const auto& multi = std::get<BlockMultiCallback>(*body);
    Regions given = pr;
    given.expand = {(pr.expand.x || regions.expand.x) && std::isfinite(pr.size.x),
                    (pr.expand.y || regions.expand.y) && std::isfinite(pr.size.y)};
    auto r = multi.f(multi.captured, engine, locator, styles, given);
    if (!r) return r;
    frames = std::move(*r);
  }

  Decoration deco(elem, styles);
  // An empty first frame before a filled one means the body began in a later region; painting or
  // labelling it would leave a bare box behind. If all frames are empty, none is skipped. This is
  // worked out before the loop because the decoration adds items to frames.
  bool skip_first = !frames.empty() && frames.front().empty() &&
                    std::any_of(frames.begin() + 1, frames.end(),
                                [](const Frame& f) { return !f.empty(); });
  for (size_t i = 0; i < frames.size(); ++i) {
    // The height is looked up in the order the regions are used: the first region, then the
    // backlog, then the repeating last one. It has the inset already off, like `pr.size.x`.
    double region_height;
    if (i == 0) {
      region_height = pr.size.y;
    } else if (i - 1 < pr.backlog.size()) {
      region_height = pr.backlog[i - 1];
    } else if (pr.last) {
      region_height = *pr.last;
    } else {
      break;  // frames past the regions stay as the body made them
    }
    Frame& frame = frames[i];
    if (laid_out_content) frame.kind = library::FrameKind::Hard;
    if (pr.expand.x) frame.size.x = pr.size.x;
    if (pr.expand.y) frame.size.y = region_height;
    if (padded) grow_by_inset(frame, inset);
    deco.apply(frame, !(i == 0 && skip_first));
  }
  if (elem.label)
    for (size_t i = skip_first ? 1 : 0; i < frames.size(); ++i)
      library::group_frame_with_label(frames[i], *elem.label);
  return frames;
}

}  // namespace orvel::layout
