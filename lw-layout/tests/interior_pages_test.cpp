// The interior template's pages read back from the engine where page text
// alone cannot tell: the contents names, the ornament scene break, picture
// widths and a chapter opener without its number.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "lw-json/json.h"
#include "lw-layout/book_world.h"
#include "page_items.h"
#include "support/test_paths.h"

namespace lw::layout {
namespace {

namespace lib = orvel::library;
using Kind = lib::FrameItem::Kind;
using testing::items_of;
using testing::kPt;
using testing::page_items;

json::Value para(const std::string& text) {
  return {{"t", "p"}, {"runs", json::Value::array({{{"x", text}}})}};
}

json::Value picture(std::uint32_t w, std::uint32_t h, bool fill) {
  return {{"t", "image"}, {"src", "two-by-one.png"}, {"width", 100}, {"w", w}, {"h", h},
          {"alt", ""},    {"caption", ""},           {"fill", fill}, {"missing", false}};
}

json::Value chapter(const std::string& id, std::uint64_t num, bool show_num, json::Value blocks) {
  return {{"id", id},         {"kind", "chapter"}, {"section", "body"}, {"starts", "recto"},
          {"header", true},   {"number", true},    {"num", num},        {"show-num", show_num},
          {"title", "T" + id}, {"running", "T" + id}, {"blocks", std::move(blocks)}};
}

json::Value toc_entry(const std::string& id, const std::string& label, const std::string& title) {
  return {{"id", id}, {"label", label}, {"title", title}, {"section", "body"}};
}

json::Value book_of(bool show_num) {
  const std::string text(40, 'w');
  json::Value units = json::Value::array();
  units.push_back({{"id", "contents"}, {"kind", "contents"}, {"section", "front"},
                   {"starts", "recto"}, {"header", false},   {"number", true},
                   {"title", "Contents"}, {"running", ""}});
  units.push_back(chapter("c1", 1, show_num, json::Value::array({para(text), {{"t", "scene"}}, para(text)})));
  units.push_back(chapter(
      "c2", 2, show_num,
      json::Value::array({{{"t", "quote"}, {"blocks", json::Value::array({picture(2, 1, true)})}},
                          para(text)})));
  units.push_back(chapter("c3", 3, show_num, json::Value::array({picture(1000, 4000, false)})));
  units.push_back(chapter("c4", 4, show_num, json::Value::array({para(text)})));
  return {{"meta",
           {{"title", "Pages"}, {"author", "Ann Lee"}, {"copyright", json::Value::array()},
            {"dedication", ""}, {"year", 2026}, {"words", {{"chapter", "Chapter"}, {"by", "by"}}}}},
          {"toc", json::Value::array({toc_entry("c1", "Chapter 1", "Alpha"),
                                      toc_entry("c2", "Chapter 2", ""), toc_entry("c3", "", "Gamma"),
                                      toc_entry("c4", "", "")})},
          {"units", std::move(units)}};
}

// A 4 × 5 in page with a 3 × 4 in text area.
json::Value spec_of(const std::string& opener) {
  return json::Value::parse(
      R"({"bleed":0.0,"dropcap":{"enabled":false,"lines":3},"head":"chapter",)"
      R"("margins":{"bottom":0.5,"inside":0.6,"outside":0.4,"top":0.5},)"
      R"("opener":{"gap":0.35,"kind":")" + opener + R"(","sink":0.6},"scene":"stars",)"
      R"("text":{"font":"Liberation Serif","hyphenate":false,"justify":false,"lang":"en",)"
      R"("leading":0.58,"size":10.0,"smallcaps":"fake","widowCost":0},"trim":{"h":5.0,"w":4.0}})");
}

PictureMap pictures() {
  std::ifstream in(support::test_dir("/fixtures/two-by-one.png"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  PictureMap map;
  map.emplace("two-by-one.png", shared_text(std::move(bytes)));
  return map;
}

lib::PagedDocument compile(const json::Value& book, const std::string& opener) {
  auto document = compile_with_world(TemplateKind::Interior, book, spec_of(opener), pictures());
  if (!document) ADD_FAILURE() << document.error();
  return document ? std::move(*document) : lib::PagedDocument{};
}

// The page's text with every blank dropped, so that names read whole
// whatever runs the lines are cut into.
std::string squeezed_text(const lib::Page& page) {
  std::string out;
  for (const testing::PlacedItem& t : items_of(page_items(page.frame), Kind::Text))
    for (char c : testing::text_of(t))
      if (c != ' ') out += c;
  return out;
}

TEST(InteriorPages, ContentsOrnamentAndPictures) {
  const lib::PagedDocument d = compile(book_of(false), "classic");
  ASSERT_TRUE(d.pages);
  const std::vector<lib::Page>& pages = *d.pages;
  ASSERT_GE(pages.size(), 7u);

  // Label and title, the label alone, the title alone, neither.
  const std::string contents = squeezed_text(pages[0]);
  for (const char* name : {"Chapter1:Alpha", "Chapter2.", "Gamma.", "Untitled."})
    EXPECT_NE(contents.find(name), std::string::npos) << name << " in " << contents;

  // A scene style the template does not know is the ornament: two rules and
  // a diamond, no asterisks.
  const std::vector<testing::PlacedItem> c1 = page_items(pages[2].frame);
  EXPECT_EQ(items_of(c1, Kind::Shape).size(), 3u);
  EXPECT_EQ(squeezed_text(pages[2]).find("***"), std::string::npos);

  std::vector<const lib::Page*> with_picture;
  for (const lib::Page& page : pages)
    if (!items_of(page_items(page.frame), Kind::Image).empty()) with_picture.push_back(&page);
  ASSERT_EQ(with_picture.size(), 2u);
  // A full-page picture inside a quotation is an ordinary picture: narrower
  // than the text, on a page with the chapter's text.
  const auto quoted = items_of(page_items(with_picture[0]->frame), Kind::Image);
  EXPECT_LT(quoted[0].item->as_image().size.x, 216 * kPt);
  EXPECT_FALSE(items_of(page_items(with_picture[0]->frame), Kind::Text).empty());
  // 1000 × 4000 px at full width on a 4 in text area: 0.8 × 4 in × 1/4 wide.
  const auto tall = items_of(page_items(with_picture[1]->frame), Kind::Image);
  EXPECT_NEAR(tall[0].item->as_image().size.x, 0.8 * 4 * 0.25 * 72 * kPt, 0.01 * kPt);
}

// Without its number shown, the numeral opener is the classic one.
TEST(InteriorPages, NumeralOpenerWithoutTheNumberIsClassic) {
  auto texts = [](const lib::PagedDocument& d) {
    std::vector<std::tuple<std::string, double, double>> out;
    for (const lib::Page& page : *d.pages)
      for (const testing::PlacedItem& t : items_of(page_items(page.frame), Kind::Text)) {
        const lib::Point at = t.at(0, 0);
        out.emplace_back(testing::text_of(t), at.x, at.y);
      }
    return out;
  };
  const lib::PagedDocument classic = compile(book_of(false), "classic");
  const lib::PagedDocument numeral = compile(book_of(false), "numeral");
  ASSERT_TRUE(classic.pages && numeral.pages);
  EXPECT_EQ(texts(numeral), texts(classic));
  const lib::PagedDocument shown = compile(book_of(true), "numeral");
  ASSERT_TRUE(shown.pages);
  EXPECT_NE(texts(shown), texts(classic));
}

}  // namespace
}  // namespace lw::layout
