// The cover: the data the template reads, the sheet-size refusal, and the
// compiled page read back item by item and, for opacity, as pixels.
#include "lw-layout/cover_output.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "lw-json/json.h"
#include "lw-layout/pdf_bytes.h"
#include "page_items.h"
#include "support/test_paths.h"

namespace lw::layout {
namespace {

using testing::items_of;
using testing::kPt;
using testing::page_items;
using testing::PlacedItem;
using Kind = orvel::library::FrameItem::Kind;

// Non-finite inputs used below for opacity, sheet sizes and the numbers of a piece.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Dividing a frame length by kInch gives inches, and dividing by kPt gives points. Sheets and
// pieces are stated in inches, text sizes in points.
constexpr double kInch = 72 * kPt;

// The alpha byte is the opacity clamped to 0..1, times 255, and it is left out when it comes to
// 255. So 1.0 / 255 ends in "01", while 1.7 and NaN both count as opaque. A malformed colour turns
// black but keeps its opacity: "#abc" at 0.5 gives "#00000080".
TEST(NormalizeColor, LowerCaseWithAlphaBelowFullOpacity) {
  struct Case {
    const char* color;
    double opacity;
    const char* expected;
  } cases[] = {
      {"#ABCDEF", 1, "#abcdef"},
      {"#ABCDEF", 0, "#abcdef00"},
      {"#ABCDEF", 0.5, "#abcdef80"},  // 127.5 rounds away from zero
      {"#FF8800", 0.5, "#ff880080"},
      {"#abc", 1, "#000000"},
      {"#abc", 0.5, "#00000080"},
      {"abcdefg", 1, "#000000"},
      {"#abcdeg", 1, "#000000"},
      {"#abcdef ", 1, "#000000"},  // nothing is trimmed
      {"", 1, "#000000"},
      {"#123456", 1.7, "#123456"},  // clamped
      {"#123456", -3, "#12345600"},
      {"#123456", 1.0 / 255, "#12345601"},
      {"#123456", kNaN, "#123456"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(normalize_color(c.color, c.opacity), c.expected) << c.color << " at " << c.opacity;
}

// A piece 3 × 2 in with its top-left corner at (1, 1) in. The baseline and alignment tests count
// on that corner (72 pt) and on the width of 216 pt, so a change here moves their expected
// numbers.
SheetLayer text_layer(std::vector<std::string> lines) {
  SheetLayer l;
  l.kind = "text";
  l.lines = std::move(lines);
  l.x = 1;
  l.y = 1;
  l.w = 3;
  l.h = 2;
  return l;
}

// A rectangle of 2 × 1 in at (1, 1) in, which puts its centre at (2, 1.5) in for the rotation
// test. An empty fill or stroke string stands for no paint at all, not for black.
SheetLayer shape_layer(std::string fill, std::string stroke, double stroke_w) {
  SheetLayer l;
  l.kind = "shape";
  l.shape = "rect";
  l.fill = std::move(fill);
  l.stroke = std::move(stroke);
  l.stroke_w = stroke_w;
  l.x = 1;
  l.y = 1;
  l.w = 2;
  l.h = 1;
  return l;
}

// The default of 6 × 4 in lies inside the accepted sheet range and holds the pieces built above.
// The background is in upper case so that the data test can see it come out normalized.
CoverSheet sheet_of(std::vector<SheetLayer> layers, double w = 6, double h = 4) {
  CoverSheet sheet;
  sheet.title = "The Salt Road";
  sheet.background = "#FFFFFF";
  sheet.layers = std::move(layers);
  sheet.full_w = w;
  sheet.full_h = h;
  return sheet;
}

// Five pieces go in and three come out: the hidden one and the one of kind "image" are dropped,
// and the rest keep their order. The kind that draws an image is "picture".
TEST(CoverData, OnlyDrawnPiecesInTheirOrder) {
  SheetLayer hidden = text_layer({"hidden"});
  hidden.hidden = true;
  SheetLayer image_kind = text_layer({"image"});
  image_kind.kind = "image";
  SheetLayer picture;
  picture.kind = "picture";
  picture.image = "img-0123456789abcdef.png";
  const json::Value data = cover_data(sheet_of(
      {text_layer({"first"}), hidden, shape_layer("#000000", "", 0), image_kind, picture}));
  ASSERT_EQ(data["layers"].size(), 3u);
  EXPECT_EQ(data["layers"][0]["lines"], json::Value::array({"first"}));
  EXPECT_EQ(data["layers"][1]["kind"], "shape");
  EXPECT_EQ(data["layers"][2]["kind"], "picture");
  EXPECT_EQ(data["layers"][2]["image"], "img-0123456789abcdef.png");
  EXPECT_EQ(data["background"], "#ffffff");
  EXPECT_EQ(data["title"], "The Salt Road");

  // cover_layer_data moves the caller's span forward past pieces that are not drawn. With nothing
  // drawable left it returns no value and leaves the span empty, which is how a caller walking the
  // list knows it has reached the end.
  std::vector<SheetLayer> none = {hidden, image_kind};
  std::span<const SheetLayer> rest = none;
  EXPECT_FALSE(cover_layer_data(rest).has_value());
  EXPECT_TRUE(rest.empty());
}

// The whole piece is compared as text, so a key added, dropped or renamed fails here. A shape
// still carries the text and picture keys with their defaults. The empty fill stays "", although
// normalize_color would turn an empty string into black; otherwise a shape without a fill would be
// painted.
TEST(CoverData, EveryPieceCarriesEveryKey) {
  SheetLayer l = shape_layer("", "#FF0000", 0.05);
  l.opacity = 0.5;
  l.rotation = 12.5;
  l.bold = true;
  l.align = "middle";
  l.fit = "stretch";
  const json::Value data = cover_data(sheet_of({l}));
  EXPECT_EQ(json::write_compact(data["layers"][0]),
            R"({"align":"middle","bold":true,"color":"#00000080","families":["EB Garamond",)"
            R"("Liberation Serif"],"fill":"","fit":"stretch","h":1.0,"image":"","italic":false,)"
            R"("kind":"shape","line_height":1.2,"lines":[],"rotation":12.5,"shape":"rect",)"
            R"("size_pt":24.0,"stroke":"#ff000080","stroke_w":0.05,"w":2.0,"x":1.0,"y":1.0})");
}

// Only an empty title is replaced. A title of three spaces counts as given and is not trimmed.
TEST(CoverData, TitleFallsBackToCoverAndBlanksStay) {
  CoverSheet sheet = sheet_of({});
  sheet.title = "";
  EXPECT_EQ(cover_data(sheet)["title"], "Cover");
  sheet.title = "   ";
  EXPECT_EQ(cover_data(sheet)["title"], "   ");
}

// Keys match exactly, case included, so "Bricolage" falls back to EB Garamond just as an empty key
// does. The family names have to be those the font store holds, "96pt" included. Liberation Serif
// is appended without a check for duplicates, so its own key lists it twice.
TEST(CoverData, FontKeysAskForTheirFamilyThenLiberationSerif) {
  struct Case {
    const char* key;
    const char* family;
  } cases[] = {{"bricolage", "Bricolage Grotesque 96pt"},
               {"courier-prime", "Courier Prime"},
               {"liberation-serif", "Liberation Serif"},
               {"garamond", "EB Garamond"},
               {"Bricolage", "EB Garamond"},
               {"", "EB Garamond"}};
  for (const Case& c : cases) {
    SheetLayer l = text_layer({"x"});
    l.font = c.key;
    EXPECT_EQ(cover_data(sheet_of({l}))["layers"][0]["families"],
              json::Value::array({c.family, "Liberation Serif"}))
        << c.key;
  }
}

// Width and height have a floor of 0.01 and no ceiling, which is why an infinite width is written
// as null. The type size is held to 1..600 and the line height to 0.6..3, so infinities land on
// those limits. NaN becomes 0.01 for width and height but null for the other two.
TEST(CoverData, NumbersAtTheirClampsAndNonFiniteAsNull) {
  struct Case {
    const char* name;
    double w, h, size_pt, line_height;
    const char* expected;  // w, h, size_pt, line_height as written
  } cases[] = {
      {"inside", 2, 1, 30, 1.5, "2.0 1.0 30.0 1.5"},
      {"small", 0.001, -5, 0.5, 0.1, "0.01 0.01 1.0 0.6"},
      {"large", 100, 100, 700, 5, "100.0 100.0 600.0 3.0"},
      {"not numbers", kNaN, kNaN, kNaN, kNaN, "0.01 0.01 null null"},
      {"infinite", kInf, -kInf, kInf, -kInf, "null 0.01 600.0 0.6"},
  };
  for (const Case& c : cases) {
    SheetLayer l = text_layer({"x"});
    l.w = c.w;
    l.h = c.h;
    l.size_pt = c.size_pt;
    l.line_height = c.line_height;
    const json::Value o = cover_data(sheet_of({l}))["layers"][0];
    // The four numbers are joined into one string, so a failure shows them all together.
    EXPECT_EQ(json::write_compact(o["w"]) + " " + json::write_compact(o["h"]) + " " +
                  json::write_compact(o["size_pt"]) + " " + json::write_compact(o["line_height"]),
              c.expected)
        << c.name;
  }
  // A non-finite position or rotation is also written as null, so the data remains valid JSON.
  SheetLayer l = text_layer({"x"});
  l.x = kNaN;
  l.rotation = kInf;
  const std::string written = json::write_compact(cover_data(sheet_of({l})));
  EXPECT_NE(written.find(R"("x":null)"), std::string::npos) << written;
  EXPECT_NE(written.find(R"("rotation":null)"), std::string::npos) << written;
}

TEST(CompileCover, SheetSizeIsCheckedBeforeAnyCompile) {
  // The picture is missing from the map: a compile would fail with the
  // engine's text instead of the size sentence.
  SheetLayer picture;
  picture.kind = "picture";
  picture.image = "img-0000000000000000.png";
  picture.w = picture.h = 1;
  // Each side is tested just outside 2 and 40 in while the other side is a valid 10, so each
  // refusal has a single cause. NaN needs its own cases because any ordered comparison with it is
  // false.
  const std::pair<double, double> refused[] = {{1.99, 10}, {40.01, 10}, {10, 1.99},
                                               {10, 40.01}, {kNaN, 10}, {10, kNaN}};
  for (auto [w, h] : refused) {
    auto result = compile_cover(sheet_of({picture}, w, h));
    ASSERT_FALSE(result) << w << " x " << h;
    EXPECT_EQ(result.error(), "The cover's size is out of range.") << w << " x " << h;
  }
  // Exactly 2 × 40 in passes the size check, so the error now names the missing picture. This
  // shows that the refusals above came from the size and not from the picture.
  auto missing = compile_cover(sheet_of({picture}, 2, 40));
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("img-0000000000000000.png"), std::string::npos) << missing.error();
}

// The reference leads into the document's own pages, so callers keep the document in a local
// variable while they read the page.
const orvel::library::Page& only_page(const orvel::library::PagedDocument& document) {
  support::expect(document.page_count() == 1, "a cover of one page");
  return document.pages->front();
}

// Both limits are inclusive and hold for either side. The page takes exactly the sheet's size,
// with no margin added.
TEST(CompileCover, PageIsTheSheetAtItsLimits) {
  for (auto [w, h] : {std::pair{2.0, 40.0}, {40.0, 2.0}}) {
    auto document = compile_cover(sheet_of({text_layer({"Title"})}, w, h));
    ASSERT_TRUE(document) << document.error();
    const orvel::library::Page& page = only_page(*document);
    EXPECT_NEAR(page.frame.size.x, w * kInch, 1e-6);
    EXPECT_NEAR(page.frame.size.y, h * kInch, 1e-6);
  }
}

// Lines are 20 × 1.5 = 30 pt apart. The first baseline is 17 pt below the top of the piece, so the
// three sit at 17, 47 and 77 pt. Each line must arrive as one text item of its own, in order.
TEST(CompileCover, EachLineOnItsOwnBaseline) {
  SheetLayer l = text_layer({"One", "Two", "Three"});
  l.size_pt = 20;
  l.line_height = 1.5;
  auto document = compile_cover(sheet_of({l}));
  ASSERT_TRUE(document) << document.error();
  const std::vector<PlacedItem> texts = items_of(page_items(only_page(*document).frame), Kind::Text);
  ASSERT_EQ(texts.size(), 3u);
  const double top = 72;  // the piece's y of 1 in
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(testing::text_of(texts[i]), (std::vector<std::string>{"One", "Two", "Three"})[i]);
    EXPECT_NEAR(texts[i].at(0, 0).y / kPt - top, 17 + 30.0 * i, 1e-6) << i;
    EXPECT_NEAR(texts[i].at(0, 0).x / kPt, 72, 1e-6) << i;
  }
}

TEST(CompileCover, LinesAlignInsideTheirPiece) {
  for (const char* align : {"left", "center", "right"}) {
    SheetLayer l = text_layer({"Wide enough"});
    l.align = align;
    auto document = compile_cover(sheet_of({l}));
    ASSERT_TRUE(document) << document.error();
    const std::vector<PlacedItem> texts =
        items_of(page_items(only_page(*document).frame), Kind::Text);
    ASSERT_FALSE(texts.empty());
    // The offset from the piece's left edge, which lies at 1 in, or 72 pt.
    const double left = texts.front().at(0, 0).x / kPt - 72;
    double width = 0;
    // Advances are fractions of the type size, so their sum is multiplied by the size and then
    // turned into points.
    for (const auto& g : texts.front().item->as_text().glyphs) width += g.x_advance;
    width *= texts.front().item->as_text().size / kPt;
    const double free = 3 * 72 - width;
    const double expected = std::string(align) == "left" ? 0 : std::string(align) == "center" ? free / 2 : free;
    EXPECT_NEAR(left, expected, 0.01) << align;
  }
}

TEST(CompileCover, RotationTurnsAPieceAboutItsCentre) {
  SheetLayer l = shape_layer("#336699", "", 0);
  l.rotation = 90;
  auto document = compile_cover(sheet_of({l}));
  ASSERT_TRUE(document) << document.error();
  const std::vector<PlacedItem> shapes =
      items_of(page_items(only_page(*document).frame), Kind::Shape);
  ASSERT_EQ(shapes.size(), 1u);
  // The geometry is in the item's own coordinates, so it still reads 2 × 1 in after the turn. Only
  // at() applies the rotation.
  const orvel::library::Size size = shapes[0].item->as_shape().geometry.rect;
  EXPECT_NEAR(size.x / kInch, 2, 1e-9);
  EXPECT_NEAR(size.y / kInch, 1, 1e-9);
  // The centre of a 2 × 1 in piece at (1, 1) in stays at (2, 1.5) in; its
  // top-left corner turns to (2.5, 0.5) in.
  const orvel::library::Point centre = shapes[0].at(size.x / 2, size.y / 2);
  EXPECT_NEAR(centre.x / kInch, 2, 1e-6);
  EXPECT_NEAR(centre.y / kInch, 1.5, 1e-6);
  // The corner starts at (-1, -0.5) in from the centre. A clockwise quarter turn, with y pointing
  // down, takes it to (0.5, -1), hence (2.5, 0.5). A turn the other way would give (1.5, 2.5), so
  // this point also fixes the direction.
  const orvel::library::Point corner = shapes[0].at(0, 0);
  EXPECT_NEAR(corner.x / kInch, 2.5, 1e-6);
  EXPECT_NEAR(corner.y / kInch, 0.5, 1e-6);
}

// A stroke needs both a colour and a width above 0. The first case has a width but no colour and
// gets no stroke. The second has a colour but width 0 and no fill, and leaves no item on the page
// at all.
TEST(CompileCover, ShapesAreFilledAndStrokedOnlyWhenAsked) {
  struct Case {
    const char* name;
    SheetLayer layer;
    std::size_t shapes;
    bool fill;
    double stroke_in;  // 0: no stroke
  } cases[] = {
      {"fill only", shape_layer("#336699", "", 0.1), 1, true, 0},
      {"stroke of width 0", shape_layer("", "#ff0000", 0), 0, false, 0},
      {"stroke", shape_layer("", "#ff0000", 0.05), 1, false, 0.05},
      {"both", shape_layer("#336699", "#ff0000", 0.05), 1, true, 0.05},
  };
  for (const Case& c : cases) {
    auto document = compile_cover(sheet_of({c.layer}));
    ASSERT_TRUE(document) << c.name << ": " << document.error();
    const std::vector<PlacedItem> shapes =
        items_of(page_items(only_page(*document).frame), Kind::Shape);
    ASSERT_EQ(shapes.size(), c.shapes) << c.name;
    // With no item on the page there is no fill or stroke to read.
    if (shapes.empty()) continue;
    const orvel::library::Shape& s = shapes[0].item->as_shape();
    EXPECT_EQ(s.fill.has_value(), c.fill) << c.name;
    ASSERT_EQ(s.stroke.has_value(), c.stroke_in > 0) << c.name;
    if (s.stroke) {
      EXPECT_NEAR(s.stroke->thickness / kInch, c.stroke_in, 1e-9) << c.name;
    }
  }
  // An ellipse with the same box comes out as a curve, so the kind of geometry is what tells it
  // from a rectangle.
  SheetLayer ellipse = shape_layer("#336699", "", 0);
  ellipse.shape = "ellipse";
  auto document = compile_cover(sheet_of({ellipse}));
  ASSERT_TRUE(document) << document.error();
  const std::vector<PlacedItem> shapes =
      items_of(page_items(only_page(*document).frame), Kind::Shape);
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(shapes[0].item->as_shape().geometry.kind, orvel::library::Geometry::Kind::Curve);
}

// A missing fixture is recorded as a failure but does not stop the test: the caller gets an empty
// string and goes on.
std::string fixture_bytes(const char* name) {
  const std::filesystem::path path = std::filesystem::path(support::test_dir()) / "fixtures" / name;
  std::ifstream in(path, std::ios::binary);
  if (!in.good()) ADD_FAILURE() << "missing fixture " << path;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(CompileCover, PictureIsClippedToItsPieceInBothFits) {
  // A 2 : 1 picture in a 1 × 1 in piece: "cover" fills the height and
  // overflows the width, "contain" fits the width.
  struct Case {
    const char* fit;
    double w_in, h_in;
  } cases[] = {{"cover", 2, 1}, {"contain", 1, 0.5}, {"stretch", 2, 1}};
  // "stretch" does not distort the picture: it gives the same 2 × 1 in as "cover".
  for (const Case& c : cases) {
    SheetLayer l;
    l.kind = "picture";
    l.image = "img-00000000000000ab.png";
    l.fit = c.fit;
    l.x = l.y = 1;
    l.w = l.h = 1;
    CoverSheet sheet = sheet_of({l});
    // The picture's bytes are found under the name the layer gives in its image field, so the two
    // must match exactly.
    sheet.pictures[l.image] = fixture_bytes("two-by-one.png");
    auto document = compile_cover(sheet);
    ASSERT_TRUE(document) << c.fit << ": " << document.error();
    const std::vector<PlacedItem> images =
        items_of(page_items(only_page(*document).frame), Kind::Image);
    ASSERT_EQ(images.size(), 1u) << c.fit;
    EXPECT_TRUE(images[0].clipped) << c.fit;
    // This is the size of the whole picture before clipping, which is why it can be 2 in wide in a
    // piece of 1 in.
    const orvel::library::Size size = images[0].item->as_image().size;
    EXPECT_NEAR(size.x / kInch, c.w_in, 1e-6) << c.fit;
    EXPECT_NEAR(size.y / kInch, c.h_in, 1e-6) << c.fit;
    // Centred in the piece either way.
    const orvel::library::Point centre = images[0].at(size.x / 2, size.y / 2);
    EXPECT_NEAR(centre.x / kInch, 1.5, 1e-6) << c.fit;
    EXPECT_NEAR(centre.y / kInch, 1.5, 1e-6) << c.fit;
  }
}

// The grey level of the middle pixel of the PDF's first page, rendered by
// pdftoppm at 10 dpi.
int middle_grey(const std::string& pdf) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("lw-cover-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "cover.pdf", std::ios::binary) << pdf; }
  // With -singlefile the output is named exactly page.pgm, without a page number, and -gray makes
  // it a grey map. The PDF stream was closed at the end of its block above, so the file is
  // complete by the time pdftoppm opens it.
  const std::string command = "pdftoppm -r 10 -gray -singlefile '" + (dir / "cover.pdf").string() +
                              "' '" + (dir / "page").string() + "' 2>&1";
  support::expect(std::system(command.c_str()) == 0, "pdftoppm renders the cover");
  std::ifstream in(dir / "page.pgm", std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // One whitespace byte separates the header from the pixels, and >> leaves it unread. Without
  // this call it would count as a pixel and the size check below would fail.
  in.get();
  std::string pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);
  support::expect(magic == "P5" && pixels.size() == static_cast<std::size_t>(w * h), "a grey map");
  // Rows follow each other without padding. A 4 × 4 in sheet at 10 dpi has 40 × 40 pixels, so the
  // middle one is at 20 * 40 + 20 = 820. The cast matters where char is signed, since 128 would
  // otherwise read as -128.
  return static_cast<unsigned char>(pixels[static_cast<std::size_t>((h / 2) * w + w / 2)]);
}

// A black piece covers the whole white sheet, so the middle pixel shows only the blend. Opacity
// 0.5 becomes alpha 128 of 255, which leaves a grey of about 127; the tolerance of 3 allows for
// rounding in the renderer.
TEST(CompileCover, HalfOpacityHalfCoversThePage) {
  SheetLayer l = shape_layer("#000000", "", 0);
  l.x = l.y = 0;
  l.w = l.h = 4;
  l.opacity = 0.5;
  auto document = compile_cover(sheet_of({l}, 4, 4));
  ASSERT_TRUE(document) << document.error();
  auto pdf = export_pdf_bytes(*document);
  ASSERT_TRUE(pdf) << pdf.error();
  EXPECT_NEAR(middle_grey(*pdf), 128, 3);

  // At full opacity the same piece must give pure black, which ties the grey above to the opacity
  // alone.
  l.opacity = 1;
  document = compile_cover(sheet_of({l}, 4, 4));
  ASSERT_TRUE(document) << document.error();
  pdf = export_pdf_bytes(*document);
  ASSERT_TRUE(pdf) << pdf.error();
  EXPECT_EQ(middle_grey(*pdf), 0);
}

}  // namespace
}  // namespace lw::layout
