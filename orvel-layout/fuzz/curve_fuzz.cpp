// Random curves and polygons through their layout, into random regions:
// component lists of moves, lines, quadratic and cubic segments and closes
// with absolute and relative points (huge, negative, infinite and
// font-relative lengths and ratios among them), auto or missing controls
// and both close modes. Each must lay out into a frame of finite size with
// finite points, or fail with exactly one of the two infinite-size errors.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/elements/element_env.h"
#include "../tests/support/markup_eval.h"
#include "orvel-layout/shapes/curve.h"
#include "orvel-library/visualize/curve.h"
#include "orvel-library/visualize/polygon.h"

namespace {

using namespace orvel;
using namespace orvel::library;
using orvel::layout::testing::ElementEnv;
using orvel::layout::testing::kPt;

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

const char* const kLengths[] = {"0pt",  "10pt",  "-25pt", "50%",      "-100%", "1em",
                                "2.5em", "1e30pt", "-1e30pt", "calc.inf * 1pt", "-calc.inf * 1pt",
                                "0.001pt", "33% + 4pt", "1e300pt"};

std::string length(Reader& r) { return kLengths[r.next() % (sizeof kLengths / sizeof *kLengths)]; }

std::string point(Reader& r) { return "(" + length(r) + ", " + length(r) + ")"; }

std::string control(Reader& r) {
  switch (r.next() % 3) {
    case 0:
      return "auto";
    case 1:
      return "none";
    default:
      return point(r);
  }
}

std::string relative(Reader& r) { return r.next() & 1 ? ", relative: true" : ""; }

std::string component(Reader& r) {
  switch (r.next() % 5) {
    case 0:
      return "curve.move(" + point(r) + relative(r) + ")";
    case 1:
      return "curve.line(" + point(r) + relative(r) + ")";
    case 2:
      return "curve.quad(" + control(r) + ", " + point(r) + relative(r) + ")";
    case 3:
      return "curve.cubic(" + control(r) + ", " + control(r) + ", " + point(r) + relative(r) + ")";
    default:
      return r.next() & 1 ? "curve.close()" : "curve.close(mode: \"straight\")";
  }
}

double extent(Reader& r) {
  static const double kExtents[] = {0, 1, 100, 595, 1e6, INFINITY};
  return kExtents[r.next() % 6] * kPt;
}

[[noreturn]] void fail(const std::string& markup, const std::string& what) {
  std::fprintf(stderr, "%s\n-> %s\n", markup.c_str(), what.c_str());
  std::abort();
}

bool finite_frame(const Frame& frame) {
  if (!std::isfinite(frame.size.x) || !std::isfinite(frame.size.y)) return false;
  for (const FrameEntry& e : frame.entries()) {
    if (!std::isfinite(e.pos.x) || !std::isfinite(e.pos.y)) return false;
    if (e.item.kind() != FrameItem::Kind::Shape) continue;
    for (const CurveItem& item : e.item.as_shape().geometry.curve.items)
      for (const Point& p : item.p)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader r(data, size);
  const bool polygon = r.next() & 1;
  const bool filled = r.next() & 1;
  const LayoutRegion region{{extent(r), extent(r)}, {static_cast<bool>(r.next() & 1), false}};
  std::string markup = polygon ? "#polygon(" : "#curve(";
  for (int n = 0; !r.empty() && n < 24; ++n) {
    if (n) markup += ", ";
    markup += polygon ? point(r) : component(r);
  }
  if (filled) markup += std::string(markup.back() == '(' ? "" : ", ") + "fill: red";
  markup += ")";

  // Markup that does not evaluate is not this target's; the test engine
  // would count it as a test failure.
  if (!layout::testing::try_eval_markup(markup)) return 0;
  ElementEnv env;
  Value elem = env.element(markup);
  const ElementRecord* record = elem.as_content().elem;
  if (record != &element_record<PolygonElem>() && record != &element_record<CurveElem>()) std::abort();
  auto lay_out = record == &element_record<PolygonElem>() ? layout::lay_out_polygon : layout::lay_out_curve;
  auto frame = lay_out(ContentValue{elem}, env.engine, Locator{}, StyleChain(), region);
  if (frame) {
    if (!finite_frame(*frame)) fail(markup, "a frame with a non-finite size or point");
    return 0;
  }
  const std::string errors = ElementEnv::errors_of(frame);
  if (errors != "cannot create curve with infinite size\n" &&
      errors != "cannot create polygon with infinite size\n")
    fail(markup, errors);
  return 0;
}
