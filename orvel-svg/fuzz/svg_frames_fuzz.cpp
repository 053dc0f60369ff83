// Frames decoded from the input through the SVG export: nested hard and
// soft groups with transforms, clips and labels of any bytes, shapes with
// extreme numbers, strokes and dashes, text in the serif fixture face,
// images of any bytes and links to any URL. Whatever the frames, the page
// is well-formed XML, and every "#..." reference and "url(#...)" names an
// id the page defines. Any other outcome is a fault.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/layout/paged_document.h"
#include "orvel-svg/render.h"
#include "orvel-utils/pico.h"
#include "support/test_paths.h"

namespace {

namespace lib = orvel::library;
using orvel::utils::make_rc;

// Hands out the fuzz input one byte at a time, and everything below is decoded through it. It
// keeps only pointers, so the input must outlive it. Reading past the end gives 0 rather than
// failing, so any input, even an empty one, decodes to a complete page.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool more() const { return p_ < end_; }
  uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
  // The first byte fixes a length from 0 to 23, and the string comes out shorter when the input
  // ends first.
  std::string bytes() {
    size_t n = byte() % 24;
    std::string s;
    while (n-- && more()) s.push_back(static_cast<char>(byte()));
    return s;
  }
  // Mostly ordinary lengths, sometimes extremes; never NaN (frames hold none).
  double number() {
    static const double kExtremes[] = {0.0, -0.0, 1e-300, 1e300, -1e300, 1e19, 2.5e-7,
                                       std::numeric_limits<double>::max(),
                                       std::numeric_limits<double>::infinity()};
    uint8_t b = byte();
    // The nine extremes share 16 byte values, so the first seven come up for two values each, the
    // last two for one. An exhausted input reads b = 0 and yields 0.0.
    if (b < 16) return kExtremes[b % std::size(kExtremes)];
    // Raw units, 127 to the point: b = 51 gives the divisor 2, so a next byte of 130 yields 2 *
    // 127 / 2 = 127, one point. The result lies between -16256 and 16129.
    return (static_cast<int>(byte()) - 128) * 127.0 / ((b % 5) + 1);
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// The face is read from disk once, on first use, and shared by later runs in the process. A
// fixture that does not load aborts at once, since no text could be decoded without it.
const lib::Font& serif() {
  static const lib::Font font = [] {
    std::ifstream in(
        support::source_dir("/orvel-library/tests/fixtures/fonts/LiberationSerif-Regular.ttf"),
        std::ios::binary);
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto f = lib::Font::load(make_rc<lib::VecBytes>(std::move(bytes)), 0, {});
    if (!f) std::abort();
    return *f;
  }();
  return font;
}

lib::Curve curve(Input& in) {
  lib::Curve c;
  size_t n = in.byte() % 6;
  for (size_t i = 0; i < n; ++i) {
    lib::CurveItem item;
    item.kind = static_cast<lib::CurveItem::Kind>(in.byte() % 4);
    // Every point is filled whatever the kind, and nothing makes the first item a move, so curves
    // without a starting point occur too.
    for (auto& p : item.p) p = {in.number(), in.number()};
    c.items.push_back(item);
  }
  return c;
}

lib::Paint paint(Input& in) {
  lib::Color c;
  c.process.space = static_cast<lib::ColorSpace>(in.byte() % 8);
  // Components run from 0 to 1.275 (255 / 200), so some lie above 1.
  for (float& v : c.process.c) v = static_cast<float>(in.byte()) / 200.0f;
  return lib::Paint(c);
}

// Declared ahead because frames and items decode each other: a group item holds a frame, whose
// children are items.
lib::FrameItem item(Input& in, int depth);

lib::Frame frame(Input& in, int depth) {
  double width = std::abs(in.number());
  // Huge and infinite widths become 0, while the height is always 100 points. Other numbers in the
  // tree keep their extremes.
  lib::Frame f({width < 1e12 ? width : 0.0, 100 * 127.0});
  if (in.byte() & 1) f.kind = lib::FrameKind::Hard;
  size_t n = in.byte() % 5;
  for (size_t i = 0; i < n && in.more(); ++i) lib::push_frame_item(f, {in.number(), in.number()}, item(in, depth + 1));
  return f;
}

lib::FrameItem item(Input& in, int depth) {
  // The choice of a group is dropped at depth 4, which bounds the recursion. The page's items have
  // depth 1, so groups nest at most three deep, and with four items to a frame a page holds at
  // most 4 + 16 + 64 + 256 = 340 items.
  switch (in.byte() % (depth < 4 ? 6 : 5)) {
    case 0: {
      auto s = make_rc<lib::Shape>();
      s->geometry.kind = static_cast<lib::Geometry::Kind>(in.byte() % 3);
      // All geometry fields are filled, whichever one the kind selects.
      s->geometry.line_to = {in.number(), in.number()};
      s->geometry.rect = {in.number(), in.number()};
      s->geometry.curve = curve(in);
      if (in.byte() & 1) s->fill = paint(in);
      if (in.byte() & 1) {
        lib::FixedStroke stroke;
        stroke.paint = paint(in);
        stroke.thickness = in.number();
        stroke.miter_limit = in.number();
        if (in.byte() & 1) {
          lib::DashPattern<double, double> dash;
          // Up to three dash lengths, which may be zero, negative or infinite; an empty array is
          // possible as well.
          for (size_t k = in.byte() % 4; k > 0; --k) dash.array.push_back(in.number());
          dash.phase = in.number();
          stroke.dash = dash;
        }
        s->stroke = stroke;
      }
      return lib::FrameItem::shape(std::move(s));
    }
    case 1: {
      auto t = make_rc<lib::TextItem>(serif());
      t->size = in.number();
      t->fill = paint(in);
      for (size_t k = in.byte() % 8; k > 0; --k) {
        lib::Glyph g;
        // Two bits of one byte extend the other, giving ids from 0 to 1023.
        g.id = static_cast<lib::GlyphId>(in.byte() | (in.byte() & 3) << 8);
        g.x_advance = in.number() / 127;
        g.y_offset = in.number() / 127;
        t->glyphs.push_back(g);
      }
      return lib::FrameItem::text(std::move(t));
    }
    case 2: {
      auto raster = make_rc<lib::RasterImage>();
      std::string bytes = in.bytes();
      raster->data = make_rc<lib::VecBytes>(std::vector<uint8_t>(bytes.begin(), bytes.end()));
      // The format is picked independently of the bytes, so the two need not agree.
      raster->format = lib::RasterFormat::of(static_cast<lib::ExchangeFormat>(in.byte() % 4));
      auto image = make_rc<lib::Image>();
      image->raster = raster;
      if (in.byte() & 1) image->scaling = static_cast<lib::ImageScaling>(in.byte() % 2);
      auto i = make_rc<lib::ImageItem>();
      i->image = image;
      i->size = {in.number(), in.number()};
      return lib::FrameItem::image(std::move(i));
    }
    case 3: {
      auto link = make_rc<lib::LinkItem>();
      link->dest.kind = static_cast<lib::Destination::Kind>(in.byte() % 3);
      link->dest.url = lib::Str(in.bytes());
      link->area = {in.number(), in.number()};
      return lib::FrameItem::link(std::move(link));
    }
    case 4: return lib::FrameItem::tag(make_rc<lib::TagItem>());
    default: {
      lib::GroupItem g(frame(in, depth));
      // The four linear coefficients are divided by 127, the two offsets stay in raw units. The
      // matrix may be singular: at the end of the input all six are 0.
      g.transform = {in.number() / 127, in.number() / 127, in.number() / 127, in.number() / 127, in.number(),
                     in.number()};
      if (in.byte() & 1) g.clip = curve(in);
      if (in.byte() & 1) {
        std::string label = in.bytes();
        if (!label.empty()) g.label = orvel::utils::intern_pico_string(label).id();
      }
      return lib::FrameItem::group(std::move(g));
    }
  }
}

// The ids named by an attribute: a reference's "#id", every "url(#id)".
void references(std::string_view name, const std::string& value, std::set<std::string>& out) {
  // libxml2 keeps the local name of an attribute whose prefix is bound, so "xlink:href" normally
  // arrives here as "href".
  if ((name == "href" || name == "xlink:href") && !value.empty() && value[0] == '#') out.insert(value.substr(1));
  // The prefix is five characters long: in "url(#c12)" the bracket is at 8, and 8 - 0 - 5 = 3
  // characters give "c12". The search then resumes, as one value may hold several references.
  for (size_t at = value.find("url(#"); at != std::string::npos; at = value.find("url(#", at + 1))
    out.insert(value.substr(at + 5, value.find(')', at) - at - 5));
}

// Siblings are handled by the loop and children by recursion. Ids and references are only gathered
// here and compared after the whole tree is read, so a reference may precede its definition.
void walk(xmlNode* node, std::set<std::string>& ids, std::set<std::string>& refs) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    bool is_link = std::string_view(reinterpret_cast<const char*>(node->name)) == "a";
    for (xmlAttr* a = node->properties; a; a = a->next) {
      // The content is a fresh copy with entities resolved, which the caller must free.
      xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
      std::string value = v ? reinterpret_cast<const char*>(v) : "";
      xmlFree(v);
      std::string_view name(reinterpret_cast<const char*>(a->name));
      if (name == "id") ids.insert(value);
      else if (!is_link) references(name, value, refs);  // a link's URL is the author's
    }
    walk(node->children, ids, refs);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  lib::Page page;
  page.frame = frame(in, 0);
  // Read after the whole frame, this bit chooses between the page's default fill and a custom one
  // set to an empty paint.
  if (in.byte() & 1) page.fill.custom = lib::OptionalPaint{};
  std::string svg = orvel::svg::render_svg_page(page);
  // Without the recover option a malformed document comes back as null, which is what the check
  // below relies on. The flags bar network access and keep the parser's own messages off stderr.
  xmlDoc* doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "page.svg", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) {
    std::fprintf(stderr, "not well-formed: %s\n", svg.c_str());
    std::abort();
  }
  std::set<std::string> ids, refs;
  walk(xmlDocGetRootElement(doc), ids, refs);
  // The sets hold their own strings, so the tree can go before they are compared; the fuzzer calls
  // this function many times in one process.
  xmlFreeDoc(doc);
  for (const std::string& r : refs) {
    if (!ids.count(r)) {
      // The whole page is printed before aborting, so the failing reference can be found in its
      // context.
      std::fprintf(stderr, "reference to undefined #%s in %s\n", r.c_str(), svg.c_str());
      std::abort();
    }
  }
  return 0;
}
