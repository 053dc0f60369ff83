/*
 * Builds a tiling from the arguments of a script call. The arguments are cast to axes that keep
 * their source spans, checked one by one, and then the body is laid out into a frame that serves
 * as the cell. The step between cells can be checked only after layout, because an auto size comes
 * from the laid-out frame. Size, spacing, resolved offset and frame then go into one shared
 * record.
 */
#include "orvel-library/visualize/tiling.h"

#include <cmath>
#include <limits>

#include "loading/named_listed.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/layout/locator.h"
#include "orvel-library/visualize/arg_readers.h"
#include "orvel-library/visualize/gradient.h"

namespace orvel::library {

namespace {

CastInfo tile_size_info() { return CastInfo::of(ValueKind::Array) + CastInfo::of(ValueKind::Auto); }
CastInfo tile_array_info() { return CastInfo::of(ValueKind::Array); }
CastInfo tile_body_info() { return Cast<ContentValue>::describe(); }
Value tile_auto_value() { return Value::auto_(); }
// The first push copies and the second moves, so the order matters: zero must not be read after
// the move.
Value zero_pair(Value zero) {
  EcoVec<Value> items;
  items.push_back(zero);
  items.push_back(std::move(zero));
  return Value::array(std::move(items));
}
// These zero pairs are the defaults listed in params(). call() does not read them and supplies its
// own zeros when an argument is absent, so the two have to be kept in agreement.
Value zero_lengths() { return zero_pair(Value::length(Length{})); }
Value zero_rels() { return zero_pair(Value::relative(Rel{})); }

// The named tile arguments, read with the span of the winning value, which
// the tile checks report at.
struct TileSize {
  std::optional<Axes<Length>> axes;  // none: auto
};
struct TileSpacing {
  Axes<Length> axes;
};

}  // namespace

template <>
struct Cast<TileSize> {
  // The array test comes before the conversion so that a wrong type is reported against
  // tile_size_info(), which names auto as well as an array.
  static HintedResult<TileSize> cast(Value v) {
    if (v.is(ValueKind::Auto)) return TileSize{};
    if (!v.is(ValueKind::Array)) return support::err(cast_mismatch_error(tile_size_info(), v));
    LW_TRY(auto axes, length_axes_from_array(std::move(v)));
    return TileSize{axes};
  }
};
template <>
struct Cast<TileSpacing> {
  static HintedResult<TileSpacing> cast(Value v) {
    LW_TRY(auto axes, length_axes_from_array(std::move(v)));
    return TileSpacing{axes};
  }
};

namespace {

bool has_em(const Axes<Length>& a) { return a.x.em != 0 || a.y.em != 0; }

// An auto or omitted size passes, as there is nothing to check yet. Font-relative sizes are
// refused first, since later steps read the absolute part alone. NaN fails the isfinite test along
// with infinity, while a negative size such as -10pt passes.
SourceResult<void> check_size(const std::optional<Spanned<Axes<Length>>>& size) {
  if (!size) return {};
  const Axes<Length>& s = size->value;
  if (has_em(s)) return support::err(error_at(size->span, Str("tile size must be absolute")));
  auto bad = [](double v) { return v == 0 || !std::isfinite(v); };
  if (bad(s.x.abs) || bad(s.y.abs))
    return support::err(error_at(size->span, Str("tile size must be non-zero and non-infinite")));
  return {};
}

// Zero and negative gaps pass here. Whether a negative gap cancels the size is left to
// check_step(), which needs the final size.
SourceResult<void> check_spacing(const std::optional<Spanned<Axes<Length>>>& spacing) {
  if (!spacing) return {};
  const Axes<Length>& s = spacing->value;
  if (has_em(s)) return support::err(error_at(spacing->span, Str("tile spacing must be absolute")));
  if (!std::isfinite(s.x.abs) || !std::isfinite(s.y.abs))
    return support::err(error_at(spacing->span, Str("tile spacing must be finite")));
  return {};
}

// Both parts of each axis have to be finite, the ratio as well as the length, because
// offset_axis() multiplies one and adds the other.
SourceResult<void> check_offset(const std::optional<Spanned<Axes<Rel>>>& offset) {
  if (!offset) return {};
  const Axes<Rel>& o = offset->value;
  if (o.x.len.em != 0 || o.y.len.em != 0)
    return support::err(error_at(offset->span, Str("tile offset must not be font-relative")));
  for (const Rel& r : {o.x, o.y})
    if (!std::isfinite(r.ratio.v) || !std::isfinite(r.len.abs))
      return support::err(error_at(offset->span, Str("tile offset must be finite")));
  return {};
}

// A step of zero, or one against the size's direction, would make the
// exporters write a zero or reversed pattern step, which PDF and SVG
// viewers reject or loop on. A negative size with no spacing is a plain
// mirrored tile and stays allowed.
SourceResult<void> check_step(const Size& size, const std::optional<Spanned<Axes<Length>>>& spacing) {
  if (!spacing) return {};
  for (auto [s, gap] : {std::pair{size.x, spacing->value.x.abs}, std::pair{size.y, spacing->value.y.abs}}) {
    if (gap == 0) continue;
    double step = s + gap;
    // With a size of 10, a gap of -4 gives a step of 6 and overlapping cells, which is accepted. A
    // gap of -10 gives 0 and a gap of -15 gives -5, and both are refused. For a size of -10 the
    // step has to stay negative.
    if (step == 0 || std::signbit(step) != std::signbit(s))
      return support::err(error_at(spacing->span, Str("tile spacing must not cancel the tile size")));
  }
  return {};
}

// Resolves the ratio against extent and adds the absolute part: a ratio of 0.5, an extent of 24
// and an absolute part of 3 give 15. A product that overflows counts as 0, and a NaN sum becomes
// 0, so the record never receives a NaN offset.
double offset_axis(const RelAbs& o, double extent) {
  double product = o.ratio.v * extent;
  if (!std::isfinite(product)) product = 0;
  double sum = o.abs + product;
  return std::isnan(sum) ? 0 : sum;
}

struct TilingConstruct {
  static constexpr NativeInfo info{
      .name = "tiling",
      .title = "Construct",
      .docs = "Construct a new tiling.",
      .qualified_name = "Tiling::construct",
      .source_file = "visualize/tiling"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{
        NamedListed{"size", "The bounding box of each cell of the tiling.", tile_size_info, tile_auto_value},
        NamedListed{"spacing", "The spacing between cells of the tiling.", tile_array_info, zero_lengths},
        NamedListed{"offset",
                    "Shifts the entire tiling grid without affecting the tile size or spacing.",
                    tile_array_info, zero_rels},
        NamedListed{"relative", "The bounding box relative to which the tiling is drawn.",
                    relative_cast_info, tile_auto_value},
        Listed{"body", "The content of each cell of the tiling.", tile_body_info, true}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Tiling); }

  static SourceResult<Value> call(Call& call, Args& args) {
    LW_TRY(auto size, take_named_spanned<TileSize>(args, "size"));
    LW_TRY(auto spacing_given, take_named_spanned<TileSpacing>(args, "spacing"));
    LW_TRY(auto offset, take_named_spanned<Axes<Rel>>(args, "offset"));
    LW_TRY(auto relative, take_named_relative(args));
    LW_TRY(auto body, args.take_positional<ContentValue>());
    if (!body) return support::err(args.missing_argument_error("body"));
    // Has to follow all the reads above, since whatever they have not taken counts as unexpected.
    LW_TRY_VOID(args.reject_unused());

    // An auto size given last reads as no size at all.
    std::optional<Spanned<Axes<Length>>> fixed;
    if (size && size->value.axes) fixed = Spanned<Axes<Length>>{*size->value.axes, size->span};
    std::optional<Spanned<Axes<Length>>> spacing;
    if (spacing_given) spacing = Spanned<Axes<Length>>{spacing_given->value.axes, spacing_given->span};
    // The checks run before layout, so that a zero, infinite or NaN size never becomes a layout
    // region.
    LW_TRY_VOID(check_size(fixed));
    LW_TRY_VOID(check_spacing(spacing));
    LW_TRY_VOID(check_offset(offset));

    const Routines* routines = call.engine.routines;
    // Layout is reached through a table of routines held by the engine. When the table or its
    // entry is absent, the call ends in an error instead of a null call.
    if (!routines || !routines->layout_frame)
      return support::err(hinted_error_at(
          call.span, hinted(Str("cannot lay out a tiling: no layout engine is running"))));
    // The standard library's default style list, which is empty.
    static const Styles kDefaultStyles;
    const StyleChain chain(kDefaultStyles);
    constexpr double kUnbounded = std::numeric_limits<double>::infinity();
    // An auto size gives the body unbounded room on both axes, and the cell takes the size of the
    // resulting frame.
    const Size region = fixed ? Size{fixed->value.x.abs, fixed->value.y.abs}
                              : Size{kUnbounded, kUnbounded};
    LW_TRY(Frame frame, routines->layout_frame(call.engine, *body, Locator{}, chain,
                                              LayoutRegion{region, {false, false}}));
    // A given size wins over the one layout returned, so the cell keeps it even if the body turns
    // out larger or smaller.
    if (fixed) frame.size = region;
    // A fixed size has already passed check_size(), so a zero here comes from an auto size whose
    // body has no extent on some axis; hence the hint to set the size by hand.
    if (frame.size.x == 0 || frame.size.y == 0)
      return support::err(hinted_error_at(
          call.span, hinted(Str("tile size must be non-zero"), Str("try setting the size manually"))));
    LW_TRY_VOID(check_step(frame.size, spacing));

    auto record = make_rc<TilingRecord>();
    // check_spacing() has ruled out em parts, so the absolute parts stored below are the whole
    // gap.
    const Axes<Length> gap = spacing ? spacing->value : Axes<Length>{};
    const Axes<RelAbs> shift = resolve_rel_axes(offset ? offset->value : Axes<Rel>{}, chain);
    record->size[0] = frame.size.x;
    record->size[1] = frame.size.y;
    record->spacing[0] = gap.x.abs;
    record->spacing[1] = gap.y.abs;
    // The offset's ratio is relative to the full step, not to the cell alone: with a size of 20
    // and a gap of 4, an offset of 50% shifts the grid by 12.
    record->offset[0] = offset_axis(shift.x, frame.size.x + gap.x.abs);
    record->offset[1] = offset_axis(shift.y, frame.size.y + gap.y.abs);
    // The cast goes by number, so both Relative enums have to list their values in the same order.
    record->relative = static_cast<TilingRecord::Relative>(relative.value_or(GradientRecord::Relative::Auto));
    // The frame is moved away here, so its size has to be read before this line.
    record->frame = std::make_unique<const Frame>(std::move(frame));
    return Value::tiling(std::move(record));
  }
};

// Em lengths are resolved against the chain, while the ratio stays as it is until an extent is
// known. Opposite infinities would add up to NaN, which becomes 0.
RelAbs resolve_rel(const Rel& r, const StyleChain& chain) {
  double sum = r.len.abs + resolve_em(r.len.em, chain);
  return RelAbs{r.ratio, std::isnan(sum) ? 0 : sum};
}

}  // namespace

Axes<RelAbs> resolve_rel_axes(const Axes<Rel>& rel, const StyleChain& chain) {
  return {resolve_rel(rel.x, chain), resolve_rel(rel.y, chain)};
}

const FunctionRecord* tiling_type_constructor() { return &native_record<TilingConstruct>(); }

}  // namespace orvel::library
