// The drawable tree of an SVG picture, as the loader builds it once and the
// exporters read it.
//
// Contract: a tree is immutable once built and shared (threads read it
// freely). Everything is resolved while parsing: styles and the cascade,
// units, references (`use`, gradients, clip paths, masks, patterns), text
// (already outlines) and bounding-box units (turned into user space), so a
// drawer needs no lookups. Coordinates are user units of the picture: the
// root group's transform maps the view box onto (0, 0)-(size), y downwards.
// A node's transform applies to its own content; a group's clip path and
// mask are in the group's coordinates (after its transform).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/visualize/image/image.h"

namespace orvel::library {

// x' = a x + c y + e, y' = b x + d y + f.
struct SvgTransform {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  static SvgTransform translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static SvgTransform scale(double x, double y) { return {x, 0, 0, y, 0, 0}; }
  bool is_identity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
  friend bool operator==(const SvgTransform&, const SvgTransform&) = default;
};
// `outer` after `inner`: the point goes through `inner` first.
SvgTransform svg_transform_then(const SvgTransform& inner, const SvgTransform& outer);

struct SvgColor {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const SvgColor&, const SvgColor&) = default;
};

struct SvgStop {
  double offset = 0;  // 0..1, non-decreasing along the list
  SvgColor color;
  double opacity = 1;
};

enum class SvgSpread : uint8_t { Pad, Reflect, Repeat };

// In the user space of the painted path (bounding-box units are already
// folded into `transform`).
struct SvgGradient {
  enum class Kind : uint8_t { Linear, Radial } kind = Kind::Linear;
  double x1 = 0, y1 = 0, x2 = 1, y2 = 0;               // Linear
  double cx = 0.5, cy = 0.5, r = 0.5, fx = 0.5, fy = 0.5, fr = 0;  // Radial
  SvgSpread spread = SvgSpread::Pad;
  SvgTransform transform;
  std::vector<SvgStop> stops;  // at least two
};

struct SvgGroup;

// A tile: `rect` in the painted path's user space after `transform`; the
// content is in tile coordinates (already offset and scaled).
struct SvgPattern {
  double x = 0, y = 0, width = 0, height = 0;
  SvgTransform transform;
  std::shared_ptr<const SvgGroup> content;
};

struct SvgPaint {
  enum class Kind : uint8_t { Color, Gradient, Pattern } kind = Kind::Color;
  SvgColor color;
  std::shared_ptr<const SvgGradient> gradient;
  std::shared_ptr<const SvgPattern> pattern;
  double opacity = 1;  // fill-opacity or stroke-opacity
};

enum class SvgFillRule : uint8_t { NonZero, EvenOdd };
enum class SvgLineCap : uint8_t { Butt, Round, Square };
enum class SvgLineJoin : uint8_t { Miter, Round, Bevel };

struct SvgStroke {
  SvgPaint paint;
  double width = 1;
  SvgLineCap cap = SvgLineCap::Butt;
  SvgLineJoin join = SvgLineJoin::Miter;
  double miter_limit = 4;
  std::vector<double> dashes;  // empty: solid; otherwise an even count
  double dash_offset = 0;
};

struct SvgSegment {
  enum class Kind : uint8_t { Move, Line, Cubic, Close } kind = Kind::Move;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x = 0, y = 0;  // Cubic uses all; Move and Line x, y
};

struct SvgPath {
  std::vector<SvgSegment> segments;
  std::optional<SvgPaint> fill;
  SvgFillRule fill_rule = SvgFillRule::NonZero;
  std::optional<SvgStroke> stroke;
};

// A picture inside the picture, drawn into `view` (the image's own
// rectangle, its aspect ratio already applied).
struct SvgRaster {
  Rc<RasterImage> raster;  // decoded, a PNG, JPEG, GIF or WebP file
  double x = 0, y = 0, width = 0, height = 0;
  bool pixelated = false;
};

struct SvgNode;

// The region that shows: the union of its paths (each with its clip rule
// as `fill_rule`, in the clipped group's coordinates), inside the clip
// path's own clip path when it has one.
struct SvgClip {
  std::vector<SvgPath> paths;
  std::shared_ptr<const SvgClip> clip;
};

struct SvgMask;

struct SvgGroup {
  SvgTransform transform;
  double opacity = 1;
  std::shared_ptr<const SvgClip> clip;
  std::shared_ptr<const SvgMask> mask;
  std::vector<SvgNode> children;
};

// A luminance mask: the content's luminance times its alpha is the
// opacity of what it masks, inside `rect`.
struct SvgMask {
  double x = 0, y = 0, width = 0, height = 0;
  SvgGroup content;
};

struct SvgNode {
  std::variant<SvgGroup, SvgPath, SvgRaster> v;
};

class SvgTree {
 public:
  float width = 100, height = 100;
  SvgGroup root;
};

}  // namespace orvel::library
