#include <gtest/gtest.h>

#include <cctype>

#include "orvel-pdf/document.h"
#include "pdf_tools.h"

namespace orvel::pdf {
namespace {

using testing::qpdf_check;
using testing::run_tool;
using testing::write_test_pdf;

Color rgb_process(float r, float g, float b) {
  Color c;
  c.space = Color::Rgb;
  c.c[0] = r, c.c[1] = g, c.c[2] = b;
  return c;
}

void fill_rect(Surface& s, float x, float y, float w, float h, Color c) {
  Path p;
  p.rect(x, y, w, h);
  s.set_fill(c);
  s.clear_stroke();
  s.draw_path(p);
}

struct Pixel {
  int r, g, b;
};

// A page rendered by pdftoppm at one pixel a point, read from its PPM.
class Render {
 public:
  explicit Render(const std::string& path) {
    testing::ToolRun run = run_tool("pdftoppm -r 72 -singlefile '" + path + "'");
    EXPECT_EQ(run.status, 0);
    ppm_ = std::move(run.output);
    std::size_t at = 0;
    int fields[4] = {};
    for (int& f : fields) {
      while (at < ppm_.size() && std::isspace(static_cast<unsigned char>(ppm_[at]))) ++at;
      std::size_t start = at;
      while (at < ppm_.size() && !std::isspace(static_cast<unsigned char>(ppm_[at]))) ++at;
      f = start < at && std::isdigit(static_cast<unsigned char>(ppm_[start])) ? std::stoi(ppm_.substr(start, at - start)) : 0;
    }
    width_ = fields[1];
    data_ = at + 1;
  }
  Pixel at(int x, int y) const {
    std::size_t i = data_ + (static_cast<std::size_t>(y) * width_ + x) * 3;
    if (i + 2 >= ppm_.size()) return {-1, -1, -1};
    auto u = [&](std::size_t k) { return static_cast<int>(static_cast<unsigned char>(ppm_[k])); };
    return {u(i), u(i + 1), u(i + 2)};
  }

 private:
  std::string ppm_;
  int width_ = 0;
  std::size_t data_ = 0;
};

void expect_near(Pixel got, Pixel want, const char* where) {
  SCOPED_TRACE(where);
  EXPECT_NEAR(got.r, want.r, 4);
  EXPECT_NEAR(got.g, want.g, 4);
  EXPECT_NEAR(got.b, want.b, 4);
}

std::string finish_checked(PdfDocument& doc, const std::string& name) {
  auto bytes = doc.finish();
  EXPECT_TRUE(bytes.ok());
  if (!bytes.ok()) return {};
  std::string path = write_test_pdf(name, *bytes);
  testing::ToolRun check = qpdf_check(path);
  EXPECT_EQ(check.status, 0) << check.output;
  return path;
}

// A faded group is composited first: where its shapes overlap, the upper
// one hides the lower and only then is the whole faded; opacities
// multiplied into each paint would let the lower one show through.
TEST(TransparencyGroups, AGroupIsFadedAsAWhole) {
  PdfDocument doc(WriterSettings{});
  Surface page = doc.start_page({100, 60, {}, {}});
  page.start_group();
  fill_rect(page, 0, 0, 60, 30, rgb_process(1, 0, 0));
  fill_rect(page, 40, 0, 60, 30, rgb_process(0, 0, 1));
  page.end_group(0.5f);
  // Nested, under a transform: the inner group's box follows it.
  page.push_transform({1, 0, 0, 1, 50, 30});
  page.start_group();
  fill_rect(page, 0, 0, 50, 30, rgb_process(0, 0, 0));
  page.start_group();
  fill_rect(page, 0, 0, 25, 30, rgb_process(1, 1, 1));
  page.end_group(0.5f);
  page.end_group(1);
  page.pop();
  doc.finish_page();
  Render r(finish_checked(doc, "group-opacity.pdf"));
  expect_near(r.at(20, 15), {255, 128, 128}, "red alone");
  expect_near(r.at(50, 15), {128, 128, 255}, "overlap: blue over red, then faded");
  expect_near(r.at(80, 15), {128, 128, 255}, "blue alone");
  expect_near(r.at(60, 45), {128, 128, 128}, "white at half over black");
  expect_near(r.at(90, 45), {0, 0, 0}, "black");
  expect_near(r.at(20, 45), {255, 255, 255}, "outside every group");
}

// A mask's white shows, its black and what it leaves empty hide, a mid
// gray shows half; the mask is drawn in the space of what it masks.
TEST(TransparencyGroups, MasksShowWhereTheirLuminosityIs) {
  PdfDocument doc(WriterSettings{});
  Surface page = doc.start_page({100, 60, {}, {}});
  page.push_transform({1, 0, 0, 1, 0, 30});
  page.start_group();
  fill_rect(page, 0, 0, 30, 30, rgb_process(1, 1, 1));
  fill_rect(page, 30, 0, 30, 30, rgb_process(0.5f, 0.5f, 0.5f));
  fill_rect(page, 60, 0, 20, 30, rgb_process(0, 0, 0));
  std::uint32_t mask = page.end_mask();
  page.start_group();
  fill_rect(page, 0, 0, 100, 30, rgb_process(0, 0.5f, 0));
  page.end_group(1, mask);
  page.pop();
  // A mask with an opacity: both apply.
  page.start_group();
  fill_rect(page, 0, 0, 50, 30, rgb_process(1, 1, 1));
  std::uint32_t half = page.end_mask();
  page.start_group();
  fill_rect(page, 0, 0, 100, 30, rgb_process(0, 0, 0));
  page.end_group(0.5f, half);
  doc.finish_page();
  Render r(finish_checked(doc, "group-mask.pdf"));
  expect_near(r.at(15, 45), {0, 128, 0}, "under white");
  expect_near(r.at(45, 45), {128, 191, 128}, "under gray");
  expect_near(r.at(70, 45), {255, 255, 255}, "under black");
  expect_near(r.at(90, 45), {255, 255, 255}, "outside the mask's drawing");
  expect_near(r.at(25, 15), {128, 128, 128}, "masked and faded");
  expect_near(r.at(75, 15), {255, 255, 255}, "masked out");
}

// Stop opacities below 1 go through a soft mask of the gradient's shape:
// the fill fades out along the axis, the stroke (opaque) does not.
TEST(TransparencyGroups, GradientStopsCarryTheirOpacity) {
  PdfDocument doc(WriterSettings{});
  Surface page = doc.start_page({100, 60, {}, {}});
  auto fade = std::make_shared<Gradient>();
  fade->x0 = 0, fade->x1 = 100;
  fade->stops = {{rgb_process(1, 0, 0), 0, 1}, {rgb_process(1, 0, 0), 1, 0}};
  page.push_transform({1, 0, 0, 1, 0, 10});  // the mask follows the space it was set in
  Path p;
  p.rect(0, 0, 100, 20);
  page.set_fill_gradient(fade, 1);
  page.clear_stroke();
  page.draw_path(p);
  page.pop();
  Path q;
  q.rect(10, 40, 80, 10);
  page.set_fill_gradient(fade, 1);
  Stroke black;
  black.color = rgb_process(0, 0, 0);
  black.thickness = 4;
  page.set_stroke(black);
  page.draw_path(q);
  doc.finish_page();
  Render r(finish_checked(doc, "gradient-stop-opacity.pdf"));
  expect_near(r.at(2, 20), {255, 5, 5}, "opaque end");
  expect_near(r.at(50, 20), {255, 128, 128}, "half way");
  expect_near(r.at(98, 20), {255, 250, 250}, "transparent end");
  expect_near(r.at(50, 5), {255, 255, 255}, "above the shape");
  expect_near(r.at(80, 40), {0, 0, 0}, "the stroke stays opaque");
}

// Groups are transparency: a standard that forbids it says so, and a
// fully opaque group without a mask is not.
TEST(TransparencyGroups, AFadedOrMaskedGroupIsTransparency) {
  for (bool faded : {false, true}) {
    SCOPED_TRACE(faded);
    WriterSettings s;
    s.standards.pdfa = PdfAStandard::A1b;
    PdfDocument doc(s);
    Surface page = doc.start_page({10, 10, {}, {}});
    page.set_location(77);
    page.start_group();
    fill_rect(page, 0, 0, 5, 5, rgb_process(1, 0, 0));
    page.end_group(faded ? 0.5f : 1.0f);
    page.reset_location();
    doc.finish_page();
    auto r = doc.finish();
    ASSERT_FALSE(r.ok());
    ASSERT_EQ(r.error().kind, WriterErrorKind::Validation);
    bool transparency = false;
    for (const ValidationError& e : r.error().errors)
      if (e.kind == ValidationKind::Transparency) {
        transparency = true;
        EXPECT_EQ(e.span, std::optional<std::uint64_t>(77));
      }
    EXPECT_EQ(transparency, faded);
  }
}

}  // namespace
}  // namespace orvel::pdf
