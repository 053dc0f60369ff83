// Math fragments: the laid-out pieces of a horizontal math list (a glyph of
// the math font, a frame of a compound layout, a horizontal space or an
// introspection tag) with the metrics a frame does not keep: italics
// correction, accent attachment points, class, size and text-likeness.
// The math layout context (context.h) collects them.
//
//   MathFragment f = MathFragment::glyph(std::move(g));
//   double up = f.ascent();
//   Frame frame = std::move(f).into_frame();
//
// Contract: the accessors are total over the four kinds (spacing and tags
// measure 0 where they have nothing to say). Producers replace every NaN or
// infinite length by 0 before they make a fragment, so `into_frame` only
// asserts finiteness. A glyph fragment always holds at least one glyph.
#pragma once

#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "orvel-layout/inline/modifiers.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/math/properties.h"
#include "orvel-library/text/font/font_instance.h"

namespace orvel::layout::math {

using library::MathClass;
using library::MathSize;

// Where accents attach horizontally, from the left edge.
struct AccentAttach {
  double top = 0;
  double bottom = 0;
};

// One shaped run of the math font (usually one glyph) with its math metrics.
// Advances and offsets of the glyphs are in em; y points upwards.
struct GlyphFragment {
  library::Rc<const library::FontInstance> font;
  double font_size = 0;
  library::Paint fill = library::Paint::black();
  std::optional<library::FixedStroke> stroke;
  library::Str lang;
  std::optional<library::Str> region;
  library::Str text;
  std::vector<library::Glyph> glyphs;

  double width = 0;
  double height = 0;
  // From the top; none puts the baseline at the bottom.
  std::optional<double> baseline;
  double italics_correction = 0;
  AccentAttach accent_attach;
  double shift = 0;  // the text's baseline shift
  double align = 0;  // the vertical alignment offset
  MathSize math_size = MathSize::Text;
  MathClass cls = MathClass::Normal;
  bool extended_shape = false;
  LinkAndHide modifiers;

  double ascent() const { return baseline ? *baseline : height; }
  double descent() const { return height - ascent(); }
};

// A frame laid out by a compound construct, with its math metrics.
struct FrameFragment {
  library::Frame frame;
  double font_size = 0;
  MathSize math_size = MathSize::Text;
  MathClass cls = MathClass::Normal;
  double base_ascent = 0;
  double base_descent = 0;
  double italics_correction = 0;
  AccentAttach accent_attach;
  bool text_like = false;
};

struct SpacingFragment {
  double width = 0;
};

struct TagFragment {
  library::Tag tag;
};

class MathFragment {
 public:
  enum class Kind : uint8_t { Glyph, Frame, Spacing, Tag };

  static MathFragment glyph(GlyphFragment g) {
    return MathFragment(std::in_place_type<GlyphFragment>, std::move(g));
  }
  static MathFragment frame(FrameFragment f) {
    return MathFragment(std::in_place_type<FrameFragment>, std::move(f));
  }
  static MathFragment spacing(double width) { return MathFragment(SpacingFragment{width}); }
  static MathFragment tag(library::Tag t) { return MathFragment(TagFragment{std::move(t)}); }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  const GlyphFragment* as_glyph() const { return std::get_if<GlyphFragment>(&v_); }
  GlyphFragment* as_glyph() { return std::get_if<GlyphFragment>(&v_); }
  const FrameFragment* as_frame() const { return std::get_if<FrameFragment>(&v_); }
  FrameFragment* as_frame() { return std::get_if<FrameFragment>(&v_); }

  double width() const;
  double height() const;
  double ascent() const;
  double descent() const;
  MathClass cls() const;
  std::optional<MathSize> math_size() const;
  std::optional<double> font_size() const;
  double italics_correction() const;
  AccentAttach accent_attach() const;
  // A frame marked text-like, or a glyph that is not an extended shape;
  // spacing and tags give false (lists skip them).
  bool is_text_like() const;

  library::Frame into_frame() &&;

 private:
  using Variant = std::variant<GlyphFragment, FrameFragment, SpacingFragment, TagFragment>;
  explicit MathFragment(Variant v) : v_(std::move(v)) {}
  // Straight into the variant: a glyph or frame moved through a variant of
  // its own first costs a second move of its lists and strings.
  template <class T>
  MathFragment(std::in_place_type_t<T>, T&& part) : v_(std::in_place_type<T>, std::move(part)) {}
  Variant v_;
};

// The glyph as a soft frame of its size whose baseline is its ascent, the
// run drawn at ascent + shift + align, with the modifiers applied.
library::Frame glyph_into_frame(const GlyphFragment& glyph);
// The same, taking the glyph's text, language and glyphs instead of copying
// them.
library::Frame glyph_into_frame(GlyphFragment&& glyph);
// `push_child_frame` of the fragment's frame at `pos`. A glyph whose frame
// would be its text alone (a font, no link, not hidden, a finite size)
// puts that text item straight into `frame` where inlining would, without
// the frame made only to be inlined.
void push_fragment_frame(library::Frame& frame, library::Point pos, MathFragment&& fragment);

// The largest ascent and descent over every fragment of every row, tags
// ignored; (0, 0) when there is none.
struct RowExtents {
  double ascent = 0;
  double descent = 0;
};
RowExtents max_row_extents(std::span<const std::vector<MathFragment>> rows);

// Whether a list of fragments is text-like as a whole: every glyph not an
// extended shape and every frame text-like; spacing and tags do not count.
bool is_text_like(std::span<const MathFragment> fragments);

}  // namespace orvel::layout::math
