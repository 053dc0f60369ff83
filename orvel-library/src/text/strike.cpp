/*
 * Turns a strike or overline element and the styles around it into a Decoration whose offset and
 * extent are plain numbers. Each builder reads the text size from the chain once, fills in the
 * line's settings with fallbacks, and resolves the relative lengths against that size.
 */
#include "orvel-library/text/strike.h"

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::library {

template const ElementRecord& element_record<StrikeElem>();
template const ElementRecord& element_record<OverlineElem>();

namespace {

// The em part scales with the font size: 1pt + 0.1em at size 10 gives 2.
double resolve(const Length& l, double font_size) { return l.abs + l.em * font_size; }

// An unset offset and one set without a length both give nullopt, so the finished line does not
// tell them apart.
std::optional<double> resolve_offset(const std::optional<DecoOffset>& o, double font_size) {
  if (!o || !o->v) return std::nullopt;
  return resolve(*o->v, font_size);
}

}  // namespace

Decoration strike_decoration(const StrikeElem& elem, const StyleChain& chain) {
  using E = StrikeElem;
  const double size = text_size_in(chain);
  DecorationLine::Strikethrough line;
  // The stand-in stroke holds absolute lengths already.
  line.stroke = field_get_or_style<&E::stroke>(elem, chain).value_or(DecoStroke{});
  line.offset = resolve_offset(field_get_or_style<&E::offset>(elem, chain), size);
  line.background = field_get_or_style<&E::background>(elem, chain).value_or(false);
  const Length extent = field_get_or_style<&E::extent>(elem, chain).value_or(Length{});
  return Decoration{{std::move(line)}, resolve(extent, size)};
}

Decoration overline_decoration(const OverlineElem& elem, const StyleChain& chain) {
  using E = OverlineElem;
  const double size = text_size_in(chain);
  DecorationLine::Overline line;
  line.stroke = field_get_or_style<&E::stroke>(elem, chain).value_or(DecoStroke{});
  line.offset = resolve_offset(field_get_or_style<&E::offset>(elem, chain), size);
  // Unlike a strikethrough, an overline carries evade, which is on unless set otherwise.
  line.evade = field_get_or_style<&E::evade>(elem, chain).value_or(true);
  line.background = field_get_or_style<&E::background>(elem, chain).value_or(false);
  const Length extent = field_get_or_style<&E::extent>(elem, chain).value_or(Length{});
  return Decoration{{std::move(line)}, resolve(extent, size)};
}

}  // namespace orvel::library
