// The decoration rules: every setting read through the chain and resolved
// here, once, so that text runs only draw.
#include "orvel-layout/rules/deco.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/text/highlight.h"
#include "orvel-library/text/strike.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-library/text/underline.h"

namespace orvel::layout {

using namespace library;

namespace {

// The stroke's lengths made absolute, kept as lengths without an em part:
// the decoration list stores strokes in the language's stroke form.
LengthStroke resolve_deco_lengths(const LengthStroke& s, const StyleChain& chain) {
  LengthStroke out = s;
  if (s.thickness.custom)
    out.thickness = Smart<Length>::of(Length{resolve_abs_em(*s.thickness.custom, chain), 0});
  if (s.dash.custom && *s.dash.custom) {
    DashPattern<double> abs = resolve_dash_pattern(**s.dash.custom, chain);
    DashPattern<Length> back;
    back.array.reserve(abs.array.size());
    for (const DashLength<double>& e : abs.array)
      back.array.push_back(e.line_width ? DashLength<Length>::dot()
                                        : DashLength<Length>::of(Length{e.length, 0}));
    back.phase = Length{abs.phase, 0};
    out.dash = Smart<std::optional<DashPattern<Length>>>::of(std::move(back));
  }
  return out;
}

// Auto (on either side of the fold) stores a stroke with every part unset:
// the drawing then takes the text's paint and the font's thickness.
DecoStroke resolve_deco_stroke(const std::optional<DecoStroke>& folded,
                               const StyleChain& chain) {
  if (!folded || folded->is_auto()) return DecoStroke{LengthStroke{}};
  return DecoStroke{resolve_deco_lengths(*folded->stroke, chain)};
}

std::optional<double> resolve_offset(const std::optional<DecoOffset>& o, const StyleChain& chain) {
  if (!o || !o->v) return std::nullopt;
  return resolve_abs_em(*o->v, chain);
}

double resolve_extent(const std::optional<Length>& l, const StyleChain& chain) {
  return l ? resolve_abs_em(*l, chain) : 0.0;
}

template <class E>
const E& elem_of(const Value& v) {
  return static_cast<const E&>(*v.as_content().header);
}

Value decorated(const ContentValue& body, Decoration d) {
  return style_with_decoration(body.v, Decorations(std::move(d)));
}

}  // namespace

Value style_with_decoration(Value content, Decorations decorations) {
  // content_styled puts the entry first in a styled element's own list,
  // copying a shared element first, and wraps anything else.
  return content_styled(std::move(content),
                        text_property(text_field::kDecorations, std::move(decorations)));
}

namespace {

// The three lines share their settings; strike has no evade.
template <class E, class Line>
Value line_rule(const Value& v, const StyleChain& styles) {
  const E& elem = elem_of<E>(v);
  Line line;
  line.stroke = resolve_deco_stroke(field_get_or_style<&E::stroke>(elem, styles), styles);
  line.offset = resolve_offset(field_get_or_style<&E::offset>(elem, styles), styles);
  if constexpr (requires { line.evade; })
    line.evade = field_get_or_style<&E::evade>(elem, styles).value_or(true);
  line.background = field_get_or_style<&E::background>(elem, styles).value_or(false);
  double extent = resolve_extent(field_get_or_style<&E::extent>(elem, styles), styles);
  return decorated(elem.body, Decoration{{std::move(line)}, extent});
}

}  // namespace

SourceResult<Value> underline_rule(const Value& v, EngineContext&, StyleChain styles) {
  return line_rule<UnderlineElem, DecorationLine::Underline>(v, styles);
}

SourceResult<Value> overline_rule(const Value& v, EngineContext&, StyleChain styles) {
  return line_rule<OverlineElem, DecorationLine::Overline>(v, styles);
}

SourceResult<Value> strike_rule(const Value& v, EngineContext&, StyleChain styles) {
  return line_rule<StrikeElem, DecorationLine::Strikethrough>(v, styles);
}

SourceResult<Value> highlight_rule(const Value& v, EngineContext&, StyleChain styles) {
  using E = HighlightElem;
  const E& elem = elem_of<E>(v);
  DecorationLine::Highlight line;
  line.fill = field_get_or_style<&E::fill>(elem, styles).value_or(OptionalPaint(default_highlight_fill()));
  SidesStroke sides = field_get_or_style<&E::stroke>(elem, styles).value_or(SidesStroke{});
  auto fix_side = [&](const SideStroke& side) -> std::optional<FixedStroke> {
    if (!side.stroke()) return std::nullopt;
    return fix_stroke(resolve_stroke(*side.stroke(), styles));
  };
  line.stroke = sides.map(fix_side);
  line.top_edge = field_get_or_style<&E::top_edge>(elem, styles).value_or(TopEdgeMetric::Ascender);
  line.bottom_edge =
      field_get_or_style<&E::bottom_edge>(elem, styles).value_or(BottomEdgeMetric::Descender);
  CornersRel radius = field_get_or_style<&E::radius>(elem, styles).value_or(CornersRel{});
  line.radius = radius.map([&](const OptRel& c) {
    if (!c.v) return AbsRel{};
    return AbsRel{resolve_abs_em(c.v->len, styles), c.v->ratio.v};
  });
  double extent = resolve_extent(field_get_or_style<&E::extent>(elem, styles), styles);
  return decorated(elem.body, Decoration{{std::move(line)}, extent});
}

}  // namespace orvel::layout
