/*
 * Turns stretch requests into target sizes and grows a glyph to them with the variants or part
 * assemblies of its font. decide_stretch_axis evaluates one request per axis and settles on an
 * axis, an unmet request or a conflict; for a stretch it also returns the target and short fall
 * that assemble_stretched_glyph takes. That function leaves a big enough glyph alone, else swaps
 * in a variant, else builds an assembly whose repeats and overlaps are measured before any glyph
 * is made. Glyph advances and offsets are in em, while the fragment's width, height and baseline
 * are lengths at its font size.
 */
#include "orvel-layout/math/stretch.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "orvel-layout/math/finite.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/text/math_constants.h"

namespace orvel::layout::math {

using namespace library;

namespace {


// Dereferences f.font without a test, so the paths leading here check the font first.
double units_per_em(const GlyphFragment& f) { return f.font->font().units_per_em(); }

// Font units of the fragment's font as a length at its size.
double scaled(const GlyphFragment& f, double units) {
  // 500 units in a font of 1000 units per em at size 12 give a length of 6.
  return finite_or_zero(units / units_per_em(f) * f.font_size);
}

// The extent along the axis that stretching compares with its target.
double current_extent(const GlyphFragment& f, Axis axis) {
  // Unless the shape is extended, update_glyph_metrics has put the italics correction into the
  // width, so it is taken off again here: a width of 12 with a correction of 2 counts as 10.
  if (axis == Axis::Vertical) return f.height;
  return f.extended_shape ? f.width : f.width - f.italics_correction;
}

Diagnostic font_bug_warning(SpanBits span, std::string message, std::string first_hint) {
  Diagnostic d;
  d.severity = Severity::Warning;
  d.span = span;
  d.message = Str(std::move(message));
  d = add_hints_to_diagnostic(
      std::move(d), {Str(std::move(first_hint)),
                     Str("please file an issue at " + std::string(kIssueTracker))});
  return d;
}

// A fragment without glyphs has no span to borrow, so its warning is detached from the source.
SpanBits glyph_span(const GlyphFragment& f) {
  return f.glyphs.empty() ? kDetachedSpan : f.glyphs.front().span;
}

struct AssemblyMeasure {
  size_t repeats = 0;  // n
  double total = 0;
  // Share of the joints' slack that is used: at 0 the parts overlap as far as their connectors
  // allow, at 1 only by the minimum overlap.
  double ratio = 0;
  size_t glyphs = 0;  // the glyphs of the built assembly
};

// A part of the assembly with its connector lengths and full advance already converted from font
// units, so that they can be compared directly with the target.
struct ScaledPart {
  GlyphId glyph;
  double start, end, full;
  bool extender;
};

// Calls `f` with each part of parts(n) in order: every extender n times,
// every other part once. Nothing is allocated.
template <class F>
void for_each_part(const std::vector<ScaledPart>& parts, size_t n, F&& f) {
  for (const ScaledPart& p : parts) {
    if (!p.extender) {
      f(p);
      continue;
    }
    for (size_t k = 0; k < n; ++k) f(p);
  }
}

// Gives the number of calls for_each_part makes for the same n without walking them: 3 fixed parts
// and 2 extenders at n = 4 give 11.
size_t part_glyph_count(const std::vector<ScaledPart>& parts, size_t n) {
  size_t fixed = 0, extenders = 0;
  for (const ScaledPart& p : parts) (p.extender ? extenders : fixed) += 1;
  return fixed + extenders * n;
}

// Sums over one walk of the parts: the length with every joint overlapped as far as possible, the
// length the joints could still give back, and whether a joint cannot reach the minimum overlap.
struct Pass {
  double total = 0;
  double growable = 0;
  bool short_joint = false;
};

// Two parts of length 10 whose facing connectors are 4 and 3, with a minimum overlap of 1, overlap
// by at most 3: the total is 10 - 3 + 10 = 17 and the growable length 2.
Pass measure_pass(const std::vector<ScaledPart>& parts, size_t n, double min_overlap) {
  Pass pass;
  const ScaledPart* prev = nullptr;
  for_each_part(parts, n, [&](const ScaledPart& p) {
    if (prev) {
      // Two neighbours can overlap only as far as the shorter of the two facing connectors
      // reaches.
      const double max_overlap = std::min(prev->end, p.start);
      if (min_overlap > max_overlap) pass.short_joint = true;
      pass.total += prev->full - max_overlap;
      pass.growable += std::max(0.0, max_overlap - min_overlap);
    }
    prev = &p;
  });
  // The last part has no joint after it, so its full length counts. With no parts at all the total
  // stays 0.
  if (prev) pass.total += prev->full;
  return pass;
}

// Steps 1-3 of the measure: the repeats, the ratio and the total.
AssemblyMeasure measure_assembly(const std::vector<ScaledPart>& parts, double target,
                                 double min_overlap, bool& short_joint) {
  AssemblyMeasure m;
  // Tries the repeats upwards from none, so the first n that reaches the target uses the fewest
  // extenders. Take ends of 10, an extender of 6, and overlaps between 1 and 2: n = 1 gives 22 and
  // opens to 24 at most, n = 2 gives 26 and opens to 29. A target of 28 therefore stops at n = 2
  // with a ratio of 2/3.
  for (size_t n = 0;; ++n) {
    Pass pass = measure_pass(parts, n, min_overlap);
    short_joint |= pass.short_joint;
    double ratio = 0;
    double total = pass.total;
    // Joints are opened only when the tightest form is too short. If that form already passes the
    // target, the ratio stays 0 and the assembly ends up longer than asked.
    if (total < target) {
      // With no growable length the division gives infinity, which the cap turns into 1; the
      // product added below is then still 0. An infinite target over an infinite slack gives NaN,
      // which is reset to 0.
      ratio = std::min((target - total) / pass.growable, 1.0);
      if (std::isnan(ratio)) ratio = 0;
      total += finite_or_zero(ratio * pass.growable);
    }
    // Stored before the tests below, so whichever of them ends the loop, the last measured n is
    // the one returned, even if it falls short of the target.
    m = AssemblyMeasure{n, total, ratio, part_glyph_count(parts, n)};
    if (total >= target || n == kMaxExtenderRepeats) break;
    // A hostile assembly of many extenders would build millions of glyphs
    // long before n reaches its limit: the last n that fits is kept.
    if (part_glyph_count(parts, n + 1) > kMaxAssemblyGlyphs) break;
  }
  return m;
}

// Replaces the fragment's glyphs by the built assembly and sets its metrics from the measure. The
// fragment must have a font and at least one glyph, since the first glyph supplies the source
// position of every part.
void assemble(EngineContext& engine, GlyphFragment& f, Axis axis, const GlyphAssembly& assembly,
              double target, double min_overlap) {
  const double upem = units_per_em(f);
  std::vector<ScaledPart> parts;
  parts.reserve(assembly.parts.size());
  for (const GlyphPart& p : assembly.parts)
    parts.push_back(ScaledPart{p.glyph, scaled(f, p.start_connector), scaled(f, p.end_connector),
                               scaled(f, p.full_advance), p.extender});
  bool short_joint = false;
  const AssemblyMeasure m = measure_assembly(parts, target, min_overlap, short_joint);
  if (short_joint)
    sink_warn_tracked(engine,
                      font_bug_warning(glyph_span(f),
                                       "glyph has assembly parts with overlap less than "
                                       "minConnectorOverlap",
                                       "its rendering may appear broken - this is probably a "
                                       "font bug"));

  // Each part gets this glyph's text range and span, so the whole assembly still points at the one
  // source character.
  const Glyph first = f.glyphs.front();
  std::vector<Glyph> glyphs;
  glyphs.reserve(m.glyphs);
  double widest = 0;
  // Left unset until a part has a bounding box. The maxima start from minus infinity rather than
  // 0, so parts lying wholly below the baseline give a negative ascent.
  std::optional<double> ascent, descent;
  const ScaledPart* prev = nullptr;
  auto emit = [&](const ScaledPart& p, double advance) {
    Glyph g;
    g.id = p.glyph;
    g.range_start = first.range_start;
    g.range_end = first.range_end;
    g.span = first.span;
    g.span_offset = first.span_offset;
    const std::optional<GlyphBox> box = glyph_bounds(*f.font, p.glyph);
    if (axis == Axis::Horizontal) {
      g.x_advance = finite_or_zero(advance / f.font_size);
      if (box) {
        ascent = std::max(ascent.value_or(-INFINITY), scaled(f, box->y_max));
        descent = std::max(descent.value_or(-INFINITY), scaled(f, -box->y_min));
      }
    } else {
      g.y_advance = finite_or_zero(advance / f.font_size);
      // Cancels the depth of the part's box so that its ink starts where the part is placed: a
      // y_min of -200 at 1000 units per em gives an offset of 0.2 em.
      g.y_offset = box ? finite_or_zero(-box->y_min / upem) : 0;
      widest = std::max(widest, scaled(f, glyph_h_advance(*f.font, p.glyph)));
    }
    glyphs.push_back(g);
  };
  // Emission lags one part behind the walk, because a part's advance depends on its overlap with
  // the next one. The walk must use the same parts and repeats as the measure, or the advances
  // would not match the total.
  for_each_part(parts, m.repeats, [&](const ScaledPart& p) {
    if (prev) {
      const double max_overlap = std::min(prev->end, p.start);
      // Continues the example of measure_pass: at a ratio of 0.5 the first part advances by 10 - 3
      // + 0.5 * 2 = 8 and the second by 10, which makes the total of 18.
      emit(*prev, prev->full - max_overlap + m.ratio * (max_overlap - min_overlap));
    }
    prev = &p;
  });
  // The last part is still held back here and keeps its full length, just as measure_pass counted
  // it.
  if (prev) emit(*prev, prev->full);
  f.glyphs = std::move(glyphs);

  if (axis == Axis::Horizontal) {
    f.width = m.total;
    const double up = ascent.value_or(0), down = descent.value_or(0);
    f.baseline = up;
    f.height = finite_or_zero(up + down);
    f.accent_attach = AccentAttach{m.total / 2, m.total / 2};
  } else {
    f.height = m.total;
    // The old baseline belonged to the replaced glyph. For this axis assemble_stretched_glyph
    // calls center_on_axis afterwards, which sets a new one.
    f.baseline.reset();
    f.width = widest;
  }
  f.italics_correction = scaled(f, assembly.italics_correction);
  // The width set above holds no italics correction, and this flag keeps current_extent from
  // subtracting one.
  f.extended_shape = true;
}

// Steps 1-5: nothing when big enough or the font has no construction, else
// a variant, else the assembly.
void grow(EngineContext& engine, GlyphFragment& f, Axis axis, double target, double short_fall) {
  const double extent = current_extent(f, axis);
  // The short fall is the amount by which a glyph may miss the target and still count as big
  // enough.
  if (extent >= target - short_fall) return;
  const GlyphId glyph = f.glyphs.front().id;
  if (!has_math_table(*f.font)) return;
  std::vector<GlyphVariant> variants = glyph_variants(*f.font, glyph, axis);
  std::optional<GlyphAssembly> assembly = glyph_assembly(*f.font, glyph, axis);
  if (variants.empty() && !assembly) return;

  GlyphId chosen = glyph;
  double size = extent;
  if (!variants.empty()) {
    // Takes the first variant in the font's order that is big enough. If none is, the last one
    // stands in, and it is used only when there is no assembly to build instead.
    auto fits = std::find_if(variants.begin(), variants.end(), [&](const GlyphVariant& v) {
      return scaled(f, v.advance) >= target - short_fall;
    });
    const GlyphVariant& v = fits != variants.end() ? *fits : variants.back();
    chosen = v.glyph;
    size = scaled(f, v.advance);
  }
  if (size >= target - short_fall || !assembly) {
    const double upem = units_per_em(f);
    // Starts from the chosen glyph's plain advances, because update_glyph_metrics adds the italics
    // correction to them. The source fields are read from the old first glyph before assign
    // overwrites it.
    Glyph g;
    g.id = chosen;
    g.x_advance = finite_or_zero(glyph_h_advance(*f.font, chosen) / upem);
    g.y_advance = finite_or_zero(glyph_v_advance(*f.font, chosen).value_or(0) / upem);
    g.range_start = f.glyphs.front().range_start;
    g.range_end = f.glyphs.front().range_end;
    g.span = f.glyphs.front().span;
    g.span_offset = f.glyphs.front().span_offset;
    f.glyphs.assign(1, g);
    update_glyph_metrics(f);
    return;
  }
  assemble(engine, f, axis, *assembly, target,
           scaled(f, min_connector_overlap(*f.font, axis)));
}

}  // namespace

// Resolves one request to a target length and says whether the font can stretch the glyph along
// this axis, or else whether the glyph misses the target. Target and short fall are lengths at
// this point.
StretchOutcome evaluate_stretch_request(const GlyphFragment& f,
                                        const library::math::StretchRequest& request, Axis axis,
                                        bool has_horizontal, bool has_vertical) {
  using library::math::StretchMode;
  if (request.mode == StretchMode::None) return {};
  double r = request.target.ratio, a = request.target.abs;
  if (request.mode == StretchMode::Nested) {
    // With a reference size the outer ratio and length replace the inner ones, since they apply to
    // that size directly. Without one the outer target is applied to the inner: 50% + 2 inside
    // 200% + 1 becomes 100% + 5, so a base of 10 gives 15.
    if (request.reference_size) {
      r = request.outer_ratio;
      a = request.outer_abs;
    } else {
      a = finite_or_zero(request.outer_abs + finite_or_zero(request.outer_ratio * a));
      r = finite_or_zero(request.outer_ratio * r);
    }
  }
  double base;
  if (request.reference_size) {
    // The reference size wins. Next, a large operator in display size measures vertically from the
    // font's minimum height for such operators, and anything else from its own size.
    base = *request.reference_size;
  } else if (axis == Axis::Vertical && f.cls == MathClass::Large &&
             f.math_size == MathSize::Display && f.font) {
    base = finite_or_zero(font_math_constants(f.font->font()).display_operator_min_height *
                          f.font_size);
  } else {
    base = axis == Axis::Horizontal ? f.width : f.height;
  }
  const double target = finite_or_zero(finite_or_zero(r * base) + a);
  const double short_fall = finite_or_zero(
      request.short_fall * request.reference_font_size.value_or(f.font_size));
  // Answers Stretch without comparing sizes; grow later leaves the glyph as it is if it already
  // suffices.
  if (axis == Axis::Horizontal ? has_horizontal : has_vertical)
    return {StretchOutcome::Kind::Stretch, target, short_fall};

  double extent = current_extent(f, axis);
  if (f.font && !f.glyphs.empty())
    if (std::optional<GlyphBox> box = glyph_bounds(*f.font, f.glyphs.front().id)) {
      // Without a construction the glyph stays as it is, so its ink counts too: one whose box
      // reaches the target is not reported as unmet even if its advance does not.
      const double ink = axis == Axis::Horizontal ? scaled(f, box->x_max - box->x_min)
                                                  : scaled(f, box->y_max - box->y_min);
      extent = std::max(extent, ink);
    }
  if (extent < target - short_fall) return {StretchOutcome::Kind::Unmet, target, short_fall};
  return {};
}

// A construction on one axis wins over an unmet request on the other, and constructions on both
// are a conflict only if both axes are actually requested.
StretchDecision decide_stretch_axis(const GlyphFragment& f,
                                    const library::math::StretchRequest& horizontal,
                                    const library::math::StretchRequest& vertical) {
  bool has_h = false, has_v = false;
  if (f.font && !f.glyphs.empty()) {
    has_v = has_construction(*f.font, f.glyphs.front().id, Axis::Vertical);
    has_h = has_construction(*f.font, f.glyphs.front().id, Axis::Horizontal);
  }
  using K = StretchOutcome::Kind;
  const StretchOutcome h = evaluate_stretch_request(f, horizontal, Axis::Horizontal, has_h, has_v);
  const StretchOutcome v = evaluate_stretch_request(f, vertical, Axis::Vertical, has_h, has_v);
  if (h.kind == K::Stretch && v.kind == K::Stretch) return {StretchDecision::Kind::Conflict};
  if (h.kind == K::Stretch)
    return {StretchDecision::Kind::Stretch, Axis::Horizontal, h.target, h.short_fall};
  if (v.kind == K::Stretch)
    return {StretchDecision::Kind::Stretch, Axis::Vertical, v.target, v.short_fall};
  if (h.kind == K::Unmet || v.kind == K::Unmet) return {StretchDecision::Kind::Unmet};
  return {};
}

// A vertical request centres the fragment even when grow changed nothing, so a glyph that was
// already tall enough is placed like a stretched one.
void assemble_stretched_glyph(EngineContext& engine, GlyphFragment& fragment, Axis axis,
                              double target, double short_fall) {
  if (fragment.font && !fragment.glyphs.empty()) grow(engine, fragment, axis, target, short_fall);
  if (axis == Axis::Vertical) center_on_axis(fragment);
}

// Recomputes the metrics from the glyphs' advances and the first glyph's font data. The glyphs
// need fresh advances: each call adds the italics correction to the first advance again unless the
// shape is extended.
void update_glyph_metrics(GlyphFragment& f) {
  if (!f.font || f.glyphs.empty()) return;
  const FontInstance& font = *f.font;
  const double upem = font.font().units_per_em();
  const GlyphId first = f.glyphs.front().id;
  // Summed before the correction is added below, because the accent positions start from the bare
  // width. A bare width of 10 and a correction of 2 attach accents at 6 on top, unless the font
  // gives a position, and at 4 below.
  double width0 = 0;
  for (const Glyph& g : f.glyphs) width0 += g.x_advance;
  width0 = finite_or_zero(width0 * f.font_size);

  double italics = 0;
  bool extended = false;
  std::optional<double> top;
  if (has_math_table(font)) {
    italics = finite_or_zero(glyph_italics_correction(font, first) / upem);
    extended = is_extended_shape(font, first);
    if (std::optional<double> t = glyph_top_accent_attachment(font, first))
      top = finite_or_zero(*t / upem * f.font_size);
  }
  if (!extended) f.glyphs.front().x_advance += italics;

  double width = 0;
  for (const Glyph& g : f.glyphs) width += g.x_advance;
  f.width = finite_or_zero(width * f.font_size);
  f.italics_correction = finite_or_zero(italics * f.font_size);
  f.extended_shape = extended;
  f.accent_attach.top = top ? *top : finite_or_zero((width0 + f.italics_correction) / 2);
  f.accent_attach.bottom = finite_or_zero((width0 - f.italics_correction) / 2);

  double ascent = 0, descent = 0;
  // Height comes from the first glyph's box alone: y_max 700 and y_min -200 at 1000 units per em
  // and size 10 give an ascent of 7, a descent of 2 and a height of 9.
  if (std::optional<GlyphBox> box = glyph_bounds(font, first)) {
    ascent = finite_or_zero(box->y_max / upem * f.font_size);
    descent = finite_or_zero(-box->y_min / upem * f.font_size);
  }
  f.baseline = ascent;
  f.height = finite_or_zero(ascent + descent);
}

// Moves the baseline so that the fragment's middle lies at the axis height above it: a height of
// 20 and an axis of 2.5 put 12.5 above the baseline and 7.5 below.
void center_on_axis(GlyphFragment& f) {
  if (!f.font) return;
  const double axis =
      finite_or_zero(font_math_constants(f.font->font()).axis_height * f.font_size);
  const double old = f.ascent();
  const double baseline = finite_or_zero((f.height + 2 * axis) / 2);
  // Makes up for the moved baseline: the sum of align and ascent stays what it was.
  f.align = finite_or_zero(f.align + old - baseline);
  f.baseline = baseline;
}

void warn_stretch_conflict(EngineContext& engine, SpanBits span) {
  sink_warn_tracked(engine, font_bug_warning(span,
                                             "glyph has both vertical and horizontal "
                                             "constructions",
                                             "this is probably a font bug"));
}

}  // namespace orvel::layout::math
