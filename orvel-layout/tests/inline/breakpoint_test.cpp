#include "orvel-layout/inline/linebreak/breakpoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace orvel::layout {
namespace {

using Kind = Breakpoint::Kind;

struct BreakpointOpportunity {
  std::size_t at;
  Breakpoint kind;
  friend bool operator==(const BreakpointOpportunity&, const BreakpointOpportunity&) = default;
};

std::ostream& operator<<(std::ostream& os, const BreakpointOpportunity& o) {
  const char* names[] = {"Normal", "Mandatory", "Hyphen"};
  os << o.at << ":" << names[static_cast<int>(o.kind.kind)];
  if (o.kind.is_hyphen()) os << "(" << int(o.kind.before) << "," << int(o.kind.after) << ")";
  return os;
}

// A paragraph in English throughout; `item` answers the text's hyphenate
// setting where the paragraph's varies.
struct Paragraph {
  std::string text;
  HyphenateMode mode = HyphenateMode::On;
  bool justify = false;
  ItemHyphenate item = ItemHyphenate::Auto;

  BreakText view() const {
    BreakText p{text, mode, justify, false, this};
    p.lang_at = [](const void*, std::size_t) { return hyph_lang_of("en"); };
    p.item_hyphenate = [](const void* self, std::size_t) { return static_cast<const Paragraph*>(self)->item; };
    return p;
  }
};

std::vector<BreakpointOpportunity> walk(const BreakText& p) {
  std::vector<BreakpointOpportunity> out;
  for_each_breakpoint(p, [&](std::size_t at, Breakpoint kind) { out.push_back({at, kind}); });
  // What every walk promises.
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i > 0) {
      EXPECT_GT(out[i].at, out[i - 1].at) << p.text;
    }
    EXPECT_TRUE(out[i].at > 0 || p.text.empty()) << p.text;
  }
  if (!out.empty()) {
    EXPECT_EQ(out.back().at, p.text.size());
    EXPECT_EQ(out.back().kind.kind, Kind::Mandatory);
  }
  return out;
}

std::vector<BreakpointOpportunity> walk(std::string text, HyphenateMode mode = HyphenateMode::On) {
  Paragraph p{std::move(text), mode};
  return walk(p.view());
}

std::vector<std::size_t> offsets(const std::vector<BreakpointOpportunity>& ops, Kind kind) {
  std::vector<std::size_t> out;
  for (const auto& o : ops)
    if (o.kind.kind == kind) out.push_back(o.at);
  return out;
}

TEST(Breakpoints, ForcedAndOrdinaryBreaks) {
  EXPECT_EQ(walk(""), (std::vector<BreakpointOpportunity>{{0, Breakpoint::mandatory()}}));
  EXPECT_EQ(walk("a b\nc"), (std::vector<BreakpointOpportunity>{
                                {2, Breakpoint::normal()}, {4, Breakpoint::mandatory()}, {5, Breakpoint::mandatory()}}));
  // The end is mandatory also after a space, and a lone line separator forces a break.
  EXPECT_EQ(walk("word "), (std::vector<BreakpointOpportunity>{{5, Breakpoint::mandatory()}}));
  EXPECT_EQ(offsets(walk("a\u2028b"), Kind::Mandatory), (std::vector<std::size_t>{4, 5}));
  EXPECT_EQ(offsets(walk("a\r\nb"), Kind::Mandatory), (std::vector<std::size_t>{3, 4}));
}

TEST(Breakpoints, CombiningMarkStaysWithAnInlineObject) {
  // "a", space, U+0301, U+FFFC, space, "b": the mark alone after the space
  // keeps the object on its line.
  auto ops = walk("a \xcc\x81\xef\xbf\xbc b", HyphenateMode::Off);
  for (const auto& o : ops) EXPECT_NE(o.at, 4u) << o;
  EXPECT_EQ(offsets(ops, Kind::Normal), (std::vector<std::size_t>{2, 8}));
}

// The text between consecutive opportunities.
std::vector<std::string> pieces(const std::string& text) {
  std::vector<std::string> out;
  std::size_t last = 0;
  for (const auto& o : walk(text, HyphenateMode::Off)) {
    out.push_back(text.substr(last, o.at - last));
    last = o.at;
  }
  return out;
}

using Pieces = std::vector<std::string>;

TEST(Breakpoints, WebAddressPieces) {
  // The scheme by the ordinary rules, then a break where letters follow
  // punctuation, and none after the last piece.
  EXPECT_EQ(pieces("https://example.com/a-very-long-path-segment-x"),
            (Pieces{"https://", "example.", "com/", "a-", "very-", "long-", "path-", "segment-", "x"}));
  // Letter and digit runs part; runs of punctuation break inside; never
  // right after an opening bracket.
  EXPECT_EQ(pieces("www.ab12.org/(x)/[y]"), (Pieces{"www.", "ab", "12.", "org/", "(x)", "/", "[y]"}));
  EXPECT_EQ(pieces("www.a.com/?&=b c"), (Pieces{"www.", "a.", "com/", "?", "&", "=", "b ", "c"}));
  // A piece of 16 bytes or more opens up after every character.
  Pieces expected{"www.", "x.", "org/"};
  for (char c : std::string("abcdefghijklmnop")) expected.push_back(std::string(1, c));
  expected.push_back("7");
  EXPECT_EQ(pieces("www.x.org/abcdefghijklmnop7"), expected);
  Pieces short_piece{"www.", "x.", "org/", "abcdefghijklmno", "7"};
  EXPECT_EQ(pieces("www.x.org/abcdefghijklmno7"), short_piece);
}

TEST(Breakpoints, HyphenationPoints) {
  auto ops = walk("Hyphenation is typesetting.");
  EXPECT_EQ(offsets(ops, Kind::Hyphen), (std::vector<std::size_t>{2, 6, 7, 19, 22}));
  EXPECT_EQ(ops[0].kind, Breakpoint::hyphen(2, 9));
  // Off, and words that are not purely alphabetic, give none.
  EXPECT_TRUE(offsets(walk("Hyphenation is typesetting.", HyphenateMode::Off), Kind::Hyphen).empty());
  EXPECT_TRUE(offsets(walk("it's abc123 typesetting's"), Kind::Hyphen).empty());
}

TEST(Breakpoints, VaryingHyphenationFollowsTheText) {
  struct Case {
    bool justify;
    ItemHyphenate item;
    bool hyphens;
  } cases[] = {
      {false, ItemHyphenate::Auto, false}, {true, ItemHyphenate::Auto, true},
      {false, ItemHyphenate::On, true},    {true, ItemHyphenate::Off, false},
      {true, ItemHyphenate::NotText, false},
  };
  for (const Case& c : cases) {
    Paragraph p{"typesetting", HyphenateMode::Varies, c.justify, c.item};
    EXPECT_EQ(!offsets(walk(p.view()), Kind::Hyphen).empty(), c.hyphens)
        << c.justify << " " << static_cast<int>(c.item);
  }
}

TEST(Breakpoints, HyphenCountsSaturate) {
  std::string word;
  for (int i = 0; i < 100; ++i) word += "tan";
  auto ops = walk(word);
  ASSERT_GT(offsets(ops, Kind::Hyphen).size(), 10u);
  bool saturated = false;
  for (const auto& o : ops) {
    if (!o.kind.is_hyphen()) continue;
    std::size_t chars = o.at;
    EXPECT_EQ(o.kind.before, std::min<std::size_t>(chars, 255));
    EXPECT_EQ(o.kind.after, std::min<std::size_t>(300 - chars, 255));
    saturated |= o.kind.before == 255 || o.kind.after == 255;
  }
  EXPECT_TRUE(saturated);
}

// Where the plain-word walk answers, the word segmenter must find exactly
// its alphabetic words; it leaves to the segmenter exactly the texts with a
// digit, an underscore or a character beyond ASCII other than the dashes
// and curly quotes. Named texts, then every text of up to five pieces.
TEST(Breakpoints, PlainWordsAreTheWordSegmentersAlphabeticWords) {
  auto segmenters = [](std::string_view text) {
    std::vector<std::string_view> alphabetic;
    WordSegments words(text);
    std::size_t start = 0;
    for (std::size_t end = words.next(); end != kNoSegment; start = end, end = words.next()) {
      std::string_view w = text.substr(start, end - start);
      bool all = !w.empty();
      for (std::size_t i = 0; i < w.size() && all;) {
        CharAt ch = char_after(w, i);
        all = is_alphabetic(ch.c);
        i += ch.len;
      }
      if (all) alphabetic.push_back(w);
    }
    return alphabetic;
  };
  int differing = 0;
  auto check = [&](std::string_view text) {
    std::vector<std::string_view> plain;
    const bool answered = detail::for_each_plain_word(
        text, [&](std::size_t start, std::size_t end) { plain.push_back(text.substr(start, end - start)); });
    std::string rest(text);  // without the dashes and curly quotes the check reads
    for (std::string_view known : {"\u2013", "\u2014", "\u2018", "\u2019", "\u201C", "\u201D"})
      for (std::size_t at; (at = rest.find(known)) != std::string::npos;) rest.replace(at, known.size(), " ");
    const bool unsure = std::any_of(rest.begin(), rest.end(), [](char c) {
      return static_cast<unsigned char>(c) >= 0x80 || (c >= '0' && c <= '9') || c == '_';
    });
    EXPECT_EQ(answered, !unsure) << text;
    if (!answered) {
      EXPECT_TRUE(plain.empty()) << text;
    } else if (plain != segmenters(text) && ++differing <= 20) {
      ADD_FAILURE() << ::testing::PrintToString(std::string(text));
    }
  };
  for (std::string_view text : {"ferry ", "himself. ", "(quay) ", "\"Hi\" ", ", ", "x", "it's ", "e.g. ",
                                "abc123 ", "snake_case", "a-b ", "a:b", "naïve ", "two words", "", "--",
                                "end.\n", "2nd ", "42", "¿sí? ", "rock'n'roll", "a''b", "a.'b", "don't.",
                                "don\u2019t ", "\u201CHi,\u201D ", "\u2018tis", "a\u2014b", "\u2015", "\xE2\x80",
                                "a\u2019\u2019b", "\u2026"})
    check(text);
  const char* pieces[] = {"a", "b", " ", "'", ".", ":", "-", "1", "\n", "é", "\u2019", "\u201C", "\u2014"};
  std::vector<std::string> texts = {""};
  for (int length = 1; length <= 5; ++length) {
    std::vector<std::string> longer;
    for (const std::string& t : texts)
      for (const char* piece : pieces) longer.push_back(t + piece);
    for (const std::string& t : longer) check(t);
    texts = std::move(longer);
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace orvel::layout
