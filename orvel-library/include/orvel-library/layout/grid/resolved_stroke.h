// The resolved stroke of grid cells and lines: an `AbsStroke` (every length
// absolute, parts still auto where nothing set them) held by shared
// reference, so the four sides of a cell and many cells can hold one
// stroke. A null `ResolvedStroke` is no stroke.
//
// Contract: a shared resolved stroke is never changed while another holder
// exists; code that needs a changed stroke takes the parts over when it
// holds the only reference and copies them otherwise. The counts are
// atomic, so page-layout workers read strokes without locking.
#pragma once

#include <optional>
#include <string>

#include "orvel-library/foundations/shared.h"
#include "orvel-library/visualize/stroke.h"

namespace orvel::library {

class DebugFormatter;

struct SharedAbsStroke final : RcObject {
  explicit SharedAbsStroke(AbsStroke s) : stroke(std::move(s)) {}
  AbsStroke stroke;
};
using ResolvedStroke = Rc<SharedAbsStroke>;

inline ResolvedStroke share_abs_stroke(AbsStroke s) {
  return make_rc<SharedAbsStroke>(std::move(s));
}

// One side of a cell while strokes are combined: unset (nothing said, so
// the outer side shows through), none (an explicit null stroke) or a stroke.
using ResolvedStrokeSide = std::optional<ResolvedStroke>;

// Both none, the same shared stroke, or all six parts equal (floating-point
// parts exactly, dash lists entry by entry).
bool resolved_stroke_eq(const ResolvedStroke& a, const ResolvedStroke& b);
bool abs_stroke_eq(const AbsStroke& a, const AbsStroke& b);

// Paint, thickness, cap, join, dash, miter limit, each after whether it is
// auto; a dash as auto, none or its entries (each after whether it is a
// length) followed by the phase.
void hash_abs_stroke(DynHasher& h, const AbsStroke& s);

// The record "Stroke" with its six parts, lengths in points.
void debug_abs_stroke(DebugFormatter& f, const AbsStroke& s);
// "None", or "Some" with the stroke.
void debug_resolved_stroke(DebugFormatter& f, const ResolvedStroke& s);

// The lengths of a resolved stroke as lengths without an em part; auto
// parts and line-width dash entries stay as they are.
LengthStroke stroke_from_resolved(const AbsStroke& s);

// The stroke resolved against the chain's font size and shared.
ResolvedStroke resolve_stroke_shared(const LengthStroke& s, const StyleChain& chain);

// A cell's side over the grid's side: an unset cell side shows the grid's,
// a none side stays none, a stroke takes the grid stroke's part wherever
// its own is auto (taken over when this is the only reference).
ResolvedStrokeSide fold_resolved_stroke_side(ResolvedStrokeSide cell, ResolvedStrokeSide grid);

}  // namespace orvel::library
