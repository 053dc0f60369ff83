/*
 * Computes an element's style by copying the parent's and laying the declared properties over it
 * one by one. Small parsers turn each kind of value into a typed one and answer bad input with an
 * empty optional, on which compute_style leaves the field as it stands. Declarations apply in the
 * order given, so a later valid fill replaces an earlier one while an unreadable one does not.
 * Font size and weight are worked out against the parent at once, whereas other lengths keep their
 * units and paint references keep their ids.
 */
#include "style.h"

#include <algorithm>
#include <cmath>

namespace orvel::library::svg {

namespace {

constexpr std::string_view kPresentation[] = {
    "clip-path", "clip-rule", "color", "display", "fill", "fill-opacity", "fill-rule", "font-family",
    "font-size", "font-stretch", "font-style", "font-weight", "image-rendering", "letter-spacing", "mask",
    "opacity", "overflow", "stop-color", "stop-opacity", "stroke", "stroke-dasharray", "stroke-dashoffset",
    "stroke-linecap", "stroke-linejoin", "stroke-miterlimit", "stroke-opacity", "stroke-width", "text-anchor",
    "visibility", "word-spacing", "font"};

// Accepts a plain number or a percentage and clamps it: "150%" becomes 1.5 and then 1. A value
// with another unit, such as "5px", is refused rather than clamped.
std::optional<double> parse_opacity(std::string_view v) {
  auto l = parse_length(v);
  if (!l) return std::nullopt;
  double x = l->unit == Length::Unit::Percent ? l->value / 100 : l->value;
  if (l->unit != Length::Unit::None && l->unit != Length::Unit::Percent) return std::nullopt;
  return std::clamp(x, 0.0, 1.0);
}

std::optional<SvgFillRule> parse_rule(std::string_view v) {
  if (v == "nonzero") return SvgFillRule::NonZero;
  if (v == "evenodd") return SvgFillRule::EvenOdd;
  return std::nullopt;
}

// The relative words step by 300 from the parent's weight, held within 100 to 900: bolder gives
// 700 under 400, and 900 under 700. Numbers from 1 to 1000 are taken and rounded.
std::optional<uint16_t> parse_weight(std::string_view v, uint16_t parent) {
  if (v == "normal") return 400;
  if (v == "bold") return 700;
  if (v == "bolder") return static_cast<uint16_t>(std::min(900, parent + 300));
  if (v == "lighter") return static_cast<uint16_t>(std::max(100, parent - 300));
  auto n = parse_number(v);
  if (!n || *n < 1 || *n > 1000) return std::nullopt;
  return static_cast<uint16_t>(std::lround(*n));
}

// The named sizes are fixed, while larger, smaller and percentages scale the parent's size: under
// a parent of 16, "150%" gives 24.
std::optional<double> parse_font_size(std::string_view v, double parent) {
  static constexpr std::pair<std::string_view, double> kNamed[] = {
      {"xx-small", 9}, {"x-small", 10}, {"small", 13}, {"medium", 16},
      {"large", 18},   {"x-large", 24}, {"xx-large", 32}};
  for (auto [name, px] : kNamed)
    if (v == name) return px;
  if (v == "larger") return parent * 1.2;
  if (v == "smaller") return parent / 1.2;
  auto l = parse_length(v);
  if (!l) return std::nullopt;
  if (l->unit == Length::Unit::Percent) return parent * l->value / 100;
  LengthContext ctx;
  // Units that depend on the font size are measured against the parent's, as the element's own is
  // what is being computed.
  ctx.font_size = parent;
  return resolve_length(*l, ctx, LengthAxis::Other);
}

}  // namespace

bool is_presentation_attribute(std::string_view name) {
  return std::find(std::begin(kPresentation), std::end(kPresentation), name) != std::end(kPresentation);
}

// An empty result means the text is not a paint and the caller should keep what it has. That
// differs from a returned spec of kind None, which is the valid value "none".
std::optional<PaintSpec> parse_paint(std::string_view s) {
  s = trim(s);
  PaintSpec p;
  if (s == "none") return p;
  if (s == "currentColor" || s == "currentcolor") {
    p.kind = PaintSpec::Kind::CurrentColor;
    return p;
  }
  std::string_view rest;
  // The text after the reference is its fallback: "url(#g) red" gives the reference plus red. A
  // fallback that does not parse leaves the field empty, and the reference still counts.
  if (auto id = parse_url_ref(s, &rest)) {
    p.kind = PaintSpec::Kind::Url;
    p.url = std::string(*id);
    if (rest == "currentColor") {
      p.fallback_current = true;
    } else if (!rest.empty() && rest != "none") {
      p.fallback = parse_color(rest);
    }
    return p;
  }
  if (s.starts_with("url(")) {
    // A reference into another file: nothing, or its fallback.
    size_t close = s.find(')');
    // A missing bracket is tested for first, because npos + 1 wraps to 0 and the whole text would
    // be taken as the tail.
    std::string_view tail = close == std::string_view::npos ? "" : trim(s.substr(close + 1));
    p.kind = PaintSpec::Kind::Url;
    if (!tail.empty() && tail != "none") p.fallback = parse_color(tail);
    return p;
  }
  auto c = parse_color(s);
  if (!c) return std::nullopt;
  p.kind = PaintSpec::Kind::Color;
  p.color = *c;
  return p;
}

Style compute_style(const Style& parent, const Declarations& declared) {
  Style s = parent;
  // The properties that do not inherit start over.
  s.opacity = 1;
  s.clip_path.clear();
  s.mask.clear();
  s.display = true;
  s.overflow_visible = false;
  s.stop_color = {};
  s.stop_opacity = 1;
  for (const auto& [name, raw] : declared) {
    std::string_view v = trim(raw);
    // Handled ahead of the parsers, which do not know this word. The properties reset above have
    // lost the parent's value, so they fetch it again here.
    if (v == "inherit") {
      if (name == "opacity") s.opacity = parent.opacity;
      else if (name == "clip-path") s.clip_path = parent.clip_path;
      else if (name == "mask") s.mask = parent.mask;
      else if (name == "display") s.display = parent.display;
      else if (name == "overflow") s.overflow_visible = parent.overflow_visible;
      else if (name == "stop-color") s.stop_color = parent.stop_color;
      else if (name == "stop-opacity") s.stop_opacity = parent.stop_opacity;
      continue;  // inherited ones already hold the parent's value
    }
    if (name == "fill") {
      if (auto p = parse_paint(v)) s.fill = *p;
    } else if (name == "stroke") {
      if (auto p = parse_paint(v)) s.stroke = *p;
    } else if (name == "fill-opacity") {
      if (auto o = parse_opacity(v)) s.fill_opacity = *o;
    } else if (name == "stroke-opacity") {
      if (auto o = parse_opacity(v)) s.stroke_opacity = *o;
    } else if (name == "opacity") {
      if (auto o = parse_opacity(v)) s.opacity = *o;
    } else if (name == "fill-rule") {
      if (auto r = parse_rule(v)) s.fill_rule = *r;
    } else if (name == "clip-rule") {
      if (auto r = parse_rule(v)) s.clip_rule = *r;
    } else if (name == "stroke-width") {
      // A negative width is ignored, while zero is a valid width and is kept.
      if (auto l = parse_length(v); l && l->value >= 0) s.stroke_width = *l;
    } else if (name == "stroke-linecap") {
      if (v == "butt") s.cap = SvgLineCap::Butt;
      else if (v == "round") s.cap = SvgLineCap::Round;
      else if (v == "square") s.cap = SvgLineCap::Square;
    } else if (name == "stroke-linejoin") {
      // The two rarer joins are drawn as plain miters.
      if (v == "miter" || v == "miter-clip" || v == "arcs") s.join = SvgLineJoin::Miter;
      else if (v == "round") s.join = SvgLineJoin::Round;
      else if (v == "bevel") s.join = SvgLineJoin::Bevel;
    } else if (name == "stroke-miterlimit") {
      if (auto n = parse_number(v); n && *n >= 1) s.miter_limit = *n;
    } else if (name == "stroke-dasharray") {
      if (v == "none") {
        s.dashes.clear();
      } else if (auto list = parse_length_list(v)) {
        // One negative entry rejects the whole list, and the dashes in force before it stay.
        bool ok = std::all_of(list->begin(), list->end(), [](const Length& l) { return l.value >= 0; });
        if (ok) s.dashes = *list;
      }
    } else if (name == "stroke-dashoffset") {
      // Unlike the dash lengths, the offset may be negative.
      if (auto l = parse_length(v)) s.dash_offset = *l;
    } else if (name == "color") {
      if (auto c = parse_color(v)) s.color = *c;
    } else if (name == "font-size") {
      // Measured against the parent and not against s, so repeated declarations do not compound:
      // under a parent of 16, "200%" given twice yields 32, not 64.
      if (auto f = parse_font_size(v, parent.font_size)) s.font_size = *f;
    } else if (name == "font-family") {
      s.font_family = std::string(v);
    } else if (name == "font-weight") {
      if (auto w = parse_weight(v, parent.font_weight)) s.font_weight = *w;
    } else if (name == "font-style") {
      if (v == "normal") s.font_style = FontStyle::Normal;
      else if (v == "italic") s.font_style = FontStyle::Italic;
      else if (v == "oblique") s.font_style = FontStyle::Oblique;
    } else if (name == "font-stretch") {
      s.font_stretch = std::string(v);
    } else if (name == "letter-spacing") {
      // Here "normal" clears the optional, which keeps "no spacing set" distinct from a spacing of
      // zero.
      if (v == "normal") s.letter_spacing.reset();
      else if (auto l = parse_length(v)) s.letter_spacing = *l;
    } else if (name == "word-spacing") {
      if (v == "normal") s.word_spacing.reset();
      else if (auto l = parse_length(v)) s.word_spacing = *l;
    } else if (name == "text-anchor") {
      if (v == "start") s.anchor = TextAnchor::Start;
      else if (v == "middle") s.anchor = TextAnchor::Middle;
      else if (v == "end") s.anchor = TextAnchor::End;
    } else if (name == "visibility") {
      s.visible = v == "visible";
    } else if (name == "display") {
      s.display = v != "none";
    } else if (name == "overflow") {
      s.overflow_visible = v == "visible" || v == "auto";
    } else if (name == "clip-path") {
      // The reference is kept as text, not looked up here. "none" becomes the empty string, the
      // same state the reset above leaves, so it cancels an earlier declaration.
      s.clip_path = v == "none" ? "" : std::string(v);
    } else if (name == "mask") {
      s.mask = v == "none" ? "" : std::string(v);
    } else if (name == "stop-color") {
      if (v == "currentColor" || v == "currentcolor") s.stop_color = s.color;
      else if (auto c = parse_color(v)) s.stop_color = *c;
    } else if (name == "stop-opacity") {
      if (auto o = parse_opacity(v)) s.stop_opacity = *o;
    } else if (name == "image-rendering") {
      // Other values, such as "auto", switch off a setting that came down from the parent.
      s.pixelated = v == "pixelated" || v == "optimizeSpeed" || v == "crisp-edges";
    }
  }
  return s;
}

}  // namespace orvel::library::svg
