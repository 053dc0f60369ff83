// The payload of a glyph math item and the stretch requests it carries.
//
// Contract: a glyph item holds exactly one grapheme cluster, already styled
// through the math alphabets, and one stretch request per axis. A request
// whose mode is `None` is absent: its other fields are ignored. Resolution
// writes the mode, the user size, the target, the short fall and the
// explicit flag; the stretch element alone writes the outer size; layout
// alone fills the two reference slots, just before it stretches the glyph.
// Lengths (`outer_abs`, the absolute part of `target`, the reference slots)
// are absolute lengths in units of 1/127 pt; `short_fall` is in em. The
// types are plain values, cheap to copy, and this header needs nothing of
// the item tree, so layout code may include it on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orvel-library/foundations/scalars.h"
#include "orvel-syntax/chars.h"

namespace orvel::library::math {

// How a glyph is asked to stretch along one axis: not at all, to the target,
// or to the target scaled once more by the outer size (a stretch element
// applied to a glyph that already had a request).
enum class StretchMode : uint8_t { Plain = 0, Nested = 1, None = 2 };

// The size a stretch must reach: `ratio` of the reference size plus `abs`.
struct StretchTarget {
  double ratio = 1.0;
  double abs = 0;  // units of 1/127 pt, em already resolved
};

// A request to stretch a glyph along one axis.
struct StretchRequest {
  StretchMode mode = StretchMode::None;
  // The stretch element's own size when the request is nested (ratio and
  // resolved absolute part); otherwise 100% and 0.
  double outer_ratio = 1.0;
  double outer_abs = 0;
  // The size the user wrote, when it differs from 100% + 0pt.
  std::optional<Rel> size;
  // Filled by layout: the extent of which the target ratio is taken, and
  // the font size `short_fall` is resolved against (the base's, for
  // accents). Absent after resolution.
  std::optional<double> reference_size;
  std::optional<double> reference_font_size;
  StretchTarget target;
  double short_fall = 0;  // em
  // False only for the automatic request of large operators in display
  // size. (`explicit` itself is a keyword.)
  bool explicit_ = true;

  bool present() const { return mode != StretchMode::None; }

  // A plain request for `target` that may fall short by `short_fall` em.
  static StretchRequest plain(StretchTarget target, double short_fall, bool is_explicit = true) {
    StretchRequest r;
    r.mode = StretchMode::Plain;
    r.target = target;
    r.short_fall = short_fall;
    r.explicit_ = is_explicit;
    return r;
  }
};

// Whether a glyph is a mid delimiter and, if so, whether the enclosing
// delimited group has stretched it yet.
enum class MidState : uint8_t { Pending = 0, Stretched = 1, None = 2 };

// One glyph of a math list.
struct GlyphItem {
  std::string text;  // one grapheme cluster
  StretchRequest h_stretch;
  StretchRequest v_stretch;
  MidState mid = MidState::None;
  bool flac = false;  // shape with the font's flattened accent forms
  // A copy of the component's class; a class override rewrites both.
  syntax::MathClass cls = syntax::MathClass::Normal;
};

}  // namespace orvel::library::math
