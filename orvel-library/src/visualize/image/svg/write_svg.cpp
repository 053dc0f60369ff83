/*
 * Turns an SvgTree into the text of one SVG document. Writer walks the groups depth first and
 * appends markup to a body string, while gradients, patterns, clips and masks met on the way go
 * into `defs_` and are referred to by id. The body is therefore built first and the `<defs>` block
 * is put in front of it afterwards. Attributes that equal the SVG default are mostly left out.
 */
#include "orvel-library/visualize/image/svg/write_svg.h"

#include <charconv>
#include <cmath>

#include "orvel-utils/base64.h"

namespace orvel::library {

namespace {

// NaN and infinities become 0, since SVG has no number syntax for them. `to_chars` gives the
// shortest text that reads back as the same double, whatever the locale; that takes at most 24
// characters, so the 32-byte buffer is enough.
void number(std::string& out, double v) {
  if (!std::isfinite(v)) v = 0;
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// ` name="v"`.
void attr(std::string& out, const char* name, double v) {
  out += ' ';
  out += name;
  out += "=\"";
  number(out, v);
  out += '"';
}

void box(std::string& out, double x, double y, double w, double h) {
  attr(out, "x", x), attr(out, "y", y), attr(out, "width", w), attr(out, "height", h);
}

// Two digits per channel, high half first: 255, 128, 0 gives #ff8000. Alpha has no place here;
// callers write opacity as an attribute of its own.
std::string hex(const SvgColor& c) {
  static const char* kDigits = "0123456789abcdef";
  std::string s = "#";
  for (uint8_t v : {c.r, c.g, c.b}) {
    s += kDigits[v >> 4];
    s += kDigits[v & 15];
  }
  return s;
}

// Holds the state of one document: the definitions so far and the id counter. The `out` strings
// passed around must never be `defs_` itself, because nested calls append whole definitions to it
// in the middle of an element.
class Writer {
 public:
  std::string run(const SvgTree& tree) {
    std::string body;
    // Has to run before `defs_` is read below, as walking the tree is what fills it.
    group(body, tree.root);
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    number(out, tree.width);
    out += "\" height=\"";
    number(out, tree.height);
    out += "\" viewBox=\"0 0 ";
    number(out, tree.width);
    out += ' ';
    number(out, tree.height);
    out += "\">";
    if (!defs_.empty()) out += "<defs>" + defs_ + "</defs>";
    out += body;
    out += "</svg>\n";
    return out;
  }

 private:
  // One counter serves all kinds, so ids stay unique even if two kinds shared a letter: g1, p2,
  // g3.
  std::string next_id(char kind) { return std::string(1, kind) + std::to_string(++ids_); }

  // Each number is followed by a space, and the last space is overwritten by the closing bracket.
  // A move by 10, 20 gives matrix(1 0 0 1 10 20).
  void transform(std::string& out, const SvgTransform& t, const char* name = "transform") {
    if (t.is_identity()) return;
    out += ' ';
    out += name;
    out += "=\"matrix(";
    for (double v : {t.a, t.b, t.c, t.d, t.e, t.f}) {
      number(out, v);
      out += ' ';
    }
    out.back() = ')';
    out += '"';
  }

  // Move, line and cubic share the end point written after the switch; close has none, so its
  // `continue` goes straight to the next segment. No separator is needed before a command letter:
  // a move to 0,0, a line to 10,5 and a close give M0 0L10 5Z.
  void path_data(std::string& out, const std::vector<SvgSegment>& segs) {
    out += " d=\"";
    for (const SvgSegment& s : segs) {
      switch (s.kind) {
        case SvgSegment::Kind::Move: out += 'M'; break;
        case SvgSegment::Kind::Line: out += 'L'; break;
        case SvgSegment::Kind::Cubic:
          out += 'C';
          for (double v : {s.x1, s.y1, s.x2, s.y2}) {
            number(out, v);
            out += ' ';
          }
          break;
        case SvgSegment::Kind::Close: out += 'Z'; continue;
      }
      number(out, s.x);
      out += ' ';
      number(out, s.y);
    }
    out += '"';
  }

  // Not a pure conversion: a gradient or pattern is added to `defs_` on each call, so call it once
  // per attribute written. The paint's opacity is left to the caller.
  std::string paint(const SvgPaint& p) {
    switch (p.kind) {
      case SvgPaint::Kind::Color: return hex(p.color);
      case SvgPaint::Kind::Gradient: return "url(#" + gradient(*p.gradient) + ")";
      case SvgPaint::Kind::Pattern: return "url(#" + pattern(*p.pattern) + ")";
    }
    return "none";
  }

  // The definition is built in a local string and appended whole. The coordinates are in the user
  // space of the shape that refers to it, not fractions of its bounding box.
  std::string gradient(const SvgGradient& g) {
    std::string id = next_id('g');
    std::string d;
    bool linear = g.kind == SvgGradient::Kind::Linear;
    d += linear ? "<linearGradient" : "<radialGradient";
    d += " id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\"";
    if (linear) {
      attr(d, "x1", g.x1), attr(d, "y1", g.y1), attr(d, "x2", g.x2), attr(d, "y2", g.y2);
    } else {
      attr(d, "cx", g.cx), attr(d, "cy", g.cy), attr(d, "r", g.r), attr(d, "fx", g.fx), attr(d, "fy", g.fy);
      attr(d, "fr", g.fr);
    }
    if (g.spread != SvgSpread::Pad) d += g.spread == SvgSpread::Reflect ? " spreadMethod=\"reflect\"" : " spreadMethod=\"repeat\"";
    transform(d, g.transform, "gradientTransform");
    d += '>';
    for (const SvgStop& s : g.stops) {
      d += "<stop";
      attr(d, "offset", s.offset);
      d += " stop-color=\"" + hex(s.color) + "\"";
      if (s.opacity != 1) attr(d, "stop-opacity", s.opacity);
      d += "/>";
    }
    d += linear ? "</linearGradient>" : "</radialGradient>";
    defs_ += d;
    return id;
  }

  std::string pattern(const SvgPattern& p) {
    std::string id = next_id('p');
    std::string content;
    // Rendering the content may append further definitions to `defs_`, which is why it is
    // collected apart and this pattern is appended only when complete. Without content the tile is
    // empty.
    if (p.content) group(content, *p.content);
    std::string d = "<pattern id=\"" + id + "\" patternUnits=\"userSpaceOnUse\"";
    box(d, p.x, p.y, p.width, p.height);
    transform(d, p.transform, "patternTransform");
    d += '>' + content + "</pattern>";
    defs_ += d;
    return id;
  }

  // A nested clip is written first as its own definition and referenced from this one, which
  // intersects the two areas. The paths inside one clip add up to their union.
  std::string clip(const SvgClip& c) {
    std::string id = next_id('c');
    std::string d = "<clipPath id=\"" + id + "\"";
    if (c.clip) d += " clip-path=\"url(#" + clip(*c.clip) + ")\"";
    d += '>';
    for (const SvgPath& p : c.paths) {
      d += "<path";
      path_data(d, p.segments);
      if (p.fill_rule == SvgFillRule::EvenOdd) d += " clip-rule=\"evenodd\"";
      d += "/>";
    }
    d += "</clipPath>";
    defs_ += d;
    return id;
  }

  std::string mask(const SvgMask& m) {
    std::string id = next_id('m');
    std::string content;
    group(content, m.content);
    std::string d = "<mask id=\"" + id + "\" maskUnits=\"userSpaceOnUse\"";
    box(d, m.x, m.y, m.width, m.height);
    d += ">" + content + "</mask>";
    defs_ += d;
    return id;
  }

  // Clip and mask are referenced on the same element as the transform, so their coordinates are in
  // the group's own space, after the transform.
  void group(std::string& out, const SvgGroup& g) {
    out += "<g";
    transform(out, g.transform);
    if (g.opacity != 1) attr(out, "opacity", g.opacity);
    if (g.clip) out += " clip-path=\"url(#" + clip(*g.clip) + ")\"";
    if (g.mask) out += " mask=\"url(#" + mask(*g.mask) + ")\"";
    out += '>';
    for (const SvgNode& n : g.children) {
      if (const auto* sub = std::get_if<SvgGroup>(&n.v)) group(out, *sub);
      else if (const auto* p = std::get_if<SvgPath>(&n.v)) path(out, *p);
      else raster(out, std::get<SvgRaster>(n.v));
    }
    out += "</g>";
  }

  void path(std::string& out, const SvgPath& p) {
    out += "<path";
    path_data(out, p.segments);
    // Written even when there is no fill, because SVG paints a path without the attribute black. A
    // missing stroke needs nothing, as its default is none.
    out += " fill=\"" + (p.fill ? paint(*p.fill) : std::string("none")) + "\"";
    if (p.fill && p.fill->opacity != 1) attr(out, "fill-opacity", p.fill->opacity);
    if (p.fill_rule == SvgFillRule::EvenOdd) out += " fill-rule=\"evenodd\"";
    if (p.stroke) {
      const SvgStroke& s = *p.stroke;
      out += " stroke=\"" + paint(s.paint) + "\"";
      attr(out, "stroke-width", s.width);
      if (s.paint.opacity != 1) attr(out, "stroke-opacity", s.paint.opacity);
      if (s.cap != SvgLineCap::Butt) out += s.cap == SvgLineCap::Round ? " stroke-linecap=\"round\"" : " stroke-linecap=\"square\"";
      if (s.join != SvgLineJoin::Miter) out += s.join == SvgLineJoin::Round ? " stroke-linejoin=\"round\"" : " stroke-linejoin=\"bevel\"";
      // 4 is the SVG default.
      if (s.miter_limit != 4) attr(out, "stroke-miterlimit", s.miter_limit);
      if (!s.dashes.empty()) {
        out += " stroke-dasharray=\"";
        for (double v : s.dashes) {
          number(out, v);
          out += ' ';
        }
        // Replaces the space after the last dash with the closing quote, so dashes 3 and 2 give "3
        // 2". This relies on the list not being empty.
        out.back() = '"';
        attr(out, "stroke-dashoffset", s.dash_offset);
      }
    }
    out += "/>";
  }

  // Embeds the encoded image bytes unchanged as a data URL. An image without data writes nothing.
  void raster(std::string& out, const SvgRaster& r) {
    if (!r.raster || !r.raster->data) return;
    // Indexed by the numeric value of `format.exchange`, so the order must follow that enum.
    static const char* kMime[] = {"image/png", "image/jpeg", "image/gif", "image/webp"};
    auto bytes = r.raster->data->bytes();
    std::string url = "data:";
    url += kMime[static_cast<int>(r.raster->format.exchange)];
    url += ";base64,";
    utils::append_base64(url, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    out += "<image";
    box(out, r.x, r.y, r.width, r.height);
    // Stretches the image to the box; the SVG default would keep its proportions and leave
    // margins.
    out += " preserveAspectRatio=\"none\"";
    if (r.pixelated) out += " image-rendering=\"pixelated\"";
    out += " href=\"" + url + "\"/>";
  }

  std::string defs_;
  size_t ids_ = 0;
};

}  // namespace

std::string write_svg_tree(const SvgTree& tree) { return Writer().run(tree); }

}  // namespace orvel::library
