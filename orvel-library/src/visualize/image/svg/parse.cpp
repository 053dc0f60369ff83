/*
 * Converts SVG data into a drawable tree of groups, paths and rasters. parse_svg reads the text
 * and the document, then hands them to a Converter, whose constructor gathers all style sheets
 * before run sizes the root and walks its children. Each element gets its cascaded style, its
 * shape or children, resolved paints, and finally wrap, which adds transform, opacity, clip and
 * mask. Paints, clips, masks and `use` lead back into the same conversion code through references,
 * so shared counters and a stack of `use` targets bound the recursion and the node count.
 */
#include "parse.h"

#include <algorithm>
#include <cmath>

#include "orvel-library/visualize/image/detect.h"
#include "orvel-library/visualize/image/raster.h"
#include "path_data.h"
#include "style.h"
#include "text_layout.h"
#include "orvel-utils/base64.h"

namespace orvel::library::svg {

namespace {

// Expansions of `use` may multiply a small file's elements; this many
// drawn nodes is the most a picture may hold.
constexpr size_t kMaxNodes = kMaxElements;
// References followed through `use`, gradients, patterns, clips and masks.
constexpr size_t kMaxReferenceDepth = 32;
// Elements converted inside one another (nesting and references together),
// so that the conversion's recursion stays within any thread's stack.
constexpr size_t kMaxConvertDepth = 512;

struct ViewBox {
  double x = 0, y = 0, w = 0, h = 0;
};

// Checks only that there are four numbers. The size is left to the callers, since they react
// differently to a bad one: run fails, a pattern ignores the view box, a nested viewport draws
// nothing.
std::optional<ViewBox> parse_view_box(const std::string* s) {
  if (!s) return std::nullopt;
  auto n = parse_number_list(*s);
  if (!n || n->size() != 4) return std::nullopt;
  return ViewBox{(*n)[0], (*n)[1], (*n)[2], (*n)[3]};
}

// The defaults amount to "xMidYMid meet": centred on both axes and scaled to fit inside.
struct AspectRatio {
  enum class Align : uint8_t { None, Min, Mid, Max };
  Align x = Align::Mid, y = Align::Mid;
  bool slice = false;
};

AspectRatio parse_aspect(const std::string* s) {
  AspectRatio r;
  if (!s) return r;
  std::string_view v = trim(*s);
  if (v.starts_with("defer")) v = trim(v.substr(5));
  std::string_view align = v.substr(0, v.find(' '));
  std::string_view rest = trim(v.substr(align.size()));
  using A = AspectRatio::Align;
  if (align == "none") {
    r.x = r.y = A::None;
  } else if (align.size() == 8) {
    auto part = [](std::string_view p) {
      return p == "Min" || p == "min" ? A::Min : p == "Max" || p == "max" ? A::Max : A::Mid;
    };
    r.x = part(align.substr(1, 3));
    r.y = part(align.substr(5, 3));
  }
  r.slice = rest == "slice";
  return r;
}

// room is the space left over on one axis. With slice it is negative, and the same formulas then
// move the content outwards, so Mid overflows equally on both sides.
double align_offset(AspectRatio::Align a, double room) {
  switch (a) {
    case AspectRatio::Align::Mid: return room / 2;
    case AspectRatio::Align::Max: return room;
    default: return 0;
  }
}

// Maps the view box onto a w by h area and needs a positive view box size, which the callers check
// first. For "0 0 100 50" in 200 by 200 the ratios are 2 and 4: to fit, the scale is 2 and the 100
// units left in height give ty = 50; with slice it is 4 and tx = -100.
SvgTransform view_box_transform(const ViewBox& vb, const AspectRatio& ar, double w, double h) {
  double sx = w / vb.w, sy = h / vb.h;
  // "none" stretches each axis by its own ratio, so no room is left to align.
  if (ar.x == AspectRatio::Align::None) return {sx, 0, 0, sy, -vb.x * sx, -vb.y * sy};
  double s = ar.slice ? std::max(sx, sy) : std::min(sx, sy);
  double tx = -vb.x * s + align_offset(ar.x, w - vb.w * s);
  double ty = -vb.y * s + align_offset(ar.y, h - vb.h * s);
  return {s, 0, 0, s, tx, ty};
}

std::vector<SvgSegment> rect_segments(double x, double y, double w, double h) {
  return rect_path(x, y, w, h, 0, 0);
}

// `content` inside a group clipped to the rectangle.
SvgNode clipped_to_rect(double x, double y, double w, double h, SvgNode content) {
  SvgGroup clipped;
  auto clip = std::make_shared<SvgClip>();
  SvgPath rect;
  rect.segments = rect_segments(x, y, w, h);
  rect.fill = SvgPaint{};
  clip->paths.push_back(std::move(rect));
  clipped.clip = std::move(clip);
  clipped.children.push_back(std::move(content));
  return {std::move(clipped)};
}

// Both tests are needed: infinity passes v > 0, and NaN fails either one.
bool finite_positive(double v) { return std::isfinite(v) && v > 0; }

// The elements that draw something; every other one (filters, animation,
// scripts, foreign objects, metadata) is passed over with its subtree.
bool is_rendered(std::string_view tag) {
  static constexpr std::string_view kRendered[] = {"g",       "a",    "svg",  "use",     "switch",
                                                   "path",    "rect", "circle", "ellipse", "line",
                                                   "polyline", "polygon", "image", "text"};
  return std::find(std::begin(kRendered), std::end(kRendered), tag) != std::end(kRendered);
}

Bounds node_bounds(const SvgNode& n, const SvgTransform& t);

// The composed transform is passed down to the leaves instead of transforming a finished box,
// since the box around a rotated box would be larger than the content. Clips and masks do not
// narrow the result.
Bounds group_bounds(const SvgGroup& g, const SvgTransform& outer) {
  Bounds b;
  SvgTransform t = svg_transform_then(g.transform, outer);
  for (const SvgNode& c : g.children) {
    Bounds cb = node_bounds(c, t);
    // Empty children are skipped, because their corner values would otherwise stretch the box.
    if (!cb.empty) b.add(cb.x0, cb.y0), b.add(cb.x1, cb.y1);
  }
  return b;
}

Bounds node_bounds(const SvgNode& n, const SvgTransform& t) {
  if (const auto* g = std::get_if<SvgGroup>(&n.v)) return group_bounds(*g, t);
  if (const auto* p = std::get_if<SvgPath>(&n.v)) return transformed_bounds(p->segments, t);
  // With groups and paths ruled out, a raster is the kind left; std::get would throw if a new kind
  // were added to the variant without a case here.
  const auto& r = std::get<SvgRaster>(n.v);
  return transformed_bounds(rect_segments(r.x, r.y, r.width, r.height), t);
}

std::optional<std::string> decode_data_url_base64(std::string_view url, std::string& mime) {
  if (!url.starts_with("data:")) return std::nullopt;
  size_t comma = url.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view head = url.substr(5, comma - 5);
  mime = std::string(head.substr(0, head.find(';')));
  std::string payload;
  payload.reserve(url.size() - comma);
  // White space is dropped first, since a long data URL may be wrapped over several lines of the
  // attribute.
  for (char c : url.substr(comma + 1))
    if (!is_space(c)) payload += c;
  // Only base64 payloads are decoded; a percent-encoded data URL yields nothing.
  if (head.find(";base64") == std::string_view::npos) return std::nullopt;
  return utils::base64_decode(payload);
}

class Converter {
 public:
  // The whole document is scanned before any conversion, so a `style` element also affects
  // elements that come before it. Both references are kept, so document and options must outlive
  // the converter.
  Converter(const Document& doc, const ParseOptions& options) : doc_(doc), options_(options) {
    for (uint32_t i = 0; i < doc_.nodes.size(); ++i) {
      const Element& e = doc_.nodes[i];
      if (e.tag != "style" || e.foreign) continue;
      const std::string* type = doc_.attr(i, "type");
      // A missing or empty type counts as CSS; any other type than text/css is passed over.
      if (type && !type->empty() && trim(*type) != "text/css") continue;
      for (uint32_t c : e.children)
        if (doc_.nodes[c].tag.empty()) sheet_.add(doc_.nodes[c].text);
    }
    sheet_.finish();
  }

  // The root is handled here and not in convert_element because its size comes from different
  // rules and a bad one is an error, not just an element left out.
  support::Result<std::shared_ptr<const SvgTree>, ParseFailure> run() {
    auto root = doc_.root();
    if (!root || doc_.nodes[*root].tag != "svg")
      return support::err(ParseFailure{ParseFailure::Kind::Xml, {"root element is not svg", {}}});
    uint32_t r = *root;
    auto vb = parse_view_box(doc_.attr(r, "viewBox"));
    if (vb && !(finite_positive(vb->w) && finite_positive(vb->h)))
      return support::err(ParseFailure{ParseFailure::Kind::InvalidSize, {}});
    LengthContext base;
    if (vb) base.viewport_width = vb->w, base.viewport_height = vb->h;
    // Always returns a value, so the dereferences below are sound. With a view box of 200 by 100,
    // a width of 50% gives 100 and a missing height gives 100; without a view box, 100 stands in
    // for the size.
    auto size_of = [&](const char* name, double from_box) -> std::optional<double> {
      const std::string* a = doc_.attr(r, name);
      std::optional<Length> l = a ? parse_length(*a) : std::nullopt;
      if (!l || trim(*a) == "auto") return vb ? std::optional<double>(from_box) : std::optional<double>(100);
      if (l->unit == Length::Unit::Percent) return (vb ? from_box : 100) * l->value / 100;
      return resolve_length(*l, base, LengthAxis::Other);
    };
    double w = *size_of("width", vb ? vb->w : 100), h = *size_of("height", vb ? vb->h : 100);
    auto tree = std::make_shared<SvgTree>();
    tree->width = static_cast<float>(w), tree->height = static_cast<float>(h);
    // Tested after the narrowing to float, because a tiny double such as 1e-60 is positive but
    // becomes 0 as a float.
    if (!finite_positive(tree->width) || !finite_positive(tree->height))
      return support::err(ParseFailure{ParseFailure::Kind::InvalidSize, {}});
    if (vb) tree->root.transform = view_box_transform(*vb, parse_aspect(doc_.attr(r, "preserveAspectRatio")), w, h);

    LengthContext ctx;
    // Inside the root, percentages refer to the view box's units when there is one, not to the
    // picture's outer size.
    ctx.viewport_width = vb ? vb->w : w;
    ctx.viewport_height = vb ? vb->h : h;
    Style style = compute_style(Style{}, declared(r));
    ctx.font_size = style.font_size;
    // A hidden root is not an error: the tree keeps its size and has no content.
    if (!style.display) return std::shared_ptr<const SvgTree>(std::move(tree));
    SvgGroup content;
    convert_children(r, style, ctx, content.children);
    // The limit is carried out of the recursion by this flag, as the conversion methods return no
    // errors.
    if (too_large_) return support::err(ParseFailure{ParseFailure::Kind::TooLarge, {}});
    wrap(style, ctx, SvgTransform{}, std::move(content), tree->root.children);
    return std::shared_ptr<const SvgTree>(std::move(tree));
  }

 private:
  // The cascade, weakest first: presentation attributes, rules, `style`.
  Declarations declared(uint32_t node) const {
    // The order of the appends is the cascade itself: each group must come after the weaker one,
    // and moving a block would change which declaration wins.
    Declarations out;
    const Element& e = doc_.nodes[node];
    for (const auto& [k, v] : e.attrs)
      if (is_presentation_attribute(k)) out.emplace_back(k, v);
    if (!sheet_.empty()) {
      const std::string* cls = doc_.attr(node, "class");
      const std::string* id = doc_.attr(node, "id");
      // Mixing a std::string with a literal makes each argument a temporary string. It lives until
      // the call ends, so it must not be kept in a string_view outside it.
      sheet_.apply(e.tag, cls ? *cls : "", id ? *id : "", out);
    }
    if (const std::string* st = doc_.attr(node, "style")) {
      Declarations inline_decls = parse_declarations(*st);
      out.insert(out.end(), inline_decls.begin(), inline_decls.end());
    }
    return out;
  }

  // An attribute that cannot be parsed is treated like a missing one. The fallback is returned as
  // it is, so it must already be in user units.
  double length_attr(uint32_t node, const char* name, const LengthContext& ctx, LengthAxis axis,
                     double fallback) const {
    const std::string* a = doc_.attr(node, name);
    if (!a) return fallback;
    auto l = parse_length(*a);
    if (!l) return fallback;
    return resolve_length(*l, ctx, axis);
  }

  // Once the limit is passed the flag stays set, so later calls refuse as well and
  // convert_children stops its loops.
  bool count_node() {
    if (++nodes_ > kMaxNodes) too_large_ = true;
    return !too_large_;
  }

  void convert_children(uint32_t node, const Style& style, const LengthContext& ctx, std::vector<SvgNode>& out) {
    for (uint32_t c : doc_.nodes[node].children) {
      if (too_large_) return;
      // Text nodes, which have an empty tag, are passed over here; only `text` elements draw text.
      if (!doc_.nodes[c].tag.empty()) convert_element(c, style, ctx, out);
    }
  }

  bool passes_conditions(uint32_t node) const {
    // No extension is supported, so a list that names one fails the test and an empty list passes.
    if (const std::string* ext = doc_.attr(node, "requiredExtensions"))
      if (!trim(*ext).empty()) return false;
    if (const std::string* lang = doc_.attr(node, "systemLanguage")) {
      std::string_view s = *lang;
      bool any = false;
      while (!s.empty()) {
        size_t comma = s.find(',');
        std::string_view l = trim(s.substr(0, comma));
        // The user's language is taken to be English: "fr, en-GB" passes, while "fr" alone or an
        // empty list does not.
        if (l == "en" || l.starts_with("en-")) any = true;
        s = comma == std::string_view::npos ? "" : s.substr(comma + 1);
      }
      if (!any) return false;
    }
    return true;
  }

  void convert_element(uint32_t node, const Style& parent, const LengthContext& ctx, std::vector<SvgNode>& out) {
    // An element nested too deep is left out without an error. The counter lives in this wrapper
    // so that the many returns of convert_element_inside cannot leave it unbalanced.
    if (converting_ >= kMaxConvertDepth) return;
    ++converting_;
    convert_element_inside(node, parent, ctx, out);
    --converting_;
  }

  void convert_element_inside(uint32_t node, const Style& parent, const LengthContext& ctx,
                              std::vector<SvgNode>& out) {
    const Element& e = doc_.nodes[node];
    if (e.foreign) return;
    const std::string& tag = e.tag;
    if (!is_rendered(tag)) return;
    if (!passes_conditions(node)) return;
    Style style = compute_style(parent, declared(node));
    // A hidden display drops the whole subtree. Visibility is tested only where something is
    // drawn, because a child may turn it back on.
    if (!style.display) return;
    LengthContext local = ctx;
    // Lengths in em depend on the element's own font size, so the context is copied and changed
    // for this element and its children.
    local.font_size = style.font_size;
    // Elements reached through `use` pass here once for each expansion, which is what bounds a
    // small file that multiplies itself.
    if (!count_node()) return;

    SvgTransform transform;
    if (const std::string* t = doc_.attr(node, "transform"))
      if (auto parsed = parse_transform(*t)) transform = *parsed;

    SvgGroup content;
    if (tag == "g" || tag == "a") {
      convert_children(node, style, local, content.children);
    } else if (tag == "switch") {
      for (uint32_t c : e.children) {
        const Element& child = doc_.nodes[c];
        // A foreign object's usual fallback follows it: take the first
        // child that can be drawn.
        if (child.foreign || !is_rendered(child.tag) || !passes_conditions(c)) continue;
        convert_element(c, style, local, content.children);
        break;
      }
    } else if (tag == "svg") {
      if (!nested_viewport(node, node, style, local, content)) return;
    } else if (tag == "use") {
      // transform is passed by reference: use_element adds the use's position to it before wrap
      // applies it below.
      if (!use_element(node, style, local, transform, content)) return;
    } else if (tag == "image") {
      image_element(node, style, local, content);
    } else if (tag == "text") {
      // Without both callbacks no glyph can be found, so the text is left out.
      if (options_.select_font && options_.font_of) {
        TextHooks hooks{options_.select_font, options_.select_fallback, options_.font_of};
        // The callback lets the text code cascade the styles of nested elements without knowing
        // about style sheets.
        TextRun run = text_runs(doc_, node, style, local, [&](uint32_t n, const Style& p) {
          return compute_style(p, declared(n));
        });
        for (TextPath& tp : text_to_paths(run, hooks)) {
          // One `text` may hold runs with different styles, so visibility and paint come from the
          // path's own style and not from the element's.
          const Style& ts = run.styles[tp.style];
          if (!ts.visible) continue;
          paint_path(tp.path, ts, local);
          if (tp.path.fill || tp.path.stroke) content.children.push_back({std::move(tp.path)});
        }
      }
    } else {
      std::vector<SvgSegment> segs = shape_segments(node, tag, local);
      if (segs.empty() || !style.visible) return;
      SvgPath path;
      path.segments = std::move(segs);
      paint_path(path, style, local);
      // A shape with neither fill nor stroke is left out of the tree.
      if (!path.fill && !path.stroke) return;
      content.children.push_back({std::move(path)});
    }
    wrap(style, local, transform, std::move(content), out);
  }

  // The element's content under its transform, opacity, clip and mask: a
  // group when any of them is there, the content alone otherwise.
  void wrap(const Style& style, const LengthContext& ctx, const SvgTransform& transform, SvgGroup content,
            std::vector<SvgNode>& out) {
    // Checked first, so clips and masks are not built for content that is empty.
    if (content.children.empty()) return;
    content.transform = transform;
    content.opacity = style.opacity;
    if (!style.clip_path.empty()) {
      auto id = parse_url_ref(style.clip_path);
      auto target = id ? doc_.find(*id) : std::nullopt;
      // A clip path that names nothing valid hides the element.
      if (!target || doc_.nodes[*target].tag != "clipPath") return;
      // Clip and mask coordinates lie inside the element's transform, so the box they refer to is
      // measured without it.
      content.clip = clip_path(*target, bounds_without_transform(content), ctx, 0);
      if (!content.clip) return;
    }
    if (!style.mask.empty()) {
      auto id = parse_url_ref(style.mask);
      auto target = id ? doc_.find(*id) : std::nullopt;
      if (!target || doc_.nodes[*target].tag != "mask") return;
      content.mask = mask(*target, bounds_without_transform(content), ctx);
      // A mask that cannot be built hides the element, as a bad clip path does.
      if (!content.mask) return;
    }
    bool plain = content.transform.is_identity() && content.opacity == 1 && !content.clip && !content.mask;
    if (plain) {
      // With nothing to apply, the children go straight into the parent's list, which keeps the
      // tree free of groups that do nothing.
      for (SvgNode& c : content.children) out.push_back(std::move(c));
      return;
    }
    out.push_back({std::move(content)});
  }

  static Bounds bounds_without_transform(const SvgGroup& g) {
    Bounds b;
    for (const SvgNode& c : g.children) {
      Bounds cb = node_bounds(c, SvgTransform{});
      if (!cb.empty) b.add(cb.x0, cb.y0), b.add(cb.x1, cb.y1);
    }
    return b;
  }

  // Builds the outline of a basic shape in user units, before any transform. An empty result means
  // that there is nothing to draw, for a bad size as well as for a tag that is not a shape.
  std::vector<SvgSegment> shape_segments(uint32_t node, const std::string& tag, const LengthContext& ctx) const {
    auto len = [&](const char* name, LengthAxis axis, double fallback = 0) {
      return length_attr(node, name, ctx, axis, fallback);
    };
    using A = LengthAxis;
    if (tag == "path") {
      const std::string* d = doc_.attr(node, "d");
      return d ? parse_path_data(*d) : std::vector<SvgSegment>{};
    }
    if (tag == "rect") {
      double x = len("x", A::X), y = len("y", A::Y), w = len("width", A::X), h = len("height", A::Y);
      // Written as a negated test so that NaN is refused too. It also guarantees that the upper
      // bounds of the clamps below are not negative.
      if (!(w > 0 && h > 0)) return {};
      const std::string* rxa = doc_.attr(node, "rx");
      const std::string* rya = doc_.attr(node, "ry");
      std::optional<double> rx, ry;
      // The optional is filled only for a radius that parses, which keeps "not given" apart from
      // an explicit 0.
      if (rxa && parse_length(*rxa)) rx = len("rx", A::X);
      if (rya && parse_length(*rya)) ry = len("ry", A::Y);
      // A single given radius serves both axes and is copied before the clamp: for 100 by 20 with
      // rx = 30, ry also becomes 30, and the clamp then leaves 30 and 10.
      if (rx && !ry) ry = rx;
      if (ry && !rx) rx = ry;
      double rxv = std::clamp(rx.value_or(0), 0.0, w / 2), ryv = std::clamp(ry.value_or(0), 0.0, h / 2);
      return rect_path(x, y, w, h, rxv, ryv);
    }
    if (tag == "circle") {
      double r = len("r", A::Other);
      if (!(r > 0)) return {};
      return ellipse_path(len("cx", A::X), len("cy", A::Y), r, r);
    }
    if (tag == "ellipse") {
      // -1 marks a missing radius, which then takes the value of the other one. If both are
      // missing they stay negative and nothing is drawn.
      double rx = len("rx", A::X, -1), ry = len("ry", A::Y, -1);
      if (rx < 0) rx = ry;
      if (ry < 0) ry = rx;
      if (!(rx > 0 && ry > 0)) return {};
      return ellipse_path(len("cx", A::X), len("cy", A::Y), rx, ry);
    }
    if (tag == "line") {
      using K = SvgSegment::Kind;
      return {{K::Move, 0, 0, 0, 0, len("x1", A::X), len("y1", A::Y)},
              {K::Line, 0, 0, 0, 0, len("x2", A::X), len("y2", A::Y)}};
    }
    if (tag == "polyline" || tag == "polygon") {
      const std::string* pts = doc_.attr(node, "points");
      if (!pts) return {};
      std::vector<double> n;
      std::string_view s = trim(*pts);
      while (!s.empty()) {
        auto v = take_number(s);
        if (!v) break;  // what parsed so far is kept
        n.push_back(*v);
        skip_comma_space(s);
      }
      // Fewer than four numbers are less than two points, so there is no line to draw.
      if (n.size() < 4) return {};
      using K = SvgSegment::Kind;
      std::vector<SvgSegment> out;
      // Numbers are taken in pairs and an odd last one is dropped: "0,0 10,0 10" gives a move to
      // 0,0 and a line to 10,0.
      for (size_t i = 0; i + 1 < n.size(); i += 2)
        out.push_back({i == 0 ? K::Move : K::Line, 0, 0, 0, 0, n[i], n[i + 1]});
      if (tag == "polygon") out.push_back({K::Close, 0, 0, 0, 0, 0, 0});
      return out;
    }
    return {};
  }

  // The box handed to the paints is that of the outline alone, without the stroke's width. Fill
  // and stroke share it, so a gradient in box units lines up on both.
  void paint_path(SvgPath& path, const Style& style, const LengthContext& ctx) {
    Bounds bbox = path_bounds(path.segments);
    path.fill = resolve_paint(style.fill, style.fill_opacity, style, bbox, ctx);
    path.fill_rule = style.fill_rule;
    if (auto stroke_paint = resolve_paint(style.stroke, style.stroke_opacity, style, bbox, ctx)) {
      SvgStroke s;
      s.paint = std::move(*stroke_paint);
      s.width = resolve_length(style.stroke_width, ctx, LengthAxis::Other);
      s.cap = style.cap;
      s.join = style.join;
      s.miter_limit = style.miter_limit;
      double total = 0;
      for (const Length& l : style.dashes) {
        s.dashes.push_back(resolve_length(l, ctx, LengthAxis::Other));
        total += s.dashes.back();
      }
      // Dashes that add up to nothing would give a pattern without length, so the line is drawn
      // solid.
      if (total <= 0) s.dashes.clear();
      if (s.dashes.size() % 2 == 1) {
        // An odd list is repeated to pair dashes with gaps: 5 3 2 becomes 5 3 2 5 3 2. The copy is
        // needed because a vector may not insert a range of its own elements.
        std::vector<double> twice = s.dashes;
        s.dashes.insert(s.dashes.end(), twice.begin(), twice.end());
      }
      s.dash_offset = resolve_length(style.dash_offset, ctx, LengthAxis::Other);
      if (s.width > 0) path.stroke = std::move(s);
    }
  }

  std::optional<SvgPaint> color_paint(const ParsedColor& c, double opacity) const {
    SvgPaint p;
    p.kind = SvgPaint::Kind::Color;
    p.color = c.color;
    // The two factors multiply: an opacity of 0.5 on a colour with alpha 0.5 gives 0.25.
    p.opacity = opacity * c.alpha;
    return p;
  }

  // An empty result means no paint. For a reference, the fallback serves when the target is
  // missing or is no gradient or pattern; a gradient or pattern that is found but cannot be built
  // paints nothing.
  std::optional<SvgPaint> resolve_paint(const PaintSpec& spec, double opacity, const Style& style, const Bounds& bbox,
                                        const LengthContext& ctx) {
    switch (spec.kind) {
      case PaintSpec::Kind::None: return std::nullopt;
      case PaintSpec::Kind::Color: return color_paint(spec.color, opacity);
      case PaintSpec::Kind::CurrentColor: return color_paint(style.color, opacity);
      case PaintSpec::Kind::Url: break;
    }
    auto fallback = [&]() -> std::optional<SvgPaint> {
      if (spec.fallback_current) return color_paint(style.color, opacity);
      if (spec.fallback) return color_paint(*spec.fallback, opacity);
      return std::nullopt;
    };
    auto target = spec.url.empty() ? std::nullopt : doc_.find(spec.url);
    if (!target) return fallback();
    const std::string& tag = doc_.nodes[*target].tag;
    if (tag == "linearGradient" || tag == "radialGradient") return gradient_paint(*target, opacity, bbox, ctx);
    if (tag == "pattern") return pattern_paint(*target, opacity, bbox, ctx);
    return fallback();
  }

  // The chain of elements an href leads through, the element first; a
  // cycle or a very long chain ends it.
  std::vector<uint32_t> href_chain(uint32_t node) const {
    std::vector<uint32_t> chain{node};
    while (chain.size() < kMaxReferenceDepth) {
      const std::string* href = doc_.attr(chain.back(), "href");
      if (!href) break;
      auto next = doc_.find(trim(*href));
      // A cycle is found by looking for the next element in the chain so far, which the length
      // limit keeps short.
      if (!next || std::find(chain.begin(), chain.end(), *next) != chain.end()) break;
      chain.push_back(*next);
    }
    return chain;
  }

  // The nearest element wins, so an attribute on the gradient or pattern itself overrides the one
  // it refers to.
  const std::string* chain_attr(const std::vector<uint32_t>& chain, const char* name) const {
    for (uint32_t n : chain)
      if (const std::string* a = doc_.attr(n, name)) return a;
    return nullptr;
  }

  std::optional<SvgPaint> gradient_paint(uint32_t node, double opacity, const Bounds& bbox, const LengthContext& ctx) {
    std::vector<uint32_t> chain = href_chain(node);
    bool radial = doc_.nodes[node].tag == "radialGradient";
    const std::string* units = chain_attr(chain, "gradientUnits");
    // Coordinates are fractions of the painted shape's box unless userSpaceOnUse is given.
    bool object = !units || trim(*units) != "userSpaceOnUse";
    // Stops: those of the first element of the chain that has any.
    std::vector<SvgStop> stops;
    for (uint32_t n : chain) {
      const std::string& t = doc_.nodes[n].tag;
      if (t != "linearGradient" && t != "radialGradient") continue;
      // The gradient's own style serves as the parent of its stops, so a stop can inherit a colour
      // set on the gradient. The painted element plays no part.
      Style gstyle = compute_style(Style{}, declared(n));
      for (uint32_t c : doc_.nodes[n].children) {
        if (doc_.nodes[c].tag != "stop") continue;
        Style st = compute_style(gstyle, declared(c));
        SvgStop stop;
        if (const std::string* off = doc_.attr(c, "offset"))
          if (auto l = parse_length(*off))
            stop.offset = l->unit == Length::Unit::Percent ? l->value / 100 : l->value;
        stop.offset = std::clamp(stop.offset, 0.0, 1.0);
        // Offsets may not run backwards: 0.5, 0.2, 1 becomes 0.5, 0.5, 1, which makes a hard edge
        // at the middle.
        if (!stops.empty()) stop.offset = std::max(stop.offset, stops.back().offset);
        stop.color = st.stop_color.color;
        stop.opacity = st.stop_opacity * st.stop_color.alpha;
        stops.push_back(stop);
      }
      if (!stops.empty()) break;
    }
    if (stops.empty()) return std::nullopt;
    // One stop is a plain colour. This comes before the box test because a colour needs no box.
    if (stops.size() == 1) {
      SvgPaint p;
      p.color = stops[0].color;
      p.opacity = opacity * stops[0].opacity;
      return p;
    }
    // A box without width or height cannot carry fractions: the transform made from it below would
    // collapse.
    if (object && (bbox.empty || bbox.width() <= 0 || bbox.height() <= 0)) return std::nullopt;
    auto coord = [&](const char* name, LengthAxis axis, double fallback) {
      const std::string* a = chain_attr(chain, name);
      std::optional<Length> l = a ? parse_length(*a) : std::nullopt;
      if (!l) return fallback;
      // In box units 25% and 0.25 mean the same, so the percent sign only divides by 100.
      if (object) return l->unit == Length::Unit::Percent ? l->value / 100 : l->value;
      return resolve_length(*l, ctx, axis);
    };
    auto g = std::make_shared<SvgGradient>();
    double full_x = object ? 1 : ctx.viewport_width, full_y = object ? 1 : ctx.viewport_height;
    double half_x = full_x / 2, half_y = full_y / 2;
    if (radial) {
      g->kind = SvgGradient::Kind::Radial;
      // The default radius is 50% along neither axis in particular, so in user space it is
      // resolved with the Other axis and not as half the width.
      double half_d = object ? 0.5 : resolve_length({50, Length::Unit::Percent}, ctx, LengthAxis::Other);
      g->cx = coord("cx", LengthAxis::X, half_x);
      g->cy = coord("cy", LengthAxis::Y, half_y);
      g->r = coord("r", LengthAxis::Other, half_d);
      // The focus falls back to the centre, so cx and cy must be set before fx and fy.
      g->fx = coord("fx", LengthAxis::X, g->cx);
      g->fy = coord("fy", LengthAxis::Y, g->cy);
      g->fr = coord("fr", LengthAxis::Other, 0);
      // A circle without radius leaves no room for a blend, so the last stop's colour covers the
      // shape.
      if (!(g->r > 0)) {
        SvgPaint p;
        p.color = stops.back().color;
        p.opacity = opacity * stops.back().opacity;
        return p;
      }
    } else {
      g->x1 = coord("x1", LengthAxis::X, 0);
      g->y1 = coord("y1", LengthAxis::Y, 0);
      // The default line runs from left to right across the full width, with y2 at 0.
      g->x2 = coord("x2", LengthAxis::X, full_x);
      g->y2 = coord("y2", LengthAxis::Y, 0);
    }
    if (const std::string* spread = chain_attr(chain, "spreadMethod")) {
      std::string_view s = trim(*spread);
      g->spread = s == "reflect" ? SvgSpread::Reflect : s == "repeat" ? SvgSpread::Repeat : SvgSpread::Pad;
    }
    SvgTransform gt;
    if (const std::string* t = chain_attr(chain, "gradientTransform"))
      if (auto parsed = parse_transform(*t)) gt = *parsed;
    // The gradient's own transform works in box units, so it comes first and the mapping onto the
    // box second. With a box at x = 10 and 200 wide, 0.5 lands on 110.
    if (object) gt = svg_transform_then(gt, {bbox.width(), 0, 0, bbox.height(), bbox.x0, bbox.y0});
    g->transform = gt;
    g->stops = std::move(stops);
    SvgPaint p;
    p.kind = SvgPaint::Kind::Gradient;
    p.gradient = std::move(g);
    p.opacity = opacity;
    return p;
  }

  std::optional<SvgPaint> pattern_paint(uint32_t node, double opacity, const Bounds& bbox, const LengthContext& ctx) {
    // A pattern's content may be painted with the same pattern, so each level entered is counted
    // in depth_, which masks share.
    if (depth_ >= kMaxReferenceDepth) return std::nullopt;
    std::vector<uint32_t> chain = href_chain(node);
    const std::string* units = chain_attr(chain, "patternUnits");
    const std::string* content_units = chain_attr(chain, "patternContentUnits");
    bool object = !units || trim(*units) != "userSpaceOnUse";
    // The two defaults differ: the tile is measured in box units unless told otherwise, its
    // content in user units unless told otherwise.
    bool content_object = content_units && trim(*content_units) == "objectBoundingBox";
    if ((object || content_object) && (bbox.empty || bbox.width() <= 0 || bbox.height() <= 0)) return std::nullopt;
    auto coord = [&](const char* name, LengthAxis axis) {
      const std::string* a = chain_attr(chain, name);
      std::optional<Length> l = a ? parse_length(*a) : std::nullopt;
      // A missing width or height thus becomes 0, and the size test below then gives no paint.
      if (!l) return 0.0;
      if (object) {
        double f = l->unit == Length::Unit::Percent ? l->value / 100 : l->value;
        return axis == LengthAxis::X ? f * bbox.width() : f * bbox.height();
      }
      return resolve_length(*l, ctx, axis);
    };
    auto pat = std::make_shared<SvgPattern>();
    // Box fractions are measured from the box's corner, so the corner is added here for the
    // position but not for the size.
    pat->x = coord("x", LengthAxis::X) + (object ? bbox.x0 : 0);
    pat->y = coord("y", LengthAxis::Y) + (object ? bbox.y0 : 0);
    pat->width = coord("width", LengthAxis::X);
    pat->height = coord("height", LengthAxis::Y);
    if (!(pat->width > 0 && pat->height > 0)) return std::nullopt;
    if (const std::string* t = chain_attr(chain, "patternTransform"))
      if (auto parsed = parse_transform(*t)) pat->transform = *parsed;
    // The content: that of the first element of the chain that has any.
    uint32_t holder = node;
    for (uint32_t n : chain) {
      bool any = std::any_of(doc_.nodes[n].children.begin(), doc_.nodes[n].children.end(),
                             [&](uint32_t c) { return !doc_.nodes[c].tag.empty(); });
      // Text nodes do not count as content, so a pattern with only white space inside takes its
      // content from the element it refers to.
      if (any) {
        holder = n;
        break;
      }
    }
    auto content = std::make_shared<SvgGroup>();
    auto vb = parse_view_box(chain_attr(chain, "viewBox"));
    // A usable view box takes precedence over patternContentUnits and is fitted to the tile's
    // size.
    if (vb && finite_positive(vb->w) && finite_positive(vb->h)) {
      content->transform =
          view_box_transform(*vb, parse_aspect(chain_attr(chain, "preserveAspectRatio")), pat->width, pat->height);
    } else if (content_object) {
      content->transform = SvgTransform::scale(bbox.width(), bbox.height());
    }
    ++depth_;
    // The style starts from the defaults and the holder's declarations, so nothing is inherited
    // from the element being painted.
    Style style = compute_style(Style{}, declared(holder));
    convert_children(holder, style, ctx, content->children);
    // Must mirror the increment: no return may be placed between the two, or later patterns and
    // masks would meet the limit too early.
    --depth_;
    if (content->children.empty()) return std::nullopt;
    pat->content = std::move(content);
    SvgPaint p;
    p.kind = SvgPaint::Kind::Pattern;
    p.pattern = std::move(pat);
    p.opacity = opacity;
    return p;
  }

  std::shared_ptr<const SvgClip> clip_path(uint32_t node, const Bounds& bbox, const LengthContext& ctx, size_t depth) {
    // Clip paths that refer to each other count their levels in this parameter and not in depth_.
    if (depth >= kMaxReferenceDepth) return nullptr;
    auto clip = std::make_shared<SvgClip>();
    const std::string* units = doc_.attr(node, "clipPathUnits");
    bool object = units && trim(*units) == "objectBoundingBox";
    SvgTransform base;
    if (const std::string* t = doc_.attr(node, "transform"))
      if (auto parsed = parse_transform(*t)) base = *parsed;
    if (object) {
      // Box units need a box. The null result makes wrap hide the element.
      if (bbox.empty) return nullptr;
      base = svg_transform_then(base, {bbox.width(), 0, 0, bbox.height(), bbox.x0, bbox.y0});
    }
    // The children inherit from the clip path itself, not from the element that is clipped.
    Style clip_style = compute_style(Style{}, declared(node));
    for (uint32_t c : doc_.nodes[node].children) {
      const Element& e = doc_.nodes[c];
      if (e.tag.empty() || e.foreign) continue;
      Style st = compute_style(clip_style, declared(c));
      if (!st.display || !st.visible) continue;
      SvgTransform t;
      if (const std::string* tr = doc_.attr(c, "transform"))
        if (auto parsed = parse_transform(*tr)) t = *parsed;
      std::vector<SvgSegment> segs;
      if (e.tag == "use") {
        // A use inside a clip path names one shape.
        const std::string* href = doc_.attr(c, "href");
        auto target = href ? doc_.find(trim(*href)) : std::nullopt;
        if (!target) continue;
        // The use's offset is applied first and its own transform after it, as for a drawn `use`.
        t = svg_transform_then(SvgTransform::translate(length_attr(c, "x", ctx, LengthAxis::X, 0),
                                                       length_attr(c, "y", ctx, LengthAxis::Y, 0)),
                               t);
        segs = shape_segments(*target, doc_.nodes[*target].tag, ctx);
        st = compute_style(st, declared(*target));
      } else if (e.tag == "text") {
        if (options_.select_font && options_.font_of) {
          TextHooks hooks{options_.select_font, options_.select_fallback, options_.font_of};
          TextRun run = text_runs(doc_, c, st, ctx, [&](uint32_t n, const Style& p) {
            return compute_style(p, declared(n));
          });
          // The outlines of all glyph paths join into one path, since only their shape matters for
          // clipping.
          for (TextPath& tp : text_to_paths(run, hooks))
            segs.insert(segs.end(), tp.path.segments.begin(), tp.path.segments.end());
        }
      } else {
        // Tags that are not basic shapes, such as groups, give no segments and are skipped below.
        segs = shape_segments(c, e.tag, ctx);
      }
      if (segs.empty()) continue;
      SvgPath p;
      // The transforms are worked into the points: first the child's own, then the clip path's.
      // The clip's outlines thus share the coordinates of the clipped content.
      p.segments = transform_segments(std::move(segs), svg_transform_then(t, base));
      // Inside a clip path the clip-rule decides what is inside, not the fill-rule.
      p.fill_rule = st.clip_rule;
      p.fill = SvgPaint{};
      clip->paths.push_back(std::move(p));
    }
    // An empty clip path shows nothing; it is kept (with no paths) so the
    // element is clipped away entirely.
    Style own = clip_style;
    if (!own.clip_path.empty()) {
      auto id = parse_url_ref(own.clip_path);
      // A clip path may itself be clipped, and the second clip is stored on the first. A direct
      // reference to itself is ignored here; longer cycles end at the depth limit.
      auto target = id ? doc_.find(*id) : std::nullopt;
      if (target && doc_.nodes[*target].tag == "clipPath" && *target != node)
        clip->clip = clip_path(*target, bbox, ctx, depth + 1);
    }
    return clip;
  }

  std::shared_ptr<const SvgMask> mask(uint32_t node, const Bounds& bbox, const LengthContext& ctx) {
    if (depth_ >= kMaxReferenceDepth) return nullptr;
    const std::string* units = doc_.attr(node, "maskUnits");
    const std::string* content_units = doc_.attr(node, "maskContentUnits");
    bool object = !units || trim(*units) != "userSpaceOnUse";
    bool content_object = content_units && trim(*content_units) == "objectBoundingBox";
    if ((object || content_object) && (bbox.empty || bbox.width() <= 0 || bbox.height() <= 0)) return nullptr;
    auto coord = [&](const char* name, LengthAxis axis, double fallback_pct) {
      const std::string* a = doc_.attr(node, name);
      std::optional<Length> l = a ? parse_length(*a) : std::nullopt;
      // A missing value becomes a percentage, so it resolves like a written one in either kind of
      // units.
      if (!l) l = Length{fallback_pct, Length::Unit::Percent};
      if (object) {
        double f = l->unit == Length::Unit::Percent ? l->value / 100 : l->value;
        return axis == LengthAxis::X ? f * bbox.width() : f * bbox.height();
      }
      return resolve_length(*l, ctx, axis);
    };
    auto m = std::make_shared<SvgMask>();
    // The default area reaches 10% past the box on each side: with a box at x = 10 and 200 wide, x
    // is 10 - 20 = -10 and the width is 240.
    m->x = coord("x", LengthAxis::X, -10) + (object ? bbox.x0 : 0);
    m->y = coord("y", LengthAxis::Y, -10) + (object ? bbox.y0 : 0);
    m->width = coord("width", LengthAxis::X, 120);
    m->height = coord("height", LengthAxis::Y, 120);
    // The shift to the box's corner is part of this transform, so content written in 0 to 1 covers
    // the box.
    if (content_object) m->content.transform = {bbox.width(), 0, 0, bbox.height(), bbox.x0, bbox.y0};
    ++depth_;
    Style style = compute_style(Style{}, declared(node));
    convert_children(node, style, ctx, m->content.children);
    --depth_;
    // A mask without content is still returned, so wrap attaches it and does not take the element
    // for one with a broken mask.
    return m;
  }

  // A nested viewport (`svg`, or a `symbol` through `use`): clipped to its
  // rectangle unless its overflow is visible, with the view box mapped in.
  bool nested_viewport(uint32_t node, uint32_t size_from, const Style& style, const LengthContext& ctx,
                       SvgGroup& out) {
    double x = length_attr(size_from, "x", ctx, LengthAxis::X, 0);
    double y = length_attr(size_from, "y", ctx, LengthAxis::Y, 0);
    // A missing size means the whole of the surrounding viewport.
    double w = length_attr(size_from, "width", ctx, LengthAxis::X, ctx.viewport_width);
    double h = length_attr(size_from, "height", ctx, LengthAxis::Y, ctx.viewport_height);
    if (size_from != node) {
      // A symbol's own size when the use gives none.
      if (!doc_.attr(size_from, "width")) w = length_attr(node, "width", ctx, LengthAxis::X, ctx.viewport_width);
      if (!doc_.attr(size_from, "height")) h = length_attr(node, "height", ctx, LengthAxis::Y, ctx.viewport_height);
    }
    // False tells convert_element_inside to draw nothing for the element; an empty but valid
    // viewport returns true.
    if (!(w > 0 && h > 0)) return false;
    SvgGroup inner;
    LengthContext inner_ctx = ctx;
    // Percentages inside refer to this viewport, or to its view box once one is found below, so
    // the context is copied for the children.
    inner_ctx.viewport_width = w, inner_ctx.viewport_height = h;
    auto vb = parse_view_box(doc_.attr(node, "viewBox"));
    inner.transform = SvgTransform::translate(x, y);
    if (vb) {
      if (!(finite_positive(vb->w) && finite_positive(vb->h))) return false;
      // The view box is mapped to the viewport's size first and moved into place second; the other
      // way round, the position would be scaled as well.
      inner.transform = svg_transform_then(view_box_transform(*vb, parse_aspect(doc_.attr(node, "preserveAspectRatio")), w, h),
                                           inner.transform);
      inner_ctx.viewport_width = vb->w, inner_ctx.viewport_height = vb->h;
    }
    convert_children(node, style, inner_ctx, inner.children);
    if (inner.children.empty()) return true;
    if (style.overflow_visible) {
      out.children.push_back({std::move(inner)});
      return true;
    }
    // The rectangle is in the outer coordinates, so the clip sits on a group around inner and not
    // on inner, whose transform would move it.
    out.children.push_back(clipped_to_rect(x, y, w, h, {std::move(inner)}));
    return true;
  }

  // Returns false when nothing may be drawn. The target is converted with the use's style as its
  // parent, so it inherits from where it is used and not from where it is defined.
  bool use_element(uint32_t node, const Style& style, const LengthContext& ctx, SvgTransform& transform,
                   SvgGroup& content) {
    const std::string* href = doc_.attr(node, "href");
    auto target = href ? doc_.find(trim(*href)) : std::nullopt;
    if (!target) return false;
    // A use inside what it shows (directly or through other uses) would
    // never end: it renders nothing.
    if (std::find(use_stack_.begin(), use_stack_.end(), *target) != use_stack_.end()) return false;
    // The stack knows only targets reached through a `use`. This walk also catches a `use` written
    // inside its own target, on the first visit; node 0, the document, ends it.
    for (uint32_t up = node; up != 0; up = doc_.nodes[up].parent)
      if (up == *target) return false;
    if (use_stack_.size() >= kMaxReferenceDepth) return false;
    double x = length_attr(node, "x", ctx, LengthAxis::X, 0), y = length_attr(node, "y", ctx, LengthAxis::Y, 0);
    // Stays on the stack while the target is converted. The code down to the pop has no return,
    // which keeps pushes and pops paired.
    use_stack_.push_back(*target);
    const std::string& tag = doc_.nodes[*target].tag;
    if (tag == "symbol") {
      Style sym = compute_style(style, declared(*target));
      if (sym.display) {
        // The symbol's viewport sits at the use's position.
        transform = svg_transform_then(SvgTransform::translate(x, y), transform);
        symbol_viewport(*target, node, sym, ctx, content);
      }
    } else {
      transform = svg_transform_then(SvgTransform::translate(x, y), transform);
      if (tag == "svg") {
        Style inner = compute_style(style, declared(*target));
        if (inner.display) nested_viewport(*target, node, inner, ctx, content);
      } else {
        convert_element(*target, style, ctx, content.children);
      }
    }
    use_stack_.pop_back();
    return true;
  }

  void symbol_viewport(uint32_t symbol, uint32_t use, const Style& style, const LengthContext& ctx, SvgGroup& out) {
    // The use's width comes first, then the symbol's, then the whole viewport; the same goes for
    // the height.
    double w = length_attr(use, "width", ctx, LengthAxis::X, length_attr(symbol, "width", ctx, LengthAxis::X, ctx.viewport_width));
    double h = length_attr(use, "height", ctx, LengthAxis::Y, length_attr(symbol, "height", ctx, LengthAxis::Y, ctx.viewport_height));
    if (!(w > 0 && h > 0)) return;
    SvgGroup inner;
    LengthContext inner_ctx = ctx;
    inner_ctx.viewport_width = w, inner_ctx.viewport_height = h;
    if (auto vb = parse_view_box(doc_.attr(symbol, "viewBox"))) {
      if (!(finite_positive(vb->w) && finite_positive(vb->h))) return;
      inner.transform = view_box_transform(*vb, parse_aspect(doc_.attr(symbol, "preserveAspectRatio")), w, h);
      inner_ctx.viewport_width = vb->w, inner_ctx.viewport_height = vb->h;
    }
    convert_children(symbol, style, inner_ctx, inner.children);
    if (inner.children.empty()) return;
    if (style.overflow_visible) {
      out.children.push_back({std::move(inner)});
      return;
    }
    // The rectangle starts at 0, 0 because use_element has already put the use's position into the
    // transform.
    out.children.push_back(clipped_to_rect(0, 0, w, h, {std::move(inner)}));
  }

  // Data URLs are decoded here; other references go to the caller's resolver, and without one they
  // give no image.
  std::optional<LinkedRaster> image_source(std::string_view href) const {
    if (href.starts_with("data:")) {
      std::string mime;
      auto bytes = decode_data_url_base64(href, mime);
      if (!bytes) return std::nullopt;
      auto data = make_rc<VecBytes>(std::vector<uint8_t>(bytes->begin(), bytes->end()));
      // The format is read from the bytes themselves, not from the type named in the URL.
      auto format = raster_format_from_signature(data->bytes());
      if (!format) return std::nullopt;
      return LinkedRaster{*format, std::move(data)};
    }
    if (!options_.resolve_image) return std::nullopt;
    return options_.resolve_image(href);
  }

  void image_element(uint32_t node, const Style& style, const LengthContext& ctx, SvgGroup& out) {
    if (!style.visible) return;
    const std::string* href = doc_.attr(node, "href");
    if (!href) return;
    auto source = image_source(trim(*href));
    if (!source) return;
    // Going through the cache means that an image used many times need not be decoded for each
    // use. The null handle says that no profile is imposed.
    RasterResult decoded = decode_raster_cached(source->data, RasterFormat::of(source->format), Rc<ByteSource>());
    if (!decoded) return;
    const RasterImage& raster = **decoded;
    double iw = raster.pixels->width, ih = raster.pixels->height;
    if (!(iw > 0 && ih > 0)) return;
    double x = length_attr(node, "x", ctx, LengthAxis::X, 0), y = length_attr(node, "y", ctx, LengthAxis::Y, 0);
    auto dim = [&](const char* name, LengthAxis axis) -> std::optional<double> {
      const std::string* a = doc_.attr(node, name);
      // "auto" and values that cannot be parsed count as missing, so the size follows from the
      // image.
      if (!a || trim(*a) == "auto" || !parse_length(*a)) return std::nullopt;
      return length_attr(node, name, ctx, axis, 0);
    };
    std::optional<double> w = dim("width", LengthAxis::X), h = dim("height", LengthAxis::Y);
    // A single missing side follows the image's proportions: for 400 by 200 pixels and a width of
    // 100, the height is 100 * 200 / 400 = 50.
    if (!w && !h) w = iw, h = ih;
    else if (!w) w = *h * iw / ih;
    else if (!h) h = *w * ih / iw;
    if (!(*w > 0 && *h > 0)) return;
    AspectRatio ar = parse_aspect(doc_.attr(node, "preserveAspectRatio"));
    SvgRaster r;
    r.raster = *decoded;
    r.pixelated = style.pixelated;
    if (ar.x == AspectRatio::Align::None) {
      r.x = x, r.y = y, r.width = *w, r.height = *h;
    } else {
      // For 400 by 200 pixels in a 100 by 100 box the ratios are 0.25 and 0.5. To fit, 0.25 gives
      // 100 by 50, moved down by 25 when centred; slice takes 0.5 and gives 200 by 100, moved left
      // by 50.
      double s = ar.slice ? std::max(*w / iw, *h / ih) : std::min(*w / iw, *h / ih);
      r.width = iw * s, r.height = ih * s;
      r.x = x + align_offset(ar.x, *w - r.width);
      r.y = y + align_offset(ar.y, *h - r.height);
    }
    // Without slice the image stays within its box and needs no clip.
    if (!ar.slice) {
      out.children.push_back({std::move(r)});
      return;
    }
    out.children.push_back(clipped_to_rect(x, y, *w, *h, {std::move(r)}));
  }

  const Document& doc_;
  const ParseOptions& options_;
  StyleSheet sheet_;
  // Targets of the `use` elements being expanded, outermost first.
  std::vector<uint32_t> use_stack_;
  // Levels of pattern and mask content being converted. It is separate from converting_, which
  // counts elements of any kind.
  size_t depth_ = 0;
  size_t converting_ = 0;
  size_t nodes_ = 0;
  bool too_large_ = false;
};

}  // namespace

// Each step's failure is passed on as it is. The document lives in this function, so the tree that
// run returns must not point into it.
support::Result<std::shared_ptr<const SvgTree>, ParseFailure> parse_svg(std::span<const uint8_t> data,
                                                                        const ParseOptions& options) {
  auto text = svg_text_of(data);
  if (!text) return support::err(std::move(text).error());
  auto doc = read_document(*text);
  if (!doc) return support::err(std::move(doc).error());
  return Converter(*doc, options).run();
}

}  // namespace orvel::library::svg
