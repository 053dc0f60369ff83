/*
 * Renders a frame and its nested groups as indented text. Each frame gets a header line with its
 * size, followed by one line per item with its position. A group's line is followed at once by the
 * dump of the frame inside it, before the next sibling. Lengths are printed in points through
 * dump_pt.
 */
#include "orvel-library/layout/dump_frame.h"

#include <cmath>
#include <cstdio>

#include "orvel-library/text/font_info.h"

namespace orvel::library {

// Keeps at most two decimals and drops trailing zeros: 12.5 points gives "12.50", then "12.5",
// while 100 gives "100.00", then "100".
std::string dump_pt(double units) {
  double pt = std::round(units / kUnitsPerPt * 100) / 100;
  if (pt == 0) pt = 0;  // no "-0"
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", pt);
  std::string s = buf;
  // Infinity and NaN print without a point and are left as they are.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

namespace {

std::string size_text(Size s) { return dump_pt(s.x) + " × " + dump_pt(s.y); }

std::string item_text(const FrameItem& item) {
  switch (item.kind()) {
    case FrameItem::Kind::Group:
      return "group";
    case FrameItem::Kind::Text: {
      const TextItem& t = item.as_text();
      double width = 0;
      // Advances are relative to the font size, so scaling by it gives a length dump_pt can print.
      for (const Glyph& g : t.glyphs) width += g.x_advance * t.size;
      return "text \"" + std::string(t.text.view()) + "\" " + t.font.info().family + " " +
             dump_pt(t.size) + "pt w=" + dump_pt(width);
    }
    case FrameItem::Kind::Shape: {
      const Geometry& g = item.as_shape().geometry;
      switch (g.kind) {
        case Geometry::Kind::Line:
          return "shape line to " + dump_pt(g.line_to.x) + ", " + dump_pt(g.line_to.y);
        case Geometry::Kind::Rect:
          return "shape rect " + size_text(g.rect);
        case Geometry::Kind::Curve:
          return "shape curve of " + std::to_string(g.curve.items.size());
      }
      return "shape";
    }
    case FrameItem::Kind::Image:
      return "image " + size_text(item.as_image().size);
    case FrameItem::Kind::Link:
      return "link " + size_text(item.as_link().area);
    case FrameItem::Kind::Tag: {
      const Tag& t = item.as_tag();
      if (t.kind == Tag::Kind::End) return "tag end";
      return "tag start " + std::string(t.content.as_content().elem->name);
    }
  }
  return "item";
}

// The indent counts steps of two spaces and must not be negative, since it is cast to an unsigned
// length. From indent 0, items start at column 2 and a nested frame at column 4.
void dump_into(const Frame& frame, int indent, std::string& out) {
  std::string pad(static_cast<size_t>(indent) * 2, ' ');
  out += pad + "frame " + size_text(frame.size) + "\n";
  for (const FrameEntry& e : frame.entries()) {
    out += pad + "  at " + dump_pt(e.pos.x) + ", " + dump_pt(e.pos.y) + ": " + item_text(e.item) + "\n";
    if (e.item.kind() == FrameItem::Kind::Group) dump_into(e.item.as_group().frame, indent + 2, out);
  }
}

}  // namespace

std::string dump_frame(const Frame& frame, int indent) {
  std::string out;
  dump_into(frame, indent, out);
  return out;
}

}  // namespace orvel::library
