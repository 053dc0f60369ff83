/*
 * Renders a page or a single frame as a complete SVG document. The frame tree is walked
 * recursively, with a DrawState carrying the transform and size that apply to the current item.
 * Glyphs, clip paths and paints that the body refers to are gathered in one SvgExportState per
 * document, and their definitions are written after the body, just before the text is finished.
 */
#include "orvel-svg/render.h"

#include <cmath>

#include "orvel-svg/clip_paths.h"
#include "orvel-svg/glyphs.h"
#include "orvel-svg/image.h"
#include "orvel-svg/paint_servers.h"
#include "orvel-svg/shapes.h"
#include "orvel-svg/text_forms.h"
#include "orvel-utils/pico.h"
#include "units.h"

namespace orvel::svg {

using library::Transform;

namespace {

void write_transform_attr(XmlWriter& w, const Transform& t) {
  if (library::transform_is_identity(t)) return;
  append_transform(w.raw_attr("transform"), t);
  w.close_attr();
}

// A hard frame puts the composed transform on its own g element and starts its children from
// identity, with its own size. Other frames pass the composed transform and the outer size down,
// and get a g only if a label or clip needs one. Attributes must all be written before the
// children, while the start tag can still take them.
void write_group(const DrawState& item, SvgExportState& state, XmlWriter& w, const library::GroupItem& group) {
  Transform full = library::transform_compose(item.transform, group.transform);
  bool open = false;
  DrawState inner;
  if (group.frame.kind == library::FrameKind::Hard) {
    w.start("g");
    open = true;
    write_transform_attr(w, full);
    inner = {Transform::identity(), group.frame.size};
  } else {
    inner = {full, item.size};
  }
  if (group.label) {
    if (!open) w.start("g");
    open = true;
    utils::ResolvedPicoString label = utils::resolve_pico_string(utils::PicoString::from_id(*group.label));
    w.attr("data-orvel-label", label.as_str());
  }
  if (group.clip) {
    // For a soft group the g carries no transform, so the clip itself has to be shifted by the
    // group's offset. For a hard group inner is identity and the offset is zero.
    DefId id = register_clip_path(state, *group.clip, {inner.transform.e, inner.transform.f});
    if (!open) w.start("g");
    open = true;
    append_def_url(w.raw_attr("clip-path"), id);
    w.close_attr();
  }
  write_frame(inner, state, w, group.frame);
  if (open) w.end();
}

// Negating c and d applies a vertical mirror before the item's transform. Under identity, a glyph
// point 10 above the baseline lands at y = -10, which is upwards in SVG. The flipped transform is
// also handed to the glyph writer, so its state matches the enclosing g.
void write_text(const DrawState& item, SvgExportState& state, XmlWriter& w, const library::TextItem& text) {
  const Transform& t = item.transform;
  // Glyph outlines have y up; the flip turns them upright.
  Transform flipped{t.a, t.b, -t.c, -t.d, t.e, t.f};
  w.start("g");
  append_transform(w.raw_attr("transform"), flipped);
  w.close_attr();
  write_text_glyphs(state, w, item.with_transform(flipped), text);
  w.end();
}

void write_link(const DrawState& item, XmlWriter& w, const library::LinkItem& link) {
  w.start("a");
  write_transform_attr(w, item.transform);
  // A script link would run when the preview is clicked in a web view: it
  // keeps its area but leads nowhere.
  if (link.dest.kind == library::Destination::Kind::Url && !url_runs_script(link.dest.url.view())) {
    w.attr("href", link.dest.url.view());
    // Older SVG readers know only the xlink form of the attribute.
    w.attr("xlink:href", link.dest.url.view());
  }
  w.start("rect");
  w.attr_number("width", link.area.x / kPt);
  w.attr_number("height", link.area.y / kPt);
  // A transparent fill still catches clicks over the whole area; with a fill of none the inside of
  // the rectangle would not.
  w.attr("fill", "transparent");
  w.attr("stroke", "none");
  w.end();
  w.end();
}

}  // namespace

// Moves the origin to p, given in the local coordinates, and keeps the scale and rotation. With a
// scale of 2 and an offset of 10, x = 3 gives a new offset of 16.
DrawState DrawState::at(library::Point p) const {
  library::Point moved = library::transform_apply(transform, p);
  return {{transform.a, transform.b, transform.c, transform.d, moved.x, moved.y}, size};
}

// Compares without regard to case, after skipping leading spaces and control characters, so "
// JavaScript:x" matches.
bool url_runs_script(std::string_view url) {
  size_t i = 0;
  while (i < url.size() && static_cast<unsigned char>(url[i]) <= 0x20) ++i;
  constexpr std::string_view kScheme = "javascript:";
  // Browsers also drop tabs and line breaks inside the scheme.
  size_t k = 0;
  for (; i < url.size() && k < kScheme.size(); ++i) {
    char c = url[i];
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[k]) return false;
    ++k;
  }
  // A URL that ends early, such as "java", leaves k at 4 and does not count as a script.
  return k == kScheme.size();
}

// Entries are written in frame order, so later ones paint over earlier ones. Each position is
// relative to this frame and is resolved through ds; groups call back into this function for their
// own frame.
void write_frame(const DrawState& ds, SvgExportState& state, XmlWriter& w, const library::Frame& frame) {
  using Kind = library::FrameItem::Kind;
  for (const library::FrameEntry& entry : frame.entries()) {
    DrawState item = ds.at(entry.pos);
    switch (entry.item.kind()) {
      case Kind::Group: write_group(item, state, w, entry.item.as_group()); break;
      case Kind::Text: write_text(item, state, w, entry.item.as_text()); break;
      case Kind::Shape: write_shape(state, w, item, entry.item.as_shape()); break;
      case Kind::Image: {
        const library::ImageItem& image = entry.item.as_image();
        // An image item without image data draws nothing.
        if (image.image) write_image(w, item, *image.image, image.size);
        break;
      }
      case Kind::Link: write_link(item, w, entry.item.as_link()); break;
      case Kind::Tag: break;
    }
  }
}

namespace {

// The root element of a picture `size` big, opened in `w`.
void open_svg_root(XmlWriter& w, library::Size size) {
  // A picture narrower or lower than one point is written one point wide
  // or high; its content is not scaled.
  double width = std::max(library::nan_to_zero(size.x), kPt) / kPt;
  // The NaN has to go first: std::max would return it when it is the first argument. A height of
  // NaN or zero therefore ends up as 1.
  double height = std::max(library::nan_to_zero(size.y), kPt) / kPt;
  w.start("svg");
  // The view box and the size attributes use the same numbers, which makes one user unit equal to
  // one point.
  std::string& box = w.raw_attr("viewBox");
  box.append("0 0 ");
  append_number(box, width);
  box.push_back(' ');
  append_number(box, height);
  w.close_attr();
  std::string& wv = w.raw_attr("width");
  append_number(wv, width);
  wv.append("pt");
  w.close_attr();
  std::string& hv = w.raw_attr("height");
  append_number(hv, height);
  hv.append("pt");
  w.close_attr();
  w.attr("xmlns", "http://www.w3.org/2000/svg");
  w.attr("xmlns:xlink", "http://www.w3.org/1999/xlink");
  w.attr("xmlns:h5", "http://www.w3.org/1999/xhtml");
}

// Must run after the whole body, since the sections hold what drawing the body registered in the
// state.
std::string finish_svg(SvgExportState& state, XmlWriter& w) {
  write_glyph_section(state, w);
  write_clip_path_section(state, w);
  write_gradient_defs(state, w);
  write_gradient_refs(state, w);
  write_conic_wedges(state, w);
  write_tile_defs(state, w);
  write_tiling_refs(state, w);
  return std::move(w).finish();
}

}  // namespace

std::string render_svg_page(const library::Page& page) {
  library::Size size = page.frame.size;
  XmlWriter w(16 * 1024);
  open_svg_root(w, size);

  SvgExportState state;
  // The fill has three cases: no custom value means automatic, a custom value that is itself empty
  // means no background at all, and otherwise the paint inside is used.
  if (!(page.fill.custom && !page.fill.custom->has_value())) {
    // Automatic is white; the background reaches over the bleed, outside
    // the document box.
    library::Paint paint = page.fill.custom ? **page.fill.custom
                                            : library::Paint(library::Color{library::ColorKind::Process,
                                                                            {library::ColorSpace::Luma, {1, 1, 0, 0}},
                                                                            {},
                                                                            1.0});
    library::Shape background;
    background.geometry.kind = library::Geometry::Kind::Rect;
    background.geometry.rect = {size.x + page.bleed.left + page.bleed.right,
                                size.y + page.bleed.top + page.bleed.bottom};
    background.fill = paint;
    // With a page 100 wide and a bleed of 3 on both sides, the background is 106 wide and starts
    // at -3.
    DrawState ds{Transform::translate(-page.bleed.left, -page.bleed.top), size};
    write_shape(state, w, ds, background);
  }
  // Comes after the background so that the content is painted on top of it.
  write_frame({Transform::identity(), size}, state, w, page.frame);
  return finish_svg(state, w);
}

// Unlike a page, a bare frame gets no background, so whatever lies behind the picture shows
// through.
std::string render_svg_frame(const library::Frame& frame) {
  XmlWriter w(4 * 1024);
  open_svg_root(w, frame.size);
  SvgExportState state;
  write_frame({Transform::identity(), frame.size}, state, w, frame);
  return finish_svg(state, w);
}

}  // namespace orvel::svg
