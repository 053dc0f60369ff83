// Glyphs drawn by SVG documents of the font's SVG table: found in the
// document index, inflated when gzip-compressed, parsed and written back
// through the project's SVG tree, and moved so that their box starts at
// the origin.
#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "color_glyph_parts.h"
#include "orvel-library/layout/curve_bounds.h"
#include "orvel-library/visualize/image/svg/write_svg.h"

namespace orvel::library {

svg::ParseOptions svg_parse_options() {
  // No font hooks (text is left out) and no resolver of paths or URLs;
  // the parser still decodes pictures embedded as data URLs.
  return svg::ParseOptions{};
}

}  // namespace orvel::library

namespace orvel::library::color_glyph {
namespace {

Point apply(const SvgTransform& t, double x, double y) { return {t.a * x + t.c * y + t.e, t.b * x + t.d * y + t.f}; }

// The points are transformed before the curves are measured, so the box stays tight under
// rotation. Transforming a finished box would make it too large.
void path_box(const SvgPath& p, const SvgTransform& t, Bounds& out) {
  CurvePath path;
  path.elements.reserve(p.segments.size());
  for (const SvgSegment& s : p.segments) {
    switch (s.kind) {
      case SvgSegment::Kind::Move: path.move_to(apply(t, s.x, s.y)); break;
      case SvgSegment::Kind::Line: path.line_to(apply(t, s.x, s.y)); break;
      case SvgSegment::Kind::Cubic:
        path.cubic_to(apply(t, s.x1, s.y1), apply(t, s.x2, s.y2), apply(t, s.x, s.y));
        break;
      case SvgSegment::Kind::Close: path.close(); break;
    }
  }
  Bounds b = path_bounds(path);
  if (p.stroke && p.stroke->width > 0) {
    // The stroke's width scaled as the transform scales areas.
    const double scale = std::sqrt(std::abs(t.a * t.d - t.b * t.c));
    StrokeGeometry s;
    s.width = p.stroke->width * scale;
    s.cap = static_cast<LineCap>(p.stroke->cap);
    s.join = static_cast<LineJoin>(p.stroke->join);
    s.miter_limit = p.stroke->miter_limit;
    Bounds stroked = stroke_bounds(path, s);
    // The stroked box replaces the plain one, which stays in use when the stroke yields no box.
    if (!stroked.empty) b = stroked;
  }
  if (!b.empty) {
    out.add(b.min);
    out.add(b.max);
  }
}

void group_box(const SvgGroup& g, const SvgTransform& outer, Bounds& out, int depth) {
  // Groups nested deeper than this add nothing to the box; the limit bounds the recursion.
  if (depth > 256) return;
  const SvgTransform t = svg_transform_then(g.transform, outer);
  for (const SvgNode& n : g.children) {
    if (const auto* p = std::get_if<SvgPath>(&n.v)) {
      path_box(*p, t, out);
    } else if (const auto* r = std::get_if<SvgRaster>(&n.v)) {
      // All four corners are needed, because under rotation or skew any of them can be the
      // outermost.
      for (Point c : {apply(t, r->x, r->y), apply(t, r->x + r->width, r->y), apply(t, r->x, r->y + r->height),
                      apply(t, r->x + r->width, r->y + r->height)})
        out.add(c);
    } else if (const auto* sub = std::get_if<SvgGroup>(&n.v)) {
      group_box(*sub, t, out, depth + 1);
    }
  }
}

// The end of the start tag that begins at `from`, past quoted values.
size_t start_tag_end(const std::string& s, size_t from) {
  // Holds the open quote character, or 0 outside a value, so the bracket in a="x>y" does not end
  // the tag.
  char quote = 0;
  for (size_t i = from; i < s.size(); ++i) {
    const char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string::npos;
}

// Sets `name` in the start tag [tag, end): replaced whole when present,
// else inserted right after "<svg". Returns the tag's new end.
size_t set_root_attr(std::string& s, size_t tag, size_t end, std::string_view name, const std::string& value) {
  const std::string written = std::string(name) + "=\"" + value + "\"";
  char quote = 0;
  // Starts past the four characters of "<svg".
  for (size_t i = tag + 4; i < end; ++i) {
    const char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    // A name counts only after white space, so "width" is not found inside "stroke-width". The
    // test for '=' further down rejects longer names that merely begin the same way.
    const bool boundary = s[i - 1] == ' ' || s[i - 1] == '\t' || s[i - 1] == '\n' || s[i - 1] == '\r';
    if (!boundary || s.compare(i, name.size(), name) != 0) continue;
    size_t j = i + name.size();
    while (j < end && (s[j] == ' ' || s[j] == '\t' || s[j] == '\n' || s[j] == '\r')) ++j;
    if (j >= end || s[j] != '=') continue;
    ++j;
    while (j < end && (s[j] == ' ' || s[j] == '\t' || s[j] == '\n' || s[j] == '\r')) ++j;
    if (j >= end || (s[j] != '"' && s[j] != '\'')) continue;
    const size_t close = s.find(s[j], j + 1);
    if (close == std::string::npos || close >= end) continue;
    s.replace(i, close + 1 - i, written);
    // The end moves by the difference in length: putting width="1000" in place of width="10" moves
    // it by 2.
    return end + written.size() - (close + 1 - i);
  }
  s.insert(tag + 4, " " + written);
  // The extra 1 is the space written before the attribute.
  return end + written.size() + 1;
}

std::string f64(double v) {
  std::string s;
  append_f64(s, v);
  return s;
}

}  // namespace

// Returns a view into the table, not a copy, and the data may still be compressed. The first
// record whose glyph range holds the glyph decides; a truncated record or a bad offset ends the
// search with nothing.
std::optional<std::span<const uint8_t>> svg_table_document(const Font& font, GlyphId glyph) {
  const TableData table = font.tables().table(font_tag("SVG "));
  TableReader svg(table);
  if (!svg.has(0, 6)) return std::nullopt;
  const size_t list = svg.u32(2);
  if (list == 0 || !svg.has(list, 2)) return std::nullopt;
  const size_t count = svg.u16(list);
  for (size_t i = 0; i < count; ++i) {
    const size_t rec = list + 2 + i * 12;
    if (!svg.has(rec, 12)) return std::nullopt;
    if (!(svg.u16(rec) <= glyph && glyph <= svg.u16(rec + 2))) continue;
    const uint64_t offset = svg.u32(rec + 4), length = svg.u32(rec + 8);
    // Offsets count from the list. The sum is taken in 64 bits so it cannot wrap, and the list is
    // known to lie within the table, so neither can the subtraction.
    if (offset == 0 || offset + length > svg.size() - list) return std::nullopt;
    return std::span<const uint8_t>(table.data() + list + offset, length);
  }
  return std::nullopt;
}

// Inflates at most `limit` bytes, and yields nothing for corrupt, truncated or oversized data.
// Reading stops at the end of the first gzip stream.
std::optional<std::string> gunzip(std::span<const uint8_t> data, size_t limit) {
  z_stream z{};
  // 16 + window bits: a gzip wrapper, checksum included.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  std::string out;
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(std::min<size_t>(data.size(), UINT32_MAX));
  int rc = Z_OK;
  char buf[1 << 14];
  while (rc != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    const size_t got = sizeof buf - z.avail_out;
    // The output never exceeds the limit, so the subtraction cannot wrap. With a limit of 20000, a
    // first full buffer of 16384 leaves room for 3616, and a second full one is refused.
    if (got > limit - out.size()) {
      rc = Z_DATA_ERROR;
      break;
    }
    out.append(buf, got);
    if (rc == Z_OK && got == 0 && z.avail_in == 0) break;  // truncated
  }
  // Every way out of the loop passes here, so zlib's state is freed on failure too.
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

// Returns the text unchanged when it finds no complete svg element.
std::string edit_svg_root(std::string s, double left, double top, double width, double height) {
  const size_t tag = s.find("<svg");
  const size_t close = s.rfind("</svg>");
  if (tag == std::string::npos || close == std::string::npos || close < tag) return s;
  size_t end = start_tag_end(s, tag);
  if (end == std::string::npos || end > close) return s;
  // Inserted from back to front, so that `end` still points at the start tag's bracket. The
  // attribute edits come last, each passing on the moved end.
  s.insert(close, "</g>");
  s.insert(end + 1, "<g transform=\"translate(" + f64(-left) + " " + f64(-top) + ")\">");
  end = set_root_attr(s, tag, end, "viewBox", "0 0 " + f64(width) + " " + f64(height));
  end = set_root_attr(s, tag, end, "width", f64(width));
  set_root_attr(s, tag, end, "height", f64(height));
  return s;
}

// The box is measured on the parsed tree, and the edit is made to the text written from that same
// tree, not to the input. A document that draws nothing gives no result.
std::optional<EditedSvg> edit_svg_document(std::string_view text) {
  auto tree = svg::parse_svg(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                             svg_parse_options());
  if (!tree) return std::nullopt;
  Bounds b;
  group_box((*tree)->root, SvgTransform{}, b, 0);
  if (b.empty) return std::nullopt;
  EditedSvg out;
  out.left = nan_to_zero(b.min.x);
  out.top = nan_to_zero(b.min.y);
  out.width = nan_to_zero(b.max.x - b.min.x);
  out.height = nan_to_zero(b.max.y - b.min.y);
  // Extreme coordinates can overflow the differences, and an infinite size cannot be written as an
  // SVG length.
  if (!std::isfinite(out.width) || !std::isfinite(out.height)) return std::nullopt;
  out.text = edit_svg_root(write_svg_tree(**tree), out.left, out.top, out.width, out.height);
  return out;
}

}  // namespace orvel::library::color_glyph
