/*
 * Exercises SVG loading from raw bytes to the finished drawing tree, and checks which fonts are
 * looked up for text. The load tests build a document as text, wrap it in a byte source and pass
 * it to one of two entry points. One takes the bytes alone; the other also takes fallback font
 * families, the file that relative links start from and a tracked world. SvgWorld is that world
 * and answers from memory with two fonts and whatever files a test has added. Results are judged
 * as a single outcome string or by walking the tree for paths, rasters and paint.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "../../src/visualize/image/svg/svg_fonts.h"
#include "../text/font_fixtures.h"
#include "gzip_bytes.h"
#include "orvel-library/text/font_book.h"
#include "orvel-library/visualize/image/load.h"
#include "orvel-library/visualize/image/svg/svg_load.h"
#include "orvel-library/visualize/image/svg/tree.h"
#include "orvel-syntax/file_id.h"
#include "support/test_paths.h"

namespace orvel::library {
namespace {

// Copies by length, not up to a terminator, so PNG and gzip data with zero bytes inside arrive
// whole.
Rc<ByteSource> svg_load_bytes(std::string_view s) { return byte_vector(std::vector<uint8_t>(s.begin(), s.end())); }

// Binary mode keeps the picture's bytes unchanged on platforms that translate line ends. A missing
// fixture marks the test as failed but does not stop it: the caller goes on with an empty string.
std::string image_fixture(const std::string& name) {
  std::string path = support::test_dir();
  path.append("/fixtures/images/").append(name);
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "missing fixture: " << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The parsed path is dereferenced without a check, so callers must pass a valid rooted path such
// as /doc/pic.svg. Interning gives equal paths the same id, which lets a file added in one place
// be found through an id made in another.
syntax::FileId svg_file_id(std::string_view path) {
  syntax::FileKey key;
  key.path = *syntax::RootRelativePath::parse(path);
  return syntax::intern_file_id(std::move(key));
}

std::string gzip(const std::string& text) { return testing::gzip_bytes(text, Z_BEST_COMPRESSION); }

// Files and a font book of Liberation Serif and Liberation Mono.
class SvgWorld final : public World {
 public:
  // The order given to the book is the index that font() answers to: serif is 0 and mono is 1.
  // Change one and the other must follow, or the book's descriptions would lead to the wrong face.
  SvgWorld() {
    serif_ = load_fixture_font("LiberationSerif-Regular.ttf", info("Liberation Serif"));
    mono_ = load_fixture_font("LiberationMono-Regular.ttf", info("Liberation Mono"));
    book_ = FontBook::build({serif_->info(), mono_->info()});
  }
  // Source text is refused for every id; pictures are served through file() instead.
  SourceAnswer source(syntax::FileId) const override {
    return support::err(FileError{FileError::Kind::NotFound, "/", {}, {}});
  }
  // Files that a test did not add fall through to the base class, and the cases with missing
  // pictures depend on its answer.
  FileAnswer file(syntax::FileId id) const override {
    auto it = files.find(id.value);
    if (it == files.end()) return World::file(id);
    return it->second;
  }
  const FontBook& font_book() const override { return *book_; }
  std::optional<Font> font(size_t index) const override {
    if (index == 0) return serif_;
    if (index == 1) return mono_;
    return std::nullopt;
  }
  // Adding the same path twice replaces the earlier data. The tests add their files before the
  // first load, so no load sees a half-filled world.
  void add(std::string_view path, std::string data) { files[svg_file_id(path).value] = svg_load_bytes(data); }

  // Keyed by the interned id's number, so a lookup compares no path text.
  std::map<uint16_t, Rc<ByteSource>> files;

 private:
  // Coverage is limited to printable ASCII, from the space at 0x20 to the tilde at 0x7E, which is
  // enough for the short Latin words the tests set.
  static FontInfo info(std::string family) {
    FontInfo i;
    i.family = std::move(family);
    i.coverage = Coverage::from_ranges({{0x20, 0x7E}});
    return i;
  }
  std::optional<Font> serif_, mono_;
  Rc<const FontBook> book_;
};

// Folds success and failure into one string, so that a table can hold both and a mismatch prints
// the real message.
std::string svg_load_outcome(const SvgLoadResult& r) {
  if (r) return "ok";
  std::string s = r.error().message.str();
  // The position is added only when the error has one, so messages about a whole file carry no
  // suffix. Lines and columns count from zero: in the first case with mismatched tags, @2:4 is the
  // third line, after two spaces and the two characters that open the closing tag, at the s of
  // svg.
  if (r.error().pos.kind == LoadErrorPosition::Kind::LineColumn)
    s += " @" + std::to_string(r.error().pos.line) + ":" + std::to_string(r.error().pos.column);
  return s;
}

// The body and attributes are pasted in unescaped, so callers must supply well-formed markup,
// except where a case wants it broken. Passing attrs replaces the default size altogether: an
// empty string gives a root with neither width nor height. The xlink prefix is declared so that
// bodies may use xlink:href.
std::string svg(std::string_view body, std::string_view attrs = R"(width="20" height="10")") {
  return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )") +
         std::string(attrs) + ">" + std::string(body) + "</svg>";
}

// Counts leaves at every depth. A group adds only what it contains, so the result does not depend
// on how many groups the loader wraps around a shape.
size_t count_paths(const SvgGroup& g) {
  size_t n = 0;
  for (const SvgNode& c : g.children) {
    if (const auto* sub = std::get_if<SvgGroup>(&c.v)) n += count_paths(*sub);
    if (std::holds_alternative<SvgPath>(c.v)) ++n;
  }
  return n;
}

// The same walk as count_paths, for embedded and linked pictures.
size_t count_rasters(const SvgGroup& g) {
  size_t n = 0;
  for (const SvgNode& c : g.children) {
    if (const auto* sub = std::get_if<SvgGroup>(&c.v)) n += count_rasters(*sub);
    if (std::holds_alternative<SvgRaster>(c.v)) ++n;
  }
  return n;
}

// The first path of the tree, depth first.
const SvgPath* first_path(const SvgGroup& g) {
  // Document order decides: a path nested in an earlier group comes before a later sibling. The
  // pointer refers into the tree, so the load result must outlive it, and it is null when nothing
  // was drawn.
  for (const SvgNode& c : g.children) {
    if (const auto* p = std::get_if<SvgPath>(&c.v)) return p;
    if (const auto* sub = std::get_if<SvgGroup>(&c.v))
      if (const SvgPath* p = first_path(*sub)) return p;
  }
  return nullptr;
}

TEST(SvgLoad, ParseFailuresHaveTheirReasons) {
  std::string damaged = gzip(svg("<rect width='1' height='1'/>"));
  // Only the middle and the tail are harmed. The gzip header at the front stays intact, so the
  // data is still recognised as compressed and fails while inflating, not as bad UTF-8 text.
  damaged[damaged.size() / 2] ^= 0x55;
  damaged.resize(damaged.size() - 4);
  struct Case {
    std::string data;
    std::string expected;
  } cases[] = {
      {svg("<rect/>"), "ok"},
      {"<svg xmlns='http://www.w3.org/2000/svg'>\xff</svg>", "failed to parse SVG (file is not valid UTF-8)"},
      {damaged, "failed to parse SVG (file is not compressed correctly)"},
      {svg("", "width='0' height='10'"), "failed to parse SVG (width, height, or viewbox is invalid)"},
      {svg("", "width='-4' height='10'"), "failed to parse SVG (width, height, or viewbox is invalid)"},
      {svg("", "viewBox='0 0 0 10'"), "failed to parse SVG (width, height, or viewbox is invalid)"},
      {"<svg xmlns='http://www.w3.org/2000/svg'>\n  <g>\n  </svg>",
       "failed to parse SVG (found closing tag 'svg' instead of 'g') @2:4"},
      // The syntax error wins over a reference to a file that is missing.
      {"<svg xmlns='http://www.w3.org/2000/svg'><image href='missing.png'/>\n<g></svg>",
       "failed to parse SVG (found closing tag 'svg' instead of 'g') @1:5"},
  };
  SvgWorld world;
  utils::Tracked<World> tracked(world);
  std::optional<syntax::FileId> base = svg_file_id("/doc/main.orv");
  // Both entry points must give the same message for each case, so a failure cannot depend on
  // whether fonts and files are at hand.
  for (const Case& c : cases) {
    EXPECT_EQ(svg_load_outcome(load_svg_with_fonts_cached(svg_load_bytes(c.data), {}, base, tracked)), c.expected) << c.data;
    EXPECT_EQ(svg_load_outcome(load_svg_cached(svg_load_bytes(c.data))), c.expected) << c.data;
  }
}

// An inch is 96 units and a point is 96/72, so 3pt gives 4. Percentages are taken of the view box:
// 50% of 30 is 15. A missing side comes straight from the view box without keeping proportions, so
// width 12 with a 30 by 40 box gives height 40, not 16. With neither size nor box, both sides are
// 100.
TEST(SvgLoad, SizeComesFromWidthAndHeightOrTheViewBox) {
  struct Case {
    std::string attrs;
    double width, height;
  } cases[] = {
      {"width='200' height='100'", 200, 100},
      {"viewBox='0 0 30 40'", 30, 40},
      {"", 100, 100},
      {"width='1in' height='3pt'", 96, 4},
      {"width='50%' height='100%' viewBox='0 0 30 40'", 15, 40},
      {"width='12' viewBox='0 0 30 40'", 12, 40},
  };
  for (const Case& c : cases) {
    SvgLoadResult r = load_svg_cached(svg_load_bytes(svg("", c.attrs)));
    ASSERT_TRUE(r) << c.attrs << ": " << svg_load_outcome(r);
    EXPECT_DOUBLE_EQ((*r)->width, c.width) << c.attrs;
    EXPECT_DOUBLE_EQ((*r)->height, c.height) << c.attrs;
  }
}

TEST(SvgLoad, InputLimitsEndHostileDocumentsQuickly) {
  std::string laughs = R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "aaaaaaaaaa">)";
  // Each entity repeats the one before it ten times. With a at 10 characters, b is 100 and, nine
  // steps on from a, j would be 10,000,000,000.
  for (char c = 'b'; c <= 'j'; ++c) {
    std::string prev(1, static_cast<char>(c - 1));
    laughs += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) laughs += "&" + prev + ";";
    laughs += "\">";
  }
  laughs += "]><svg xmlns='http://www.w3.org/2000/svg'><text>&j;</text></svg>";
  // A steady clock is unaffected by changes to the system time. The time limit matters as much as
  // the failure: expanding the text first and refusing it afterwards would be too slow.
  auto start = std::chrono::steady_clock::now();
  SvgLoadResult bomb = load_svg_cached(svg_load_bytes(laughs));
  EXPECT_FALSE(bomb);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  // Uses of uses of uses: a billion rectangles from a small file.
  std::string uses = "<defs><g id='l0'><rect width='1' height='1'/></g>";
  // Level n holds ten uses of level n-1, so l9 stands for 10^9 copies of the one rectangle in l0.
  // All levels sit in defs, so nothing multiplies until the last use asks for l9.
  for (int level = 1; level < 10; ++level) {
    uses += "<g id='l" + std::to_string(level) + "'>";
    for (int i = 0; i < 10; ++i) uses += "<use href='#l" + std::to_string(level - 1) + "'/>";
    uses += "</g>";
  }
  uses += "</defs><use href='#l9'/>";
  EXPECT_EQ(svg_load_outcome(load_svg_cached(svg_load_bytes(svg(uses)))), "failed to parse SVG (file is too large)");

  // Nesting is refused with the same message as sheer size, although this text has only about two
  // thousand characters and 301 elements.
  std::string deep = "<svg xmlns='http://www.w3.org/2000/svg'>";
  for (int i = 0; i < 300; ++i) deep += "<g>";
  for (int i = 0; i < 300; ++i) deep += "</g>";
  deep += "</svg>";
  EXPECT_EQ(svg_load_outcome(load_svg_cached(svg_load_bytes(deep))), "failed to parse SVG (file is too large)");

  // The elements are siblings, so depth plays no part. At about 4 MB this is also far less text
  // than the 20 million bytes another test loads, which leaves the number of elements as the
  // reason for refusal.
  std::string many = "<svg xmlns='http://www.w3.org/2000/svg'>";
  for (int i = 0; i < 1'000'000; ++i) many += "<g/>";
  many += "</svg>";  // the root and a million more
  EXPECT_EQ(svg_load_outcome(load_svg_cached(svg_load_bytes(many))), "failed to parse SVG (file is too large)");
}

TEST(SvgLoad, CompressedDataInflatesWithinItsBound) {
  // The padding is a comment, so it adds length but no elements, and a run of one letter
  // compresses to a tiny fraction. The two sizes therefore test the inflated length, not the
  // length of the input.
  auto padded = [](size_t bytes) {
    return svg("<!--" + std::string(bytes, 'x') + "--><rect width='5' height='5'/>");
  };
  SvgLoadResult small = load_svg_cached(svg_load_bytes(gzip(padded(20'000'000))));
  ASSERT_TRUE(small) << svg_load_outcome(small);
  // The rectangle comes after the padding, so finding it shows that the data was inflated to its
  // end.
  EXPECT_EQ(count_paths((*small)->tree->root), 1u);
  EXPECT_EQ(svg_load_outcome(load_svg_cached(svg_load_bytes(gzip(padded(100'000'000))))), "failed to parse SVG (file is too large)");
}

TEST(SvgLoad, LinkedPicturesResolveOnlyInsideTheProject) {
  std::string png = image_fixture("gray.png");
  SvgWorld world;
  world.add("/doc/img/a.png", png);
  world.add("/doc/other.svg", svg(""));
  world.add("/doc/img/b.png", "not a picture");
  utils::Tracked<World> tracked(world);
  // Links start from the folder of this file, so img/a.png means /doc/img/a.png. By the same rule
  // ../../up.png climbs out: the first step up reaches the root and the second would leave it.
  std::optional<syntax::FileId> base = svg_file_id("/doc/pic.svg");
  auto image = [](const std::string& href) { return "<image width='4' height='4' href='" + href + "'/>"; };
  struct Case {
    std::string body;
    // Set per case, because a drawing without a file of its own has nowhere to start a relative
    // link from and must fail even for a picture that exists.
    std::optional<syntax::FileId> base;
    std::string expected;
  } cases[] = {
      {image("img/a.png"), base, "ok"},
      {image("file://img/a.png"), base, "ok"},
      {image("file:///etc/x.png"), base,
       "failed to load linked image file:///etc/x.png in SVG (absolute paths are not allowed)"},
      {image("/img/a.png"), base, "failed to load linked image /img/a.png in SVG (absolute paths are not allowed)"},
      {image("https://x/a.png"), base, "failed to load linked image https://x/a.png in SVG (URLs are not allowed)"},
      {image("://a.png"), base, "failed to load linked image ://a.png in SVG (URLs are not allowed)"},
      {image("a b://c.png"), base,
       "failed to load linked image a b://c.png in SVG (file not found, searched at /doc/a b:/c.png)"},
      {image("other.svg"), base, "failed to load linked image other.svg in SVG (SVG images are not supported yet)"},
      {image("missing.png"), base,
       "failed to load linked image missing.png in SVG (file not found, searched at /doc/missing.png)"},
      {image("img/a.png"), std::nullopt,
       "failed to load linked image img/a.png in SVG (cannot access file system from here)"},
      {image("../../up.png"), base,
       "failed to load linked image ../../up.png in SVG (path `\"../../up.png\"` would escape the project root)"},
      {image("one.png") + image("two.png"), base,
       "failed to load linked image one.png in SVG (file not found, searched at /doc/one.png)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(svg_load_outcome(load_svg_with_fonts_cached(svg_load_bytes(svg(c.body)), {}, c.base, tracked)), c.expected) << c.body;

  SvgLoadResult ok = load_svg_with_fonts_cached(svg_load_bytes(svg(image("img/a.png"))), {}, base, tracked);
  ASSERT_TRUE(ok);
  EXPECT_EQ(count_rasters((*ok)->tree->root), 1u);
  EXPECT_EQ((*ok)->linked.size(), 1u);
  // The same bytes from the call's own file find the picture beside it.
  SvgLoadResult beside =
      load_svg_with_fonts_cached(svg_load_bytes(svg(image("img/a.png"))), {}, svg_file_id("/doc/main.orv"), tracked);
  EXPECT_TRUE(beside) << svg_load_outcome(beside);
}

// The same SVG file in two folders links two different pictures: two
// drawings and two images, while a second load from one folder shares its
// first.
TEST(SvgLoad, OneDrawingInTwoFoldersGivesTwoImages) {
  SvgWorld world;
  world.add("/a/img/p.png", image_fixture("gray.png"));
  world.add("/b/img/p.png", image_fixture("rgb.png"));
  utils::Tracked<World> tracked(world);
  const std::string text = svg("<image width='4' height='4' href='img/p.png'/>");
  // Each load gets a byte source of its own, so the shared result for a and again must come from
  // equal content and folder, not from a shared input object.
  SvgLoadResult a = load_svg_with_fonts_cached(svg_load_bytes(text), {}, svg_file_id("/a/pic.svg"), tracked);
  SvgLoadResult b = load_svg_with_fonts_cached(svg_load_bytes(text), {}, svg_file_id("/b/pic.svg"), tracked);
  SvgLoadResult again = load_svg_with_fonts_cached(svg_load_bytes(text), {}, svg_file_id("/a/pic.svg"), tracked);
  ASSERT_TRUE(a && b && again) << svg_load_outcome(a) << svg_load_outcome(b);
  EXPECT_NE(a->get(), b->get());
  EXPECT_EQ(a->get(), again->get());
  Rc<Image> image_a = create_image_cached(*a, std::nullopt, std::nullopt);
  Rc<Image> image_b = create_image_cached(*b, std::nullopt, std::nullopt);
  EXPECT_NE(image_a.get(), image_b.get());
  // The text of both drawings is identical, so the hash has to take in the linked pictures.
  // Otherwise one folder's picture could stand in for the other's wherever images are told apart
  // by hash.
  EXPECT_NE(image_a->hash(), image_b->hash());
  EXPECT_EQ(image_a.get(), create_image_cached(*again, std::nullopt, std::nullopt).get());
}

TEST(SvgLoad, DataUrlsDecodeRasterPicturesOnly) {
  std::string png = image_fixture("gray.png");
  std::string b64;
  {
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t i = 0;
    // Three bytes make 24 bits, written as four letters of six bits each, highest first. The casts
    // to uint8_t matter because a plain char may be signed, and a byte of 0x80 or more would then
    // spread ones over the higher bits.
    for (; i + 2 < png.size(); i += 3) {
      uint32_t v = uint8_t(png[i]) << 16 | uint8_t(png[i + 1]) << 8 | uint8_t(png[i + 2]);
      for (int k = 18; k >= 0; k -= 6) b64 += kAlphabet[(v >> k) & 63];
    }
    // One byte left over gives two letters and two equals signs; two bytes give three letters and
    // one. The missing low bits are zero. When the length is a multiple of three, nothing is
    // added.
    if (i < png.size()) {
      uint32_t v = uint8_t(png[i]) << 16 | (i + 1 < png.size() ? uint8_t(png[i + 1]) << 8 : 0);
      b64 += kAlphabet[(v >> 18) & 63];
      b64 += kAlphabet[(v >> 12) & 63];
      b64 += i + 1 < png.size() ? kAlphabet[(v >> 6) & 63] : '=';
      b64 += '=';
    }
  }
  // A line break inside the data, as editors write it.
  std::string url = "data:image/png;base64," + b64.substr(0, 10) + "\n" + b64.substr(10);
  SvgLoadResult png_image = load_svg_cached(svg_load_bytes(svg("<image width='4' height='4' href='" + url + "'/>")));
  ASSERT_TRUE(png_image);
  EXPECT_EQ(count_rasters((*png_image)->tree->root), 1u);
  // Embedded data that is not a picture is left out while the drawing still loads, unlike a linked
  // file of the wrong kind, which fails the whole load.
  SvgLoadResult text_image =
      load_svg_cached(svg_load_bytes(svg("<image width='4' height='4' href='data:text/plain;base64,aGVsbG8='/>")));
  ASSERT_TRUE(text_image);
  EXPECT_EQ(count_rasters((*text_image)->tree->root), 0u);
}

TEST(SvgLoad, UseGuardsAgainstCyclesAndRendersItsTarget) {
  struct Case {
    std::string body;
    // Paths expected at all depths. The cycle of a and b gives 3: the rectangle in its own place,
    // once more through a's use of b, and once through b's use of a. Each chain ends where a
    // target would be expanded inside itself. A symbol or a shape in defs counts only through its
    // uses, and a switch draws just the first child that qualifies.
    size_t paths;
  } cases[] = {
      {"<rect id='r' width='2' height='2'/><use href='#r' x='5'/>", 2},
      {"<use id='u' href='#u'/>", 0},
      {"<g id='a'><rect width='1' height='1'/><use href='#b'/></g><g id='b'><use href='#a'/></g>", 3},
      {"<defs><circle id='c' r='2'/></defs><use xlink:href='#c'/><use href='#nothing'/>", 1},
      {"<symbol id='s' viewBox='0 0 2 2'><rect width='2' height='2'/></symbol><use href='#s' width='8' "
       "height='8'/>",
       1},
      {"<switch><rect systemLanguage='xx' width='1' height='1'/><circle r='1'/><rect width='1' "
       "height='1'/></switch>",
       1},
      {"<rect width='1' height='1' display='none'/><g style='display:none'><rect width='1' height='1'/></g>", 0},
      {"<foreignObject><rect width='1' height='1'/></foreignObject><script>x</script>", 0},
      // Filters and animation are skipped: the filtered shape is drawn as it
      // stands, the animated one in its first state.
      {"<filter id='f'><feGaussianBlur stdDeviation='2'/><feFlood flood-color='red'/></filter>"
       "<rect width='1' height='1' filter='url(#f)'/><g filter='url(#f)'><circle r='1'/></g>",
       2},
      {"<rect width='1' height='1'><animate attributeName='width' to='5' dur='1s'/>"
       "<set attributeName='fill' to='red'/></rect>"
       "<animateTransform attributeName='transform' type='rotate' to='90'/>"
       "<animateMotion path='M0 0 L5 5'/><g><animate attributeName='opacity' to='0'/></g>",
       1},
      // A switch passes over what it cannot draw to the fallback after it.
      {"<switch><foreignObject width='5' height='5'><p xmlns='http://www.w3.org/1999/xhtml'>x</p>"
       "</foreignObject><animate attributeName='x' to='1'/><rect width='1' height='1'/></switch>",
       1},
  };
  for (const Case& c : cases) {
    SvgLoadResult r = load_svg_cached(svg_load_bytes(svg(c.body)));
    ASSERT_TRUE(r) << c.body << ": " << svg_load_outcome(r);
    EXPECT_EQ(count_paths((*r)->tree->root), c.paths) << c.body;
  }
}

TEST(SvgLoad, StylesCascadeFromAttributesRulesAndStyle) {
  struct Case {
    std::string body;
    // The expected paint after all sources are weighed. An id rule beats a class rule, which beats
    // an element rule and the star, even when the star comes last; the fill attribute loses to
    // them, and the style attribute wins over a class rule. A value that cannot be read leaves the
    // default black.
    SvgColor fill;
    // Comes from the colour's own alpha or from fill-opacity: the last two hex digits, 80, are 128
    // of 255.
    double opacity;
  } cases[] = {
      {"<rect width='1' height='1'/>", {0, 0, 0}, 1},
      {"<rect width='1' height='1' fill='#0f0'/>", {0, 255, 0}, 1},
      {"<rect width='1' height='1' fill='#11223380'/>", {0x11, 0x22, 0x33}, 128 / 255.0},
      {"<rect width='1' height='1' fill='rgba(10, 20, 30, 0.5)'/>", {10, 20, 30}, 0.5},
      {"<rect width='1' height='1' fill='hsl(120, 100%, 50%)'/>", {0, 255, 0}, 1},
      {"<rect width='1' height='1' fill='CornflowerBlue' fill-opacity='0.25'/>", {100, 149, 237}, 0.25},
      {"<g color='red'><rect width='1' height='1' fill='currentColor'/></g>", {255, 0, 0}, 1},
      {"<g fill='blue'><rect width='1' height='1'/></g>", {0, 0, 255}, 1},
      {"<style>rect { fill: red } .a { fill: lime } #b { fill: blue } * { fill: yellow }</style>"
       "<rect class='x a' id='b' width='1' height='1' fill='black'/>",
       {0, 0, 255}, 1},
      {"<style>.a { fill: lime }</style><rect class='a' width='1' height='1' style='fill: #123'/>",
       {0x11, 0x22, 0x33}, 1},
      {"<style>g rect { fill: red } rect { fill: lime }</style><g><rect width='1' height='1'/></g>",
       {0, 255, 0}, 1},
      {"<rect width='1' height='1' fill='nonsense'/>", {0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    SvgLoadResult r = load_svg_cached(svg_load_bytes(svg(c.body)));
    ASSERT_TRUE(r) << c.body;
    const SvgPath* p = first_path((*r)->tree->root);
    // Both pointers are checked before use, since a shape without paint would have no fill to
    // compare.
    ASSERT_TRUE(p && p->fill) << c.body;
    EXPECT_EQ(p->fill->color, c.fill) << c.body;
    EXPECT_NEAR(p->fill->opacity, c.opacity, 1e-9) << c.body;
  }
}

TEST(SvgLoad, PathDataBecomesAbsoluteSegments) {
  using K = SvgSegment::Kind;
  struct Case {
    std::string d;
    // Quadratic curves and arcs come out as cubics, so no other curve kind appears here. An arc of
    // radius 5 over a chord of 10 is a half circle and takes two cubics, while a zero radius turns
    // the arc into a straight line.
    std::vector<K> kinds;
    // Relative steps are summed up: m1 1 l2 0 h1 v2 passes (3,1) and (4,1) and ends at (4,3).
    // Numbers may run together, so M1.5.5 2e1-3 reads as 1.5, 0.5, 20 and -3. An extra pair after
    // a move is a line, and a pair cut short, as in L7, is dropped.
    double end_x, end_y;  // the last point
  } cases[] = {
      {"M1 2 L3 4 Z", {K::Move, K::Line, K::Close}, 0, 0},
      {"m1 1 l2 0 h1 v2", {K::Move, K::Line, K::Line, K::Line}, 4, 3},
      {"M0 0 Q5 5 10 0 T20 0", {K::Move, K::Cubic, K::Cubic}, 20, 0},
      {"M0 0 C1 1 2 2 3 3 S5 5 6 6", {K::Move, K::Cubic, K::Cubic}, 6, 6},
      {"M0 0 A5 5 0 0 1 10 0", {K::Move, K::Cubic, K::Cubic}, 10, 0},
      {"M0 0 a5 5 0 1 0 10 0", {K::Move, K::Cubic, K::Cubic}, 10, 0},
      {"M0 0 A0 5 0 0 1 10 0", {K::Move, K::Line}, 10, 0},
      // A bad command ends the path where it stands.
      {"M0 0 L5 5 X 9 9 L1 1", {K::Move, K::Line}, 5, 5},
      {"M0 0 L5 5 L7", {K::Move, K::Line}, 5, 5},
      {"M1,2,3,4", {K::Move, K::Line}, 3, 4},
      {"M1.5.5 2e1-3", {K::Move, K::Line}, 20, -3},
  };
  for (const Case& c : cases) {
    SvgLoadResult r = load_svg_cached(svg_load_bytes(svg("<path stroke='black' d='" + c.d + "'/>")));
    ASSERT_TRUE(r) << c.d;
    const SvgPath* p = first_path((*r)->tree->root);
    ASSERT_TRUE(p) << c.d;
    std::vector<K> kinds;
    for (const SvgSegment& s : p->segments) kinds.push_back(s.kind);
    EXPECT_EQ(kinds, c.kinds) << c.d;
    const SvgSegment& last = p->segments.back();
    // A closing segment is checked by its kind alone, so the end point of the first case is not
    // compared.
    if (last.kind != K::Close) {
      EXPECT_NEAR(last.x, c.end_x, 1e-9) << c.d;
      EXPECT_NEAR(last.y, c.end_y, 1e-9) << c.d;
    }
  }
}

TEST(SvgLoad, GradientsInheritThroughReferencesAndFoldBoundingBoxUnits) {
  // The child sets only x2 and must take its stops and reflect spread from base. The two loop
  // gradients refer to each other, so following references has to stop by itself. Their rectangle
  // also names green as a fallback, which is not used because the reference does lead to a
  // gradient.
  std::string defs =
      "<defs><linearGradient id='base' spreadMethod='reflect'><stop offset='0' stop-color='red'/>"
      "<stop offset='1' stop-color='blue' stop-opacity='0.5'/></linearGradient>"
      "<linearGradient id='child' href='#base' x2='0.5'/>"
      "<linearGradient id='loop1' href='#loop2'/><linearGradient id='loop2' href='#loop1'/></defs>";
  SvgLoadResult r = load_svg_cached(
      svg_load_bytes(svg(defs + "<rect x='10' y='0' width='4' height='2' fill='url(#child)'/>"
                       "<rect width='1' height='1' fill='url(#loop1) green'/>")));
  ASSERT_TRUE(r);
  const SvgGroup& root = (*r)->tree->root;
  ASSERT_EQ(root.children.size(), 1u);  // the loop's gradient has no stops: nothing is painted
  const auto& p = std::get<SvgPath>(root.children[0].v);
  ASSERT_TRUE(p.fill);
  ASSERT_EQ(p.fill->kind, SvgPaint::Kind::Gradient);
  // Gradient coordinates stay in units of the bounding box, and the transform carries the box.
  // With scale 4 by 2 and a shift of 10, the end at x2 0.5 lands at 0.5 * 4 + 10 = 12, the middle
  // of a rectangle that runs from 10 to 14.
  const SvgGradient& g = *p.fill->gradient;
  EXPECT_EQ(g.spread, SvgSpread::Reflect);
  EXPECT_DOUBLE_EQ(g.x2, 0.5);
  ASSERT_EQ(g.stops.size(), 2u);
  EXPECT_DOUBLE_EQ(g.stops[1].opacity, 0.5);
  // The unit square maps onto the rectangle.
  EXPECT_EQ(g.transform, (SvgTransform{4, 0, 0, 2, 10, 0}));
}

TEST(SvgLoad, TextBecomesOutlinesWithTheEnginesFonts) {
  SvgWorld world;
  utils::Tracked<World> tracked(world);
  std::string text = svg("<text x='2' y='8' font-family='Liberation Mono' font-size='8'>Hi</text>", "width='40' height='10'");
  SvgLoadResult r = load_svg_with_fonts_cached(svg_load_bytes(text), {}, std::nullopt, tracked);
  ASSERT_TRUE(r) << svg_load_outcome(r);
  const SvgPath* p = first_path((*r)->tree->root);
  ASSERT_TRUE(p);
  // The letter H alone has twelve corners, so more than eight segments means real glyph outlines
  // and not a box in place of each letter.
  EXPECT_GT(p->segments.size(), 8u);
  EXPECT_NE((*r)->font_hash, Hash128{});

  // The same bytes set in other faces are another picture.
  std::string plain = svg("<text x='2' y='8' font-family='Nothing Such'>Hi</text>", "width='40' height='10'");
  // The document names a family that the world does not have, so the families passed with the load
  // decide the face. The two loads differ in nothing else.
  Str serif[] = {Str("liberation serif")}, mono[] = {Str("liberation mono")};
  SvgLoadResult a = load_svg_with_fonts_cached(svg_load_bytes(plain), serif, std::nullopt, tracked);
  SvgLoadResult b = load_svg_with_fonts_cached(svg_load_bytes(plain), mono, std::nullopt, tracked);
  ASSERT_TRUE(a && b);
  EXPECT_NE((*a)->font_hash, (*b)->font_hash);
  EXPECT_EQ(count_paths((*a)->tree->root), 1u);

  // Without the engine's fonts text and linked pictures are simply absent.
  SvgLoadResult glyph = load_svg_cached(svg_load_bytes(svg("<text y='5'>Hi</text><image width='2' height='2' href='a.png'/>")));
  ASSERT_TRUE(glyph) << svg_load_outcome(glyph);
  EXPECT_EQ(count_paths((*glyph)->tree->root), 0u);
  EXPECT_EQ(count_rasters((*glyph)->tree->root), 0u);
  EXPECT_EQ((*glyph)->font_hash, Hash128{});
}

TEST(SvgLoad, TextAnchorAlignsEachChunk) {
  SvgWorld world;
  utils::Tracked<World> tracked(world);
  // Finds the leftmost segment end of the text's outline. Closing segments are passed over because
  // they bring no point of their own, and the large starting value gives way to the first real
  // point.
  auto left_edge = [&](const char* anchor) {
    std::string text = svg(std::string("<text x='20' y='8' font-family='Liberation Mono' text-anchor='") + anchor +
                               "'>Hello</text>",
                           "width='40' height='10'");
    SvgLoadResult r = load_svg_with_fonts_cached(svg_load_bytes(text), {}, std::nullopt, tracked);
    EXPECT_TRUE(r);
    double x = 1e9;
    for (const SvgSegment& s : first_path((*r)->tree->root)->segments)
      if (s.kind != SvgSegment::Kind::Close) x = std::min(x, s.x);
    return x;
  };
  // No font size is set, so 16 applies: five advances of 9.6 make 48, and centring moves the text
  // by half of that. Comparing differences cancels the blank space left of the H, which is the
  // same in all three.
  double start = left_edge("start"), middle = left_edge("middle"), end = left_edge("end");
  // Five monospaced advances of 0.6 em at 16 px.
  EXPECT_NEAR(start - middle, 24, 1);
  EXPECT_NEAR(start - end, 48, 1);
}

TEST(SvgFonts, FamiliesAreAskedInOrderWithTheWeightClamped) {
  SvgWorld world;
  utils::Tracked<World> tracked(world);
  struct Case {
    std::vector<std::string> families;
    uint16_t weight;
    // Lookups in order, as lower-case family and clamped weight, ending with the one that
    // succeeds. Generic names such as serif and monospace are not asked for; when the document's
    // own families run out, the load's families follow. In the first case liberation mono answers,
    // so liberation serif is never reached.
    std::vector<std::string> asked;
  } cases[] = {
      {{"Serif Pro", "serif"}, 400, {"serif pro@400", "fallback one@400", "liberation mono@400"}},
      {{"LIBERATION SERIF"}, 50, {"liberation serif@100"}},
      {{"monospace", "Liberation Serif"}, 950, {"liberation serif@900"}},
  };
  Str load_families[] = {Str("fallback one"), Str("liberation mono"), Str("liberation serif")};
  for (const Case& c : cases) {
    // A new resolver for each case, so that asked() lists the lookups of that case alone.
    svg::SvgFontResolver resolver(tracked, load_families);
    svg::FontRequest request;
    request.families = c.families;
    request.weight = c.weight;
    EXPECT_TRUE(resolver.select(request).has_value());
    EXPECT_EQ(resolver.asked(), c.asked);
  }
  // Widths are in thousandths of normal: semi-condensed is 87.5%, so 875, and ultra-expanded is
  // 200%, so 2000.
  EXPECT_EQ(svg::stretch_of_width("semi-condensed"), 875);
  EXPECT_EQ(svg::stretch_of_width("ultra-expanded"), 2000);
}

}  // namespace
}  // namespace orvel::library
