/*
 * Turns an equation into laid-out output, either as inline pieces that a paragraph can break
 * between or as frames for a block. Both entry points begin with prepare, which picks the font,
 * extends the style chain and resolves the body to a root item, and then lay that root out through
 * a MathContext. An inline run is cut into frames and weak spaces, whose frames are last fitted to
 * the text's edges; a block is gathered in an EquationBuilder and handed to finish_block_equation.
 * The extended chain points into the Prepared value, so that value must stay in place and alive
 * while the chain is in use.
 */
#include "orvel-layout/math/equation.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "orvel-layout/inline/collect.h"
#include "orvel-layout/math/block.h"
#include "orvel-layout/math/context.h"
#include "orvel-layout/math/font.h"
#include "orvel-layout/math/run.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/math/ir/arena.h"
#include "orvel-library/math/ir/resolve.h"
#include "orvel-library/model/par.h"
#include "orvel-library/text/font_info.h"
#include "orvel-library/text/math_constants.h"
#include "orvel-library/text/shaping.h"
#include "orvel-library/text/text_edge.h"
#include "orvel-library/text/text_elem.h"
#include "support/expect.h"

namespace orvel::layout::math {

using namespace library;
using namespace library::math;

namespace {

bool equation_is_block(const EquationElem& equation, const StyleChain& styles) {
  return field_get_or_style<&EquationElem::block>(equation, styles).value_or(false);
}

// The state both entry points share once the items exist.
struct Prepared {
  Rc<const FontInstance> font;
  Styles scale;  // the script-scale entry the chain below points into
  MathArena arena;
  // Empty until prepare succeeds; the entry points dereference it only after that.
  std::optional<MathIrItem> root;
};

// Chooses and checks the font, then resolves the body under the chain
// extended by the font's script percentages (`chain` is set to it).
SourceResult<void> prepare(Prepared& p, StyleChain& chain, const EquationElem& equation,
                           SpanBits span, EngineContext& engine, const Locator& locator,
                           const StyleChain& styles) {
  LW_TRY(p.font, find_math_font(engine, styles, span));
  // This can only warn, so layout goes on with a font not made for math.
  check_math_font(p.font->font().info().flags, engine, span);
  p.scale = Styles{script_scale_style(*p.font)};
  // Linked only once the entry sits in the caller's Prepared; a chain over a local Styles would
  // dangle on return.
  chain = styles.chain(p.scale);
  LW_TRY(MathIrItem root, equation_to_math_ir(equation, engine, locator, p.arena, chain));
  p.root.emplace(std::move(root));
  return {};
}

bool is_lines(const MathIrItem& item) {
  const MathComponent* c = item.as_component();
  return c && c->kind.kind() == MathIrKind::Kind::Lines;
}

// Says whether a piece may end after a fragment of class `cls`. In a = b the cut falls after the
// relation; of two relations in a row only the second can cut, so they stay together. Nothing is
// cut off just before a closing fragment, and a binary or relation at the very end does finish its
// piece.
bool cuts_after(MathClass cls, std::optional<MathClass> next) {
  if (cls == MathClass::Binary) return !next || *next != MathClass::Closing;
  if (cls == MathClass::Relation)
    return !next || (*next != MathClass::Relation && *next != MathClass::Closing);
  return false;
}

// The fragments of an inline equation cut into frames a paragraph may
// break between, each cut followed by weak spacing.
InlineItems cut_inline(std::vector<MathFragment> run) {
  InlineItems items;
  // The fragments wait for the piece's ascent, and go in as fragments so
  // that a glyph's text needs no frame of its own.
  struct Placed {
    MathFragment fragment;
    double x, ascent;
  };
  std::vector<Placed> pending;
  // At most a frame and a weak space per fragment: the pieces vector grew
  // one piece at a time.
  items.pieces.reserve(2 * run.size());
  double x = 0, ascent = 0, descent = 0;
  bool visible = false;
  // Closes the current piece. With a piece ascent of 7, a fragment of ascent 4 goes in at y = 3,
  // so all baselines meet. The running measures are then reset, since x positions count from the
  // start of each piece.
  auto finish = [&] {
    Frame frame(Size{x, finite_sum(ascent, descent)});
    frame.baseline = ascent;
    for (Placed& p : pending)
      push_fragment_frame(frame, Point{p.x, finite_sum(ascent, -p.ascent)}, std::move(p.fragment));
    pending.clear();
    InlineItems::Piece piece;
    piece.is_frame = true;
    piece.frame = std::move(frame);
    items.pieces.push_back(std::move(piece));
    x = ascent = descent = 0;
  };
  auto space = [&](double width) {
    InlineItems::Piece piece;
    piece.amount = width;
    piece.weak = true;
    items.pieces.push_back(std::move(piece));
  };
  for (size_t i = 0; i < run.size(); ++i) {
    MathFragment& f = run[i];
    // `visible` holds only straight after a cut. Spacing found there becomes weak paragraph space,
    // also when several follow each other; spacing elsewhere stays inside its frame.
    if (visible && f.kind() == MathFragment::Kind::Spacing) {
      space(f.width());
      continue;
    }
    // The measures are read here because the fragment is moved into `pending` below.
    const MathClass cls = f.cls();
    const double width = f.width();
    const double f_ascent = f.ascent();
    ascent = std::max(ascent, f_ascent);
    descent = std::max(descent, f.descent());
    pending.push_back(Placed{std::move(f), x, f_ascent});
    x = finite_sum(x, width);
    const bool has_next = i + 1 < run.size();
    // For a, +, a spacing of 2 and b, where the spacing is not Closing, the result is a frame with
    // a and +, a space of 2, and a frame with b. Without the spacing, a space of 0 stands between
    // the frames.
    if (cuts_after(cls, has_next ? std::optional(run[i + 1].cls()) : std::nullopt)) {
      finish();
      visible = true;
      if (has_next && run[i + 1].kind() != MathFragment::Kind::Spacing) space(0);
    } else {
      visible = false;
    }
  }
  // Holds what follows the last cut. An empty run yields no pieces at all, which the caller must
  // handle.
  if (!pending.empty()) finish();
  return items;
}

// Each frame grows to the text's edges and gives up the leading's slack.
void fit_text_edges(InlineItems& items, const FontInstance& font, const StyleChain& styles) {
  // With no field set on the element, the leading can come only from the style chain.
  static const ParElem kUnset{};
  auto leading = field_get_or_style<&ParElem::leading>(kUnset, styles);
  // At a font size of 10 with no leading found, 0.65 em is 6.5 and the slack 4.55.
  const double slack = finite_product(
      0.7, leading ? resolve_abs_em(*leading, styles) : resolve_em(0.65, styles));
  const TopEdge top_edge = text_get<TopEdge>(styles, text_field::kTopEdge, TopEdgeMetric::CapHeight);
  const BottomEdge bottom_edge =
      text_get<BottomEdge>(styles, text_field::kBottomEdge, BottomEdgeMetric::Baseline);
  const FontMetrics& m = font.metrics;
  const TextEdgeMetrics metrics{m.units_per_em, m.ascender, m.cap_height, m.x_height,
                                m.descender};
  const double size = resolve_font_size(styles);
  for (InlineItems::Piece& piece : items.pieces) {
    if (!piece.is_frame) continue;
    Frame& frame = piece.frame;
    const TextEdges edges = resolve_text_edge(font.font(), metrics, top_edge, bottom_edge, size,
                                              TextEdgeBounds::of_box(frame.size.y, frame.baseline));
    // Without a baseline the whole height counts as ascent and the descent is 0.
    const double old_ascent = frame.baseline ? *frame.baseline : frame.size.y;
    const double old_descent = frame.size.y - old_ascent;
    // With a slack of 4.55 and a top edge of 7, an ascent of 12 shrinks to 7.45, while one of 5
    // grows to 7.
    const double new_ascent = std::max(edges.top, finite_sum(old_ascent, -slack));
    const double new_descent = std::max(edges.bottom, finite_sum(old_descent, -slack));
    const double shift = finite_sum(new_ascent, -old_ascent);
    // Entries move with the baseline, by -4.55 or 2 in those cases, so they keep their place
    // relative to it and may reach outside the shrunken frame.
    if (shift != 0 && !frame.empty())
      for (FrameEntry& e : frame.items_mut()) e.pos.y = finite_sum(e.pos.y, shift);
    frame.baseline = new_ascent;
    frame.size.y = finite_sum(new_ascent, new_descent);
  }
}

}  // namespace

// Tries the styled families in order, then the fallbacks, and takes the first that yields an
// instance. Families that are not found, or that carry a `covers` restriction, give a null one and
// are passed over. It is an error only when none is left.
SourceResult<Rc<const FontInstance>> find_math_font(EngineContext& engine,
                                                    const StyleChain& styles, SpanBits span) {
  const FontVariant variant = resolve_font_variant(styles);
  const double size = resolve_font_size(styles);
  const FontVariations variations = text_variations_in(styles);
  const FontFamilies families = resolve_font_list(styles);
  for (std::span<const FontFamily> list : {families.list, families.fallback})
    for (const FontFamily& family : list)
      if (Rc<const FontInstance> font =
              math_font_of_family(engine, variant, size, variations, family))
        return font;
  return support::err(error_at(span, Str("no font could be found")));
}

void check_math_font(uint32_t info_flags, EngineContext& engine, SpanBits span) {
  if (info_flags & kFontMath) return;
  Diagnostic d;
  d.severity = Severity::Warning;
  d.span = span;
  d.message = Str("current font is not designed for math");
  d = add_hints_to_diagnostic(std::move(d), {Str("rendering may be poor")});
  sink_warn_tracked(engine, std::move(d));
}

// Carries the font's two script percentages as an equation property, so the body is resolved with
// the values of the font actually chosen.
Style script_scale_style(const FontInstance& font) {
  const MathConstants& m = font_math_constants(font.font());
  return make_property(element_record<EquationElem>(), kEquationScriptScale,
                       ScriptScale{m.script_percent_scale_down, m.script_script_percent_scale_down},
                       kDetachedSpan);
}

SourceResult<InlineItems> layout_equation_inline(const EquationElem& equation, SpanBits span,
                                                 EngineContext& engine, const Locator& locator,
                                                 const StyleChain& styles, Size region) {
  // Calling this for a block equation is a caller's mistake, so it throws instead of returning an
  // error result.
  if (equation_is_block(equation, styles))
    throw support::InvariantFailure("assertion failed: !elem.block.get(styles)");
  Prepared p;
  StyleChain chain;
  LW_TRY_VOID(prepare(p, chain, equation, span, engine, locator, styles));
  MathContext ctx(engine, p.font, region);
  InlineItems items;
  // Several lines become one frame, which the paragraph cannot break.
  if (is_lines(*p.root)) {
    LW_TRY(MathFragment one, ctx.layout_into_fragment(*p.root, chain));
    InlineItems::Piece piece;
    piece.is_frame = true;
    piece.frame = std::move(one).into_frame();
    items.pieces.push_back(std::move(piece));
  } else {
    LW_TRY(std::vector<MathFragment> run, ctx.layout_into_run(*p.root, chain));
    items = cut_inline(std::move(run));
  }
  // An empty equation still gets one frame, which the fitting below raises to at least the text's
  // edges.
  if (items.pieces.empty()) {
    InlineItems::Piece piece;
    piece.is_frame = true;
    items.pieces.push_back(std::move(piece));
  }
  fit_text_edges(items, *p.font, chain);
  return items;
}

SourceResult<std::vector<Frame>> layout_equation_block(const EquationElem& equation,
                                                       SpanBits span, EngineContext& engine,
                                                       const Locator& locator,
                                                       const StyleChain& styles,
                                                       const Regions& regions) {
  if (!equation_is_block(equation, styles))
    throw support::InvariantFailure("assertion failed: elem.block.get(styles)");
  Prepared p;
  StyleChain chain;
  LW_TRY_VOID(prepare(p, chain, equation, span, engine, locator, styles));
  // The height comes from `regions.full`, not from the current region's own height.
  MathContext ctx(engine, p.font, Size{regions.size.x, regions.full});
  EquationBuilder builder;
  if (is_lines(*p.root)) {
    LW_TRY(builder, layout_lines(p.root->component().kind.lines().rows, ctx, chain));
  } else {
    LW_TRY(std::vector<MathFragment> run, ctx.layout_into_run(*p.root, chain));
    Frame frame = run_line_frame(std::move(run));
    // The size is read before the frame is moved into the only row, placed at the origin.
    builder.size = frame.size;
    builder.rows.emplace_back(std::move(frame), Point{0, 0});
  }
  return finish_block_equation(std::move(builder), equation, span, engine, locator, chain,
                               regions);
}

}  // namespace orvel::layout::math
