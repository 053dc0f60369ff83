/*
 * Compares, hashes, prints, folds and converts strokes whose lengths are already absolute numbers.
 * A length-based stroke enters through resolve_stroke_shared, is laid over another by
 * fold_resolved_stroke_side, and goes back to length form through stroke_from_resolved. Each part
 * of a stroke can be auto, a null ResolvedStroke means no stroke, and a ResolvedStrokeSide adds a
 * further state for a side that was not set. Equality and hashing go through the same parts, so a
 * new part has to be added to both.
 */
#include "orvel-library/layout/grid/resolved_stroke.h"

#include <bit>

#include "orvel-library/foundations/debug.h"
#include "orvel-library/visualize/visual_debug.h"

namespace orvel::library {

namespace {

// Two autos are equal, and an auto never equals a custom value, whatever that value is. `eq` runs
// only when both values exist.
template <class T, class Eq>
bool smart_parts_eq(const Smart<T>& a, const Smart<T>& b, Eq&& eq) {
  if (a.is_auto() || b.is_auto()) return a.is_auto() == b.is_auto();
  return eq(*a.custom, *b.custom);
}

bool abs_dash_eq(const std::optional<DashPattern<double>>& a,
                 const std::optional<DashPattern<double>>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  // The sizes are compared first so that the loop can index both arrays with one counter.
  if (a->array.size() != b->array.size() || a->phase != b->phase) return false;
  for (size_t i = 0; i < a->array.size(); ++i) {
    const auto &x = a->array[i], &y = b->array[i];
    // An entry that follows the line width has no meaningful length, so its length is ignored
    // here, and hash_abs_stroke leaves it out too.
    if (x.line_width != y.line_width) return false;
    if (!x.line_width && x.length != y.length) return false;
  }
  return true;
}

template <class T, class W>
void debug_smart_part(DebugFormatter& f, const Smart<T>& s, W&& write) {
  if (!s.custom) {
    f.write("Auto");
    return;
  }
  DebugBuilder::tuple(f, "Custom").item([&](DebugFormatter& g) { write(g, *s.custom); }).finish();
}

void debug_abs_dash(DebugFormatter& f, const DashPattern<double>& d) {
  DebugBuilder::record(f, "DashPattern")
      .field("array",
             [&](DebugFormatter& g) {
               // The builder is kept in a variable because the number of entries is known only at
               // run time. It is finished once, after the loop.
               auto list = DebugBuilder::list(g);
               for (const DashLength<double>& e : d.array)
                 list.item([&](DebugFormatter& h) {
                   if (e.line_width) {
                     h.write("LineWidth");
                   } else {
                     DebugBuilder::tuple(h, "Length")
                         .item([&](DebugFormatter& k) { debug_abs_pt(k, e.length); })
                         .finish();
                   }
                 });
               list.finish();
             })
      .field("phase", [&](DebugFormatter& g) { debug_abs_pt(g, d.phase); })
      .finish();
}

Length abs_length(double abs) { return Length{abs, 0}; }

}  // namespace

bool abs_stroke_eq(const AbsStroke& a, const AbsStroke& b) {
  auto same = [](const auto& x, const auto& y) { return x == y; };
  return smart_parts_eq(a.paint, b.paint, [](const Paint& x, const Paint& y) { return paint_eq(x, y); }) &&
         smart_parts_eq(a.thickness, b.thickness, same) && smart_parts_eq(a.cap, b.cap, same) &&
         smart_parts_eq(a.join, b.join, same) && smart_parts_eq(a.dash, b.dash, abs_dash_eq) &&
         smart_parts_eq(a.miter_limit, b.miter_limit, same);
}

// The same shared stroke, or two nulls, is settled by the pointers alone. After that a single null
// means a difference, and only two separate strokes are compared by parts.
bool resolved_stroke_eq(const ResolvedStroke& a, const ResolvedStroke& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return abs_stroke_eq(a->stroke, b->stroke);
}

// A byte before each part tells auto from custom, so a missing part cannot be confused with the
// data of the one after it.
void hash_abs_stroke(DynHasher& h, const AbsStroke& s) {
  h.write_u8(s.paint.custom ? 1 : 0);
  if (s.paint.custom) hash_paint_dyn(*s.paint.custom, h);
  h.write_u8(s.thickness.custom ? 1 : 0);
  if (s.thickness.custom) h.write_u64(std::bit_cast<uint64_t>(*s.thickness.custom));
  h.write_u8(s.cap.custom ? 1 : 0);
  if (s.cap.custom) h.write_u8(static_cast<uint8_t>(*s.cap.custom));
  h.write_u8(s.join.custom ? 1 : 0);
  if (s.join.custom) h.write_u8(static_cast<uint8_t>(*s.join.custom));
  // Auto, none or a pattern: one tag, so the three never collide.
  if (!s.dash.custom) {
    h.write_u8(0);
  } else if (!*s.dash.custom) {
    h.write_u8(1);
  } else {
    h.write_u8(2);
    const DashPattern<double>& d = **s.dash.custom;
    // The count goes in before the entries, which marks where the array ends and the phase begins.
    h.write_len(d.array.size());
    for (const DashLength<double>& e : d.array) {
      // An entry of the line width followed by one of length 2 writes 0, then 1 and the bits of
      // 2.0.
      h.write_u8(e.line_width ? 0 : 1);
      if (!e.line_width) h.write_u64(std::bit_cast<uint64_t>(e.length));
    }
    h.write_u64(std::bit_cast<uint64_t>(d.phase));
  }
  h.write_u8(s.miter_limit.custom ? 1 : 0);
  if (s.miter_limit.custom) h.write_u64(std::bit_cast<uint64_t>(*s.miter_limit.custom));
}

void debug_abs_stroke(DebugFormatter& f, const AbsStroke& s) {
  DebugBuilder::record(f, "Stroke")
      .field("paint",
             [&](DebugFormatter& g) {
               debug_smart_part(g, s.paint, [](DebugFormatter& h, const Paint& p) { debug_paint(h, p); });
             })
      .field("thickness",
             [&](DebugFormatter& g) {
               debug_smart_part(g, s.thickness, [](DebugFormatter& h, double t) { debug_abs_pt(h, t); });
             })
      .field("cap",
             [&](DebugFormatter& g) {
               debug_smart_part(g, s.cap, [](DebugFormatter& h, LineCap c) { debug_line_cap(h, c); });
             })
      .field("join",
             [&](DebugFormatter& g) {
               debug_smart_part(g, s.join, [](DebugFormatter& h, LineJoin j) { debug_line_join(h, j); });
             })
      .field("dash",
             [&](DebugFormatter& g) {
               // The dash has one more level than the other parts: auto, a custom none for a solid
               // line, or a custom pattern inside Some.
               debug_smart_part(g, s.dash, [](DebugFormatter& h, const std::optional<DashPattern<double>>& d) {
                 if (!d) {
                   h.write("None");
                   return;
                 }
                 DebugBuilder::tuple(h, "Some").item([&](DebugFormatter& k) { debug_abs_dash(k, *d); }).finish();
               });
             })
      .field("miter_limit",
             [&](DebugFormatter& g) {
               debug_smart_part(g, s.miter_limit, [](DebugFormatter& h, double m) { debug_ratio_pct(h, m); });
             })
      .finish();
}

void debug_resolved_stroke(DebugFormatter& f, const ResolvedStroke& s) {
  if (!s) {
    f.write("None");
    return;
  }
  DebugBuilder::tuple(f, "Some").item([&](DebugFormatter& g) { debug_abs_stroke(g, s->stroke); }).finish();
}

// Parts that are auto stay auto, so the result says no more than the resolved stroke did.
// finish_cell uses this to write a cell's resolved sides back into its element.
LengthStroke stroke_from_resolved(const AbsStroke& s) {
  LengthStroke out;
  out.paint = s.paint;
  if (s.thickness.custom) out.thickness = Smart<Length>::of(abs_length(*s.thickness.custom));
  out.cap = s.cap;
  out.join = s.join;
  if (s.dash.custom) {
    std::optional<DashPattern<Length>> dash;
    // If the inner value is empty, `dash` stays empty but is still stored as custom below. An
    // explicit none therefore does not turn into auto.
    if (*s.dash.custom) {
      const DashPattern<double>& d = **s.dash.custom;
      DashPattern<Length> p;
      p.array.reserve(d.array.size());
      // Line-width entries are carried over as dots, not as a fixed length, so they still follow
      // the thickness.
      for (const DashLength<double>& e : d.array)
        p.array.push_back(e.line_width ? DashLength<Length>::dot()
                                       : DashLength<Length>::of(abs_length(e.length)));
      p.phase = abs_length(d.phase);
      dash = std::move(p);
    }
    out.dash = Smart<std::optional<DashPattern<Length>>>::of(std::move(dash));
  }
  out.miter_limit = s.miter_limit;
  return out;
}

// Resolves against the styles first, then puts the result behind the shared pointer that cells and
// lines hold.
ResolvedStroke resolve_stroke_shared(const LengthStroke& s, const StyleChain& chain) {
  return share_abs_stroke(resolve_stroke(s, chain));
}

// Unset, none and a stroke are three different inputs. An unset cell side gives the grid's side,
// and a cell side of none stays none even over a grid stroke. A real stroke is folded only if the
// grid has one beneath it.
ResolvedStrokeSide fold_resolved_stroke_side(ResolvedStrokeSide cell, ResolvedStrokeSide grid) {
  if (!cell) return grid;
  if (!*cell) return cell;
  if (!grid || !*grid) return cell;
  ResolvedStroke& own = *cell;
  // The parts may be moved out only when no one else holds this stroke. Otherwise they are copied,
  // since a move would empty it for the other holders.
  AbsStroke inner = own.unique() ? std::move(own->stroke) : own->stroke;
  return share_abs_stroke(fold_stroke(std::move(inner), (*grid)->stroke));
}

}  // namespace orvel::library
