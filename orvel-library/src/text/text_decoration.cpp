/*
 * Compares, hashes and prints text decorations, and moves them into and out of style chains.
 * Operations on a Decoration dispatch on the kind of line in its variant, so a new kind needs its
 * own line_eq, hash_line and debug_line. The fields compared for a kind are also the ones hashed,
 * and the two must stay in step. apply_decoration puts one decoration on a body as a style
 * property; text_decorations_in later walks the chain and joins the lists it meets, outer before
 * inner.
 */
#include "orvel-library/text/text_decoration.h"

#include <bit>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/debug.h"
#include "orvel-library/foundations/number_format.h"
#include "orvel-library/text/feature_values.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::library {
namespace {

using Line = DecorationLine;

void write_f64(DynHasher& h, double v) { h.write_u64(std::bit_cast<uint64_t>(v)); }

// The tag byte keeps an absent offset apart from an offset of 0: the first writes a lone 0, the
// second a 1 and then the number.
void hash_offset(DynHasher& h, const std::optional<double>& o) {
  h.write_u8(o ? 1 : 0);
  if (o) write_f64(h, *o);
}

// Covers the same fields as fixed_stroke_eq; a field added to one belongs in the other as well.
void hash_fixed_stroke(DynHasher& h, const std::optional<FixedStroke>& s) {
  h.write_u8(s ? 1 : 0);
  if (!s) return;
  hash_paint_dyn(s->paint, h);
  write_f64(h, s->thickness);
  h.write_u8(static_cast<uint8_t>(s->cap));
  h.write_u8(static_cast<uint8_t>(s->join));
  h.write_u8(s->dash ? 1 : 0);
  if (s->dash) {
    // The count marks where the dash lengths end, so that the phase after them cannot pass for one
    // more dash.
    h.write_len(s->dash->array.size());
    for (double d : s->dash->array) write_f64(h, d);
    write_f64(h, s->dash->phase);
  }
  write_f64(h, s->miter_limit);
}

bool fixed_stroke_eq(const std::optional<FixedStroke>& a, const std::optional<FixedStroke>& b) {
  // If either stroke is absent, they are equal just when both are. Past this line both can be
  // dereferenced.
  if (!a || !b) return a.has_value() == b.has_value();
  // Presence is settled first, so testing a->dash alone is enough before b->dash is read below.
  if (a->dash.has_value() != b->dash.has_value()) return false;
  if (a->dash && (a->dash->array != b->dash->array || a->dash->phase != b->dash->phase))
    return false;
  return paint_eq(a->paint, b->paint) && a->thickness == b->thickness && a->cap == b->cap &&
         a->join == b->join && a->miter_limit == b->miter_limit;
}

bool line_eq(const Line::Underline& a, const Line::Underline& b) {
  return deco_stroke_eq(a.stroke, b.stroke) && a.offset == b.offset && a.evade == b.evade &&
         a.background == b.background;
}
bool line_eq(const Line::Strikethrough& a, const Line::Strikethrough& b) {
  return deco_stroke_eq(a.stroke, b.stroke) && a.offset == b.offset &&
         a.background == b.background;
}
bool line_eq(const Line::Overline& a, const Line::Overline& b) {
  return deco_stroke_eq(a.stroke, b.stroke) && a.offset == b.offset && a.evade == b.evade &&
         a.background == b.background;
}
bool line_eq(const Line::Highlight& a, const Line::Highlight& b) {
  // The presence check comes first so that both fills hold a paint by the time they are
  // dereferenced.
  if (a.fill.has_value() != b.fill.has_value() || (a.fill && !paint_eq(*a.fill, *b.fill)))
    return false;
  const auto& x = a.stroke;
  const auto& y = b.stroke;
  return fixed_stroke_eq(x.left, y.left) && fixed_stroke_eq(x.top, y.top) &&
         fixed_stroke_eq(x.right, y.right) && fixed_stroke_eq(x.bottom, y.bottom) &&
         FieldType<TopEdge>::eq(a.top_edge, b.top_edge) &&
         FieldType<BottomEdge>::eq(a.bottom_edge, b.bottom_edge) && a.radius == b.radius;
}

void hash_line(DynHasher& h, const Line::Underline& l) {
  hash_deco_stroke(h, l.stroke);
  hash_offset(h, l.offset);
  h.write_u8(l.evade ? 1 : 0);
  h.write_u8(l.background ? 1 : 0);
}
void hash_line(DynHasher& h, const Line::Strikethrough& l) {
  hash_deco_stroke(h, l.stroke);
  hash_offset(h, l.offset);
  h.write_u8(l.background ? 1 : 0);
}
void hash_line(DynHasher& h, const Line::Overline& l) {
  hash_deco_stroke(h, l.stroke);
  hash_offset(h, l.offset);
  h.write_u8(l.evade ? 1 : 0);
  h.write_u8(l.background ? 1 : 0);
}
void hash_line(DynHasher& h, const Line::Highlight& l) {
  h.write_u8(l.fill ? 1 : 0);
  if (l.fill) hash_paint_dyn(*l.fill, h);
  // The sides go in a fixed order, so a stroke on the left alone feeds the hash differently from
  // the same stroke on the top alone.
  for (const auto* side : {&l.stroke.left, &l.stroke.top, &l.stroke.right, &l.stroke.bottom})
    hash_fixed_stroke(h, *side);
  FieldType<TopEdge>::hash(h, l.top_edge);
  FieldType<BottomEdge>::hash(h, l.bottom_edge);
  for (const AbsRel* c : {&l.radius.top_left, &l.radius.top_right, &l.radius.bottom_right,
                          &l.radius.bottom_left}) {
    write_f64(h, c->abs);
    write_f64(h, c->ratio);
  }
}

// The number is wrapped as a Length with no em part, so that it prints in the same form as other
// lengths.
std::string debug_offset(const std::optional<double>& o) {
  return o ? "Some(" + FieldType<Length>::debug(Length{*o, 0}) + ")" : "None";
}
std::string debug_flag(const char* name, bool v) { return std::string(", ") + name + (v ? ": true" : ": false"); }

std::string debug_line(const Line::Underline& l) {
  return "Underline { stroke: " + debug_deco_stroke(l.stroke) + ", offset: " + debug_offset(l.offset) +
         debug_flag("evade", l.evade) + debug_flag("background", l.background) + " }";
}
std::string debug_line(const Line::Strikethrough& l) {
  return "Strikethrough { stroke: " + debug_deco_stroke(l.stroke) +
         ", offset: " + debug_offset(l.offset) + debug_flag("background", l.background) + " }";
}
std::string debug_line(const Line::Overline& l) {
  return "Overline { stroke: " + debug_deco_stroke(l.stroke) + ", offset: " + debug_offset(l.offset) +
         debug_flag("evade", l.evade) + debug_flag("background", l.background) + " }";
}
std::string debug_side(const std::optional<FixedStroke>& s) {
  if (!s) return "None";
  std::string out = "Some(";
  // The formatter appends to out, so the opening text has to be in place before it runs.
  DebugFormatter f(out);
  debug_fixed_stroke(f, *s);
  return out + ")";
}

// A ratio in percent, a length in points, or both joined.
std::string debug_abs_rel(const AbsRel& r) {
  // A ratio of 0.5 prints as 50%, followed by a plus and the length when abs is not 0. With both
  // parts 0 the length is printed, so the text is not empty.
  const std::string len = FieldType<Length>::debug(Length{r.abs, 0});
  if (r.ratio == 0) return len;
  std::string pct = std::string(format_float(r.ratio * 100).view()) + "%";
  return r.abs == 0 ? pct : pct + " + " + len;
}

std::string debug_sides(const Sides<std::optional<FixedStroke>>& s) {
  // Four equal sides collapse into one entry. Absent sides compare equal too, so a highlight
  // without strokes prints Sides::splat(None).
  if (fixed_stroke_eq(s.left, s.top) && fixed_stroke_eq(s.left, s.right) &&
      fixed_stroke_eq(s.left, s.bottom))
    return "Sides::splat(" + debug_side(s.left) + ")";
  return "Sides { left: " + debug_side(s.left) + ", top: " + debug_side(s.top) +
         ", right: " + debug_side(s.right) + ", bottom: " + debug_side(s.bottom) + " }";
}

std::string debug_corners(const Corners<AbsRel>& c) {
  if (c.is_uniform()) return "Corners::splat(" + debug_abs_rel(c.top_left) + ")";
  return "Corners { top_left: " + debug_abs_rel(c.top_left) +
         ", top_right: " + debug_abs_rel(c.top_right) +
         ", bottom_right: " + debug_abs_rel(c.bottom_right) +
         ", bottom_left: " + debug_abs_rel(c.bottom_left) + " }";
}

std::string debug_line(const Line::Highlight& l) {
  return "Highlight { fill: " + (l.fill ? "Some(" + debug_paint(*l.fill) + ")" : std::string("None")) +
         ", stroke: " + debug_sides(l.stroke) + ", top_edge: " + FieldType<TopEdge>::debug(l.top_edge) +
         ", bottom_edge: " + FieldType<BottomEdge>::debug(l.bottom_edge) +
         ", radius: " + debug_corners(l.radius) + " }";
}

}  // namespace

// The first decoration has a slot of its own and the later ones go to rest_, so a list of one puts
// nothing into rest_. Insertion order is list order.
void Decorations::push_back(Decoration d) {
  if (!first_)
    first_ = std::move(d);
  else
    rest_.push_back(std::move(d));
}

// Copies the outer list and appends this one, leaving both inputs as they were: [strike] after
// [underline] gives [underline, strike].
Decorations Decorations::after(const Decorations& outer) const {
  Decorations out = outer;
  for (size_t i = 0; i < size(); ++i) out.push_back((*this)[i]);
  return out;
}

bool decoration_eq(const Decoration& a, const Decoration& b) {
  // The variant indexes must match before the visit, since std::get with the type held by a would
  // throw if b held another kind.
  if (a.extent != b.extent || a.line.v.index() != b.line.v.index()) return false;
  return std::visit(
      [&](const auto& x) {
        return line_eq(x, std::get<std::remove_cvref_t<decltype(x)>>(b.line.v));
      },
      a.line.v);
}

void hash_decoration(DynHasher& h, const Decoration& d) {
  // An underline and an overline hash the same fields, so the variant index goes in first to tell
  // them apart.
  h.write_len(d.line.v.index());
  std::visit([&](const auto& l) { hash_line(h, l); }, d.line.v);
  write_f64(h, d.extent);
}

std::string debug_decoration(const Decoration& d) {
  return "Decoration { line: " + std::visit([](const auto& l) { return debug_line(l); }, d.line.v) +
         ", extent: " + FieldType<Length>::debug(Length{d.extent, 0}) + " }";
}

bool FieldType<Decorations>::eq(const Decorations& a, const Decorations& b) {
  // Order counts: the same decorations listed in a different order are not equal.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!decoration_eq(a[i], b[i])) return false;
  return true;
}

std::string FieldType<Decorations>::debug(const Decorations& d) {
  std::string out = "[";
  for (size_t i = 0; i < d.size(); ++i) out += (i ? ", " : "") + debug_decoration(d[i]);
  return out + "]";
}

// The new property holds just this decoration. Those set further out are not copied here but
// joined when text_decorations_in walks the chain.
Value apply_decoration(Value body, Decoration decoration) {
  return content_styled(std::move(body),
                        text_property(text_field::kDecorations, Decorations(std::move(decoration))));
}

Decorations text_decorations_in(const StyleChain& chain) {
  // The walk meets the innermost setting first; each one met is outer to
  // what was gathered so far.
  Decorations acc;
  // The callback returns true so that the walk goes on to the outermost setting, because
  // decorations add up instead of replacing one another. For a strike inside an underline, acc is
  // [strike] after the first match and [underline, strike] after the second.
  chain.for_each_match(&element_record<TextElem>(), text_field::kDecorations,
                       [&](const PropertyValue& pv) {
                         // The type id is compared before the opaque pointer is read as
                         // Decorations, as a static_cast from it checks nothing.
                         if (pv.type_id() != TypedProperty<Decorations>::id())
                           style_value_type_mismatch(element_record<TextElem>(),
                                                     text_field::kDecorations, pv);
                         acc = acc.after(*static_cast<const Decorations*>(pv.as_opaque()));
                         return true;
                       });
  return acc;
}

}  // namespace orvel::library
