#include "orvel-layout/inline/paragraph.h"

#include <gtest/gtest.h>

#include "inline_fixtures.h"
#include "orvel-layout/inline/line.h"
#include "orvel-library/layout/frame_item.h"
#include "orvel-library/text/linebreak.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/memo_counts.h"
#include "../support/units.h"

namespace orvel::layout {
namespace {

using namespace testing;

using orvel::layout::testing::kPt;

// The glyph counts of each line frame's text.
std::vector<size_t> glyphs_per_line(const std::vector<Frame>& lines) {
  std::vector<size_t> out;
  for (const Frame& f : lines) {
    size_t n = 0;
    for (const FrameEntry& entry : f.entries())
      if (entry.item.kind() == FrameItem::Kind::Text) n += entry.item.as_text().glyphs.size();
    out.push_back(n);
  }
  return out;
}

struct ParagraphLaid {
  Engine e;
  Children children;
  std::vector<Frame> lines;
};

// "aa bb" words in Test Latin at 10pt: a word is 10pt, a space 2.5pt.
std::unique_ptr<ParagraphLaid> paragraph_lay_out(const std::string& words, double width, ParagraphSettings settings = {}) {
  auto out = std::make_unique<ParagraphLaid>();
  static TextStyles s = [] {
    TextStyles t;
    t.font({"Test Latin"}).no_fallback().size_pt(10);
    return t;
  }();
  StyleChain chain = s.chain();
  out->children.push(text_element_content(Str(words)), chain);
  auto r = lay_out_paragraph(out->e.engine, out->children, Locator{}, chain, Size{width, 1e9}, false,
                             ParagraphPosition::None, settings);
  EXPECT_TRUE(r.ok());
  if (r) out->lines = std::move(*r);
  return out;
}

TEST(LayOutParagraph, BreaksIntoLinesThatFit) {
  struct Case {
    const char* words;
    double width;  // pt
    bool justify;
    std::vector<size_t> glyphs;
  };
  // A line's trimmed trailing space stays in its text item, without
  // advance, and counts here.
  const Case cases[] = {
      {"aa bb aa bb aa bb", 30, false, {6, 6, 5}},
      {"aa bb aa bb aa bb", 30, true, {6, 6, 5}},
      {"aa bb aa bb aa bb", 1e9, false, {17}},
      {"aa\nbb aa", 1e9, false, {2, 5}},
      {"aaaaaaaa bb", 20, false, {9, 2}},  // the long word overflows alone
      {"aaaaaaaa bb", 20, true, {9, 2}},
      {"", 30, false, {0}},
  };
  for (const Case& c : cases) {
    ParagraphSettings settings;
    settings.justify = c.justify;
    auto laid = paragraph_lay_out(c.words, c.width * kPt, settings);
    EXPECT_EQ(glyphs_per_line(laid->lines), c.glyphs) << c.words << " at " << c.width;
    for (const Frame& f : laid->lines) EXPECT_LE(f.size.x, c.width * kPt) << c.words;
  }
}

TEST(LayOutParagraph, HyphenatesWhenJustified) {
  TextStyles s;
  s.font({"Liberation Serif"}).no_fallback().size_pt(10).with(text_field::kLang, lang_of("en"));
  StyleChain chain = s.chain();
  Engine e;
  Children children;
  children.push(text_element_content(Str("hyphenation hyphenation")), chain);
  ParagraphSettings settings;
  settings.justify = true;
  auto r = lay_out_paragraph(e.engine, children, Locator{}, chain, Size{35 * kPt, 1e9}, false,
                             ParagraphPosition::None, settings);
  ASSERT_TRUE(r.ok());
  bool hyphen = false;
  for (const Frame& f : *r)
    for (const FrameEntry& entry : f.entries())
      if (entry.item.kind() == FrameItem::Kind::Text) {
        hyphen |= entry.item.as_text().text.str() == "\u00AD";
      }
  // Whole, the word is wider than the measure.
  EXPECT_GT(r->size(), 2u);
  EXPECT_TRUE(hyphen);
}

// A justified line break leaves a line separator at its line's end, which
// the fonts lack: it must not come out as the font's missing glyph, which
// SVG previews would draw as a box after the line's last word.
TEST(LayOutParagraph, LineEndsCarryNoMissingGlyphWhereTheFontHasTheText) {
  TextStyles s;
  s.font({"Liberation Serif"}).size_pt(10);
  StyleChain chain = s.chain();
  for (bool justify_break : {true, false}) {
    Engine e;
    Children children;
    LinebreakElem brk;
    brk.justify = justify_break;
    children.push(text_element_content(Str("a broom taller than")), chain);
    children.push(make_content(std::move(brk)), chain);
    children.push(text_element_content(Str("himself, and both times it had sounded less like a "
                                           "timetable than a warning.")),
                  chain);
    ParagraphSettings settings;
    settings.justify = true;
    auto r = lay_out_paragraph(e.engine, children, Locator{}, chain, Size{120 * kPt, 1e9}, false,
                               ParagraphPosition::None, settings);
    ASSERT_TRUE(r.ok());
    EXPECT_GT(r->size(), 2u);
    for (const Frame& f : *r)
      for (const FrameEntry& entry : f.entries())
        if (entry.item.kind() == FrameItem::Kind::Text) {
          const TextItem& t = entry.item.as_text();
          for (const Glyph& g : t.glyphs) {
            EXPECT_NE(g.id, 0) << "in \"" << t.text.view() << "\", justified break " << justify_break;
          }
        }
  }
}

// Each line's size and, per text item, its place, text and glyphs.
std::string paragraph_describe(const std::vector<Frame>& lines) {
  std::string out;
  for (const Frame& f : lines) {
    out += "line " + std::to_string(f.size.x) + "x" + std::to_string(f.size.y) + "\n";
    for (const FrameEntry& entry : f.entries()) {
      if (entry.item.kind() != FrameItem::Kind::Text) continue;
      const TextItem& t = entry.item.as_text();
      out += " at " + std::to_string(entry.pos.x) + " \"" + std::string(t.text.view()) + "\":";
      for (const Glyph& g : t.glyphs)
        out += " " + std::to_string(g.id) + "/" + std::to_string(g.x_advance) + "/" +
               std::to_string(g.range_start);
      out += "\n";
    }
  }
  return out;
}

// A paragraph of plain text keeps its shaped form from one width to the
// next. The children of each call come with chains of their own, which die
// with the call, as a realization's do; what is reused must not point into
// them, and must give the lines an uncached layout gives.
TEST(LayOutParagraph, PlainTextLaidOutAgainAtAnotherWidthGivesTheUncachedLines) {
  const std::string first = "Hyphenation of an uncommonly hyphenatable paragraph";
  const std::string second = "continues in a larger size, and then";
  auto lay_out_at = [&](double width, bool shared_chain) {
    TextStyles body;
    body.font({"Liberation Serif"}).no_fallback().size_pt(10).with(text_field::kLang,
                                                                    lang_of("en"));
    TextStyles larger = body;
    larger.size_pt(13);
    StyleChain outer = body.chain();
    StyleChain inner = larger.list().empty() ? outer : StyleChain(larger.list(), &outer);
    StyleChain again = shared_chain ? outer : StyleChain(body.list());
    Engine e;
    Children children;
    children.push(text_element_content(Str(first)), outer);
    children.push(make_content(LinebreakElem{}), outer);
    children.push(text_element_content(Str(second)), inner);
    children.push(text_element_content(Str(" ends.")), again);
    ParagraphSettings settings;
    settings.justify = true;
    auto r = lay_out_paragraph(e.engine, children, Locator{}, outer, Size{width * kPt, 1e9}, false,
                               ParagraphPosition::AfterParagraph, settings);
    EXPECT_TRUE(r.ok());
    return r ? paragraph_describe(*r) : std::string();
  };
  for (bool shared_chain : {true, false}) {
    utils::memo_evict(0);
    const std::string wide = lay_out_at(120, shared_chain);
    const std::string narrow = lay_out_at(40, shared_chain);
    utils::set_memoization_enabled(false);
    const std::string uncached_wide = lay_out_at(120, shared_chain);
    const std::string uncached_narrow = lay_out_at(40, shared_chain);
    utils::set_memoization_enabled(true);
    EXPECT_EQ(wide, uncached_wide) << "shared chain " << shared_chain;
    EXPECT_EQ(narrow, uncached_narrow) << "shared chain " << shared_chain;
    EXPECT_NE(wide, narrow);
    EXPECT_NE(narrow.find("\u00AD"), std::string::npos) << "the narrow lines hyphenate";
  }
}

size_t prepared_texts_stored() { return utils::memo_entry_counts()["prepared_text"]; }

// A table cell's paragraph is laid out at the widths of its column
// measurement, its row measurement and its placement, each in one world:
// the shaped text is prepared once for all of them, and anew only for an
// input the preparation reads.
TEST(LayOutParagraph, PlainTextIsPreparedOncePerInputWhateverTheWidth) {
  struct Case {
    double width;  // pt
    ParagraphPosition position;
    bool justify;
    double hanging;  // pt
    bool prepares;
  };
  const std::vector<Case> cases = {
      {120, ParagraphPosition::None, false, 0, true},
      {40, ParagraphPosition::None, false, 0, false},
      {1e6, ParagraphPosition::None, false, 0, false},
      {40, ParagraphPosition::AfterParagraph, false, 0, true},
      {120, ParagraphPosition::AfterParagraph, false, 0, false},
      {40, ParagraphPosition::None, true, 0, true},
      {40, ParagraphPosition::AfterParagraph, false, 5, true},
      {80, ParagraphPosition::None, false, 0, false},
  };
  TextStyles body;
  body.font({"Test Latin"}).no_fallback().size_pt(10);
  utils::memo_evict(0);
  Engine e;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // Each layout's children and chains are its own, as each realization's are.
    StyleChain chain = body.chain();
    Children children;
    children.push(text_element_content(Str("Cell 12 ")), chain);
    children.push(text_element_content(Str("text")), chain);
    ParagraphSettings settings;
    settings.justify = c.justify;
    settings.hanging_indent = c.hanging * kPt;
    const size_t before = prepared_texts_stored();
    auto r = lay_out_paragraph(e.engine, children, Locator{}, chain, Size{c.width * kPt, 1e9},
                               false, c.position, settings);
    ASSERT_TRUE(r.ok()) << i;
    EXPECT_EQ(prepared_texts_stored(), before + (c.prepares ? 1 : 0)) << i;
  }
}

}  // namespace
}  // namespace orvel::layout
