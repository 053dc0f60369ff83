/*
 * Measures math fragments and turns them into frames. A fragment holds a glyph, a frame, a spacing
 * or a tag in one variant, and the accessors read the value from whichever is there, with fixed
 * fallbacks for kinds that lack it. Conversion to a frame consumes the fragment. A plain glyph can
 * skip its own frame and have its text placed straight into the parent; both routes take the text
 * position from the same helper, so they agree on where it lands. The functions over several
 * fragments treat tags, and in one case spacing, as absent.
 */
#include "orvel-layout/math/fragment.h"

#include <algorithm>
#include <cmath>

#include "support/expect.h"

namespace orvel::layout::math {

using namespace library;

namespace {

// Merges several lambdas into one overload set for std::visit, so a fragment kind that no lambda
// accepts fails to compile instead of being missed at run time.
template <class... F>
struct Visit : F... {
  using F::operator()...;
};
// Lets the lambda types, which cannot be written out, be deduced from the braces.
template <class... F>
Visit(F...) -> Visit<F...>;

// Without a baseline the whole height is ascent.
double frame_ascent(const Frame& f) { return f.baseline ? *f.baseline : f.size.y; }

}  // namespace

double MathFragment::width() const {
  return std::visit(Visit{[](const GlyphFragment& g) { return g.width; },
                          [](const FrameFragment& f) { return f.frame.size.x; },
                          [](const SpacingFragment& s) { return s.width; },
                          [](const TagFragment&) { return 0.0; }},
                    v_);
}

// Spacing has a width but no height, so it cannot make a row taller.
double MathFragment::height() const {
  if (const auto* g = as_glyph()) return g->height;
  if (const auto* f = as_frame()) return f->frame.size.y;
  return 0;
}

double MathFragment::ascent() const {
  if (const auto* g = as_glyph()) return g->ascent();
  if (const auto* f = as_frame()) return frame_ascent(f->frame);
  return 0;
}

// A frame whose baseline lies below its bottom edge yields a negative descent: height 10 with
// baseline 12 gives -2.
double MathFragment::descent() const {
  if (const auto* g = as_glyph()) return g->descent();
  if (const auto* f = as_frame()) return f->frame.size.y - frame_ascent(f->frame);
  return 0;
}

// Spacing and tags store no class of their own, so each reports a fixed one.
MathClass MathFragment::cls() const {
  return std::visit(Visit{[](const GlyphFragment& g) { return g.cls; },
                          [](const FrameFragment& f) { return f.cls; },
                          [](const SpacingFragment&) { return MathClass::Space; },
                          [](const TagFragment&) { return MathClass::Special; }},
                    v_);
}

// Empty for spacing and tags, so callers must handle a missing size.
std::optional<MathSize> MathFragment::math_size() const {
  if (const auto* g = as_glyph()) return g->math_size;
  if (const auto* f = as_frame()) return f->math_size;
  return std::nullopt;
}

std::optional<double> MathFragment::font_size() const {
  if (const auto* g = as_glyph()) return g->font_size;
  if (const auto* f = as_frame()) return f->font_size;
  return std::nullopt;
}

double MathFragment::italics_correction() const {
  if (const auto* g = as_glyph()) return g->italics_correction;
  if (const auto* f = as_frame()) return f->italics_correction;
  return 0;
}

AccentAttach MathFragment::accent_attach() const {
  return std::visit(Visit{[](const GlyphFragment& g) { return g.accent_attach; },
                          [](const FrameFragment& f) { return f.accent_attach; },
                          [](const SpacingFragment& s) {
                            // Both attachment points of a spacing are its middle: width 6 gives 3
                            // and 3.
                            return AccentAttach{s.width / 2, s.width / 2};
                          },
                          [](const TagFragment&) { return AccentAttach{}; }},
                    v_);
}

// A glyph stops being text-like once its shape is extended. Spacing and tags answer false here,
// which is why the overload over a span has to skip them.
bool MathFragment::is_text_like() const {
  if (const auto* g = as_glyph()) return !g->extended_shape;
  if (const auto* f = as_frame()) return f->text_like;
  return false;
}

namespace {

// `G` is `const GlyphFragment&` to copy the glyph's parts, `GlyphFragment`
// to take them.
template <class G>
Rc<library::TextItem> glyph_text_item(G&& g) {
  // The font is dereferenced unchecked, so callers must test it first. Each forward below touches
  // a different member, so an rvalue glyph is emptied piece by piece and no member is read after
  // its move.
  Rc<library::TextItem> item = make_rc<library::TextItem>(g.font->font());
  item->size = g.font_size;
  item->fill = g.fill;
  item->stroke = std::forward<G>(g).stroke;
  item->lang = std::forward<G>(g).lang;
  item->region = std::forward<G>(g).region;
  item->text = std::forward<G>(g).text;
  item->glyphs = std::forward<G>(g).glyphs;
  return item;
}

// Where the glyph's text sits in the glyph's own frame.
Point glyph_text_pos(const GlyphFragment& g) { return Point{0, g.ascent() + g.shift + g.align}; }

template <class G>
Frame glyph_frame(G&& g) {
  Frame frame = frame_new(Size{g.width, g.height});
  frame.baseline = g.ascent();
  // A glyph without a font still gives a frame of its size and baseline, only with no text in it.
  if (g.font) {
    const Point at = glyph_text_pos(g);
    push_frame_item(frame, at, FrameItem::text(glyph_text_item(std::forward<G>(g))));
  }
  // The modifiers are not among the members taken by the text item, so they are still intact here
  // even for an rvalue glyph.
  apply_link_and_hide(frame, g.modifiers, std::nullopt);
  return frame;
}

}  // namespace

// The const overload copies the text parts and leaves the glyph usable; the rvalue one takes them.
Frame glyph_into_frame(const GlyphFragment& g) { return glyph_frame(g); }
Frame glyph_into_frame(GlyphFragment&& g) { return glyph_frame(std::move(g)); }

// For a plain glyph only the text item is added, offset by its place in the glyph's frame: pos
// (10, 5) and ascent 7, with no shift or align, put it at (10, 12). The glyph's width and height
// are not recorded in the parent.
void push_fragment_frame(Frame& frame, Point pos, MathFragment&& fragment) {
  GlyphFragment* g = fragment.as_glyph();
  // A link, a hidden glyph or a size the glyph's frame would stop on take
  // the way through that frame.
  if (!g || !g->font || g->modifiers.link || g->modifiers.hidden ||
      !size_is_finite(Size{g->width, g->height})) {
    push_child_frame(frame, pos, std::move(fragment).into_frame());
    return;
  }
  const Point at = glyph_text_pos(*g);
  // Inlining leaves an entry unshifted at the origin, so a -0 in it stays.
  push_frame_item(frame, pos == Point{} ? at : at + pos,
                  FrameItem::text(glyph_text_item(std::move(*g))));
}

Frame MathFragment::into_frame() && {
  // The visitor gets lvalues even though the fragment is being consumed, so each alternative has
  // to be moved from explicitly.
  return std::visit(Visit{[](GlyphFragment& g) { return glyph_into_frame(std::move(g)); },
                          [](FrameFragment& f) { return std::move(f.frame); },
                          [](SpacingFragment& s) { return frame_new(Size{s.width, 0}); },
                          [](TagFragment& t) {
                            // A tag takes no space but must stay in the frame tree, so it travels
                            // in an empty frame.
                            Frame frame = frame_new(Size{0, 0});
                            push_frame_item(frame, Point{0, 0},
                                            FrameItem::tag(make_rc<TagItem>(std::move(t.tag))));
                            return frame;
                          }},
                    v_);
}

// The two maxima are independent and may come from different fragments or rows: ascent 7 with
// descent 2 beside ascent 5 with descent 4 gives 7 and 4.
RowExtents max_row_extents(std::span<const std::vector<MathFragment>> rows) {
  RowExtents out;
  for (const auto& row : rows)
    for (const MathFragment& f : row) {
      if (f.kind() == MathFragment::Kind::Tag) continue;
      out.ascent = std::max(out.ascent, f.ascent());
      out.descent = std::max(out.descent, f.descent());
    }
  return out;
}

// True for an empty span and for one with only spacing and tags, since nothing in it speaks
// against it.
bool is_text_like(std::span<const MathFragment> fragments) {
  for (const MathFragment& f : fragments) {
    if (f.kind() != MathFragment::Kind::Glyph && f.kind() != MathFragment::Kind::Frame) continue;
    if (!f.is_text_like()) return false;
  }
  return true;
}

}  // namespace orvel::layout::math
