// Raw text: construction and set rules with their loading errors, line
// preparation, show styles, field reads, equality and hashing, and the
// lines the highlighter makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "../loading/loading_fixture.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/target.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/text/raw.h"
#include "orvel-library/text/raw_highlighting.h"
#include "orvel-library/text/raw_sources.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-library/text/underline.h"
#include "../foundations/value_makers.h"
#include "orvel-utils/memo.h"

namespace orvel::library {
namespace {

using testing::bytes_of;
using testing::Loader;

using orvel::library::testing::str;

const ElementRecord& raw_record() { return element_record<RawElem>(); }
const RawElem& raw_of(const Value& v) { return static_cast<const RawElem&>(*v.as_content().header); }

// Builds `raw(..)` from the arguments, through the loader's world and spans.
struct RawFixture : ::testing::Test {
  SourceResult<Value> construct(std::initializer_list<std::pair<const char*, Value>> items) {
    Args args = loader.args(items);
    auto v = raw_record().construct(loader.engine, args);
    if (v) v->set_span(loader.value_span(0));
    return v;
  }
  Value make(std::initializer_list<std::pair<const char*, Value>> items) {
    auto v = construct(items);
    EXPECT_TRUE(v.ok()) << (v ? "" : loader.where(v.error()[0]) + " " + v.error()[0].message.str());
    return v ? *v : Value();
  }
  Styles set(std::initializer_list<std::pair<const char*, Value>> items) {
    Args args = loader.args(items);
    auto s = raw_record().set(loader.engine, args);
    EXPECT_TRUE(s.ok());
    return s ? *s : Styles{};
  }
  // "error: message @where" of a failed construction.
  std::string failure(std::initializer_list<std::pair<const char*, Value>> items) {
    auto v = construct(items);
    if (v) return "ok";
    return loader.outcome(support::err(v.error()));
  }
  Loader loader;
};

// A markup raw element: its lines, each at its own span.
Value markup_raw(std::vector<std::pair<const char*, SpanBits>> lines) {
  std::vector<RawTextLine> l;
  for (auto& [t, s] : lines) l.push_back({Str(t), s});
  RawElem raw;
  raw.text = RawTextData::of_lines(std::move(l));
  return make_content(std::move(raw));
}

std::vector<std::string> line_texts(const std::vector<RawTextLine>& lines) {
  std::vector<std::string> out;
  for (const RawTextLine& l : lines) out.push_back(l.text.str());
  return out;
}

TEST_F(RawFixture, LinePreparationExpandsTabsByClustersAndSplitsLines) {
  struct Case {
    const char* text;
    std::optional<int64_t> own_tab, set_tab;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a\tb", {}, {}, {"a b"}},
      {"a\tb", {}, 4, {"a   b"}},
      {"a\tb", 4, {}, {"a   b"}},
      {"a\tb", 4, 8, {"a   b"}},  // the element's own size comes first
      {"\tx", {}, {}, {"  x"}},
      {"abc\r\n\tx", {}, {}, {"abc", "  x"}},   // the column restarts after CR LF
      {"e\xCC\x81\tb", {}, 4, {"e\xCC\x81   b"}},  // e and its combining mark: one column
      {"a\tb\tc", {}, 0, {"abc"}},
      {"", {}, {}, {""}},
      {"x\n", {}, {}, {"x", ""}},
      {"a\u2028b\x0B" "c", {}, {}, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    Value raw = c.own_tab ? make({{nullptr, str(c.text)}, {"tab-size", Value::integer(*c.own_tab)}})
                          : make({{nullptr, str(c.text)}});
    Styles outer = c.set_tab ? set({{"tab-size", Value::integer(*c.set_tab)}}) : Styles{};
    StyleChain chain(outer);
    std::vector<RawTextLine> lines = prepare_raw_lines(raw_of(raw), raw.span(), chain);
    EXPECT_EQ(line_texts(lines), c.lines) << c.text;
    for (const RawTextLine& l : lines) EXPECT_EQ(l.span, raw.span()) << c.text;
  }
}

TEST_F(RawFixture, MarkupLinesKeepTheirSpansUnlessATabForcesASplit) {
  Value plain = markup_raw({{"a", 11}, {"b", 12}});
  std::vector<RawTextLine> kept = prepare_raw_lines(raw_of(plain), 99, StyleChain());
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].span, 12u);
  Value tabbed = markup_raw({{"a", 11}, {"\tb", 12}});
  std::vector<RawTextLine> split = prepare_raw_lines(raw_of(tabbed), 99, StyleChain());
  EXPECT_EQ(line_texts(split), (std::vector<std::string>{"a", "  b"}));
  for (const RawTextLine& l : split) EXPECT_EQ(l.span, 99u);
}

TEST_F(RawFixture, ShowStylesSetJustifyOnlyForABlock) {
  const ElementRecord& par = element_record<ParElem>();
  uint8_t justify = field_index<ParElem>("justify");
  auto sets_justify = [&](const Value& raw, const Styles& outer) {
    Styles shown = RawElem::show_styles(raw.as_content(), StyleChain(outer));
    EXPECT_GE(shown.size(), 6u);
    bool found = false;
    for (const Style& s : shown)
      if (const Property* p = s.property()) found = found || (p->element == &par && p->field == justify);
    return found;
  };
  Styles block_rule = set({{"block", Value::boolean(true)}});
  EXPECT_TRUE(sets_justify(make({{nullptr, str("x")}, {"block", Value::boolean(true)}}), {}));
  EXPECT_FALSE(sets_justify(make({{nullptr, str("x")}, {"block", Value::boolean(false)}}), block_rule));
  EXPECT_TRUE(sets_justify(make({{nullptr, str("x")}}), block_rule));
  EXPECT_FALSE(sets_justify(make({{nullptr, str("x")}}), {}));
}

TEST_F(RawFixture, FieldsReadWithStylesAndTheirDefaults) {
  Value raw = markup_raw({{"a", 11}, {"b", 12}});
  const ContentHeader& h = *raw.as_content().header;
  auto read = [&](const char* name) {
    const FieldRecord& f = raw_record().fields[*raw_record().field_id(name)];
    auto v = f.get_or_style(h, StyleChain());
    return v ? repr_string(*v) : std::string("absent");
  };
  EXPECT_EQ(read("text"), "\"a\\nb\"");
  EXPECT_EQ(read("theme"), "auto");
  EXPECT_EQ(read("tab-size"), "2");
  EXPECT_EQ(read("align"), "start");
  EXPECT_EQ(read("lang"), "none");
  EXPECT_EQ(read("block"), "false");
  EXPECT_EQ(read("syntaxes"), "()");
  EXPECT_EQ(read("lines"), "absent");
}

TEST_F(RawFixture, SyntaxesFoldOuterFirstAndTheElementsOwnLast) {
  auto sources = [](std::initializer_list<const char*> paths) {
    RawSyntaxes s;
    for (const char* p : paths) s.source.push_back(*load_source_from_value(str(p)));
    return s;
  };
  const ElementRecord& r = raw_record();
  Styles outer, inner;
  outer.push_back(make_property(r, 4, sources({"a.sublime-syntax"}), kDetachedSpan));
  inner.push_back(make_property(r, 4, sources({"b.sublime-syntax"}), kDetachedSpan));
  StyleChain outer_chain(outer);
  StyleChain chain = outer_chain.chain(inner);
  EXPECT_EQ(repr_string(FieldType<RawSyntaxes>::to_value(raw_syntaxes_in(chain))),
            "(\"a.sublime-syntax\", \"b.sublime-syntax\")");
  RawElem own;
  own.text = RawTextData::of_text(Str("x"));
  own.syntaxes = sources({"c.sublime-syntax"});
  EXPECT_EQ(testing::one_line(repr_string(FieldType<RawSyntaxes>::to_value(
                *field_get_or_style<&RawElem::syntaxes>(own, chain)))),
            "(\"a.sublime-syntax\", \"b.sublime-syntax\", \"c.sublime-syntax\")");
}

TEST_F(RawFixture, MarkupTextsCompareByLinesWhileTheirHashesSeeSpans) {
  Value here = markup_raw({{"a", 11}, {"b", 12}});
  Value there = markup_raw({{"a", 21}, {"b", 22}});
  Value other = markup_raw({{"a", 11}, {"c", 12}});
  EXPECT_TRUE(content_equal(here.as_content(), there.as_content()));
  EXPECT_FALSE(content_equal(here.as_content(), other.as_content()));
  EXPECT_NE(content_data_hash(here.as_content()), content_data_hash(there.as_content()));
  // A string and the lines it joins to are the same text.
  RawElem joined;
  joined.text = RawTextData::of_text(Str("a\nb"));
  EXPECT_TRUE(content_equal(here.as_content(), make_content(std::move(joined)).as_content()));
}

TEST_F(RawFixture, DebugNamesTheFieldsAndTheNestedTypes) {
  Value raw = make({{nullptr, str("x")},
                    {"syntaxes", make_array({})},
                    {"theme", Value::none()},
                    {"tab-size", Value::integer(4)}});
  EXPECT_EQ(debug_string(raw),
            "RawElem { text: Text(\"x\"), block: None, lang: None, align: None, syntaxes: "
            "Some(Derived { source: OneOrMultiple([]), derived: [] }), theme: Some(None), "
            "tab_size: Some(4), lines: None }");
}

TEST_F(RawFixture, ConstructionErrors) {
  Loader& l = loader;
  EXPECT_EQ(failure({}), "error: missing argument: text @" + std::to_string(l.args({}).span));
  EXPECT_EQ(failure({{nullptr, Value::integer(1)}}), "error: expected string, found integer @arg0");
  EXPECT_EQ(failure({{nullptr, str("x")}, {"theme", Value::integer(1)}}),
            "error: expected path, string, bytes, none, or auto, found integer @arg1");
  EXPECT_EQ(failure({{nullptr, str("x")}, {"syntaxes", Value::integer(1)}}),
            "error: expected string, path, bytes, or array, found integer @arg1");
  EXPECT_EQ(failure({{nullptr, str("x")}, {"theme", str("missing.tmTheme")}}),
            "error: file not found (searched at /missing.tmTheme) @arg1");
  EXPECT_EQ(failure({{nullptr, str("x")}, {"theme", str("https://example.org/a.tmTheme")}}),
            "error: file not found (searched at /https:/example.org/a.tmTheme) @arg1 | network "
            "access is not supported");
  EXPECT_EQ(failure({{nullptr, str("x")}, {"syntaxes", str("https:/a")}}),
            "error: file not found (searched at /https:/a) @arg1");
  EXPECT_EQ(failure({{nullptr, str("x")}, {"syntaxes", Value::bytes(bytes_of("\xFF"))}}),
            "error: failed to convert to string (file is not valid UTF-8 at 1:1) @arg1");
  loader.world.add("/bad.sublime-syntax", "ok\n\xE2\x82");
  EXPECT_EQ(failure({{nullptr, str("x")}, {"syntaxes", make_array({str("bad.sublime-syntax")})}}),
            "error: failed to convert to string (file is not valid UTF-8 in bad.sublime-syntax:2:1) "
            "@arg1");
}

TEST_F(RawFixture, APathInCodeWithoutAFileCannotBeRead) {
  EngineContext detached;
  Args args(kDetachedSpan, {});
  args.push_positional(str("x"));
  args.push_named(Str("theme"), str("a.tmTheme"));
  auto v = raw_record().construct(detached, args);
  ASSERT_FALSE(v.ok());
  EXPECT_EQ(v.error()[0].message.str(), "cannot access file system from here");
  EXPECT_TRUE(v.error()[0].hints.empty());
  // Bytes need no file.
  Args bytes(kDetachedSpan, {});
  bytes.push_positional(str("x"));
  bytes.push_named(Str("syntaxes"), make_array({}));
  EXPECT_TRUE(raw_record().construct(detached, bytes).ok());
}

TEST_F(RawFixture, TheLastThemeArgumentWinsAndEarlierOnesAreNotLoaded) {
  Value raw = make({{nullptr, str("x")}, {"theme", str("missing.tmTheme")}, {"theme", Value::none()}});
  EXPECT_EQ(FieldType<RawThemeChoice>::debug(*raw_of(raw).theme), "None");
}

// ---- Highlighting ----

// Each line as "number/count text: body debug".
std::vector<std::string> describe_lines(const EcoVec<Value>& lines) {
  std::vector<std::string> out;
  for (const Value& v : lines) {
    const RawLine& l = static_cast<const RawLine&>(*v.as_content().header);
    out.push_back(std::to_string(l.number) + "/" + std::to_string(l.count) + " " + l.text.str() +
                  ": " + debug_string(l.body.v));
  }
  return out;
}

TEST_F(RawFixture, PlainLinesForNoThemeOrAnUnknownTag) {
  struct Case {
    std::vector<std::pair<const char*, Value>> args;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{{nullptr, str("a\nb\nc")}}, {"1/3 a: Text(a)", "2/3 b: Text(b)", "3/3 c: Text(c)"}},
      {{{nullptr, str("#x")}, {"lang", str("orv")}, {"theme", Value::none()}}, {"1/1 #x: Text(#x)"}},
      {{{nullptr, str("x y")}, {"lang", str("no-such-language")}}, {"1/1 x y: Text(x y)"}},
  };
  for (const Case& c : cases) {
    Args args = loader.args({});
    for (const auto& [n, v] : c.args)
      n ? args.push_named(Str(n), v, loader.value_span(1)) : args.push_positional(v, loader.value_span(0));
    Value raw = *raw_record().construct(loader.engine, args);
    raw.set_span(loader.value_span(0));
    EcoVec<Value> lines = highlight_raw_cached(raw, StyleChain(), nullptr);
    EXPECT_EQ(describe_lines(lines), c.lines);
    for (const Value& line : lines) {
      EXPECT_EQ(line.span(), raw.span());
      EXPECT_EQ(static_cast<const RawLine&>(*line.as_content().header).body.v.span(), raw.span());
    }
  }
}

TEST_F(RawFixture, EngineLanguageLinesCarryTheirPiecesAndSpanOffsets) {
  // One text per tag spelling; the line structure is the text's own.
  for (const char* lang : {"orv", "orvel", "ORVC", "orvm"}) {
    Value raw = make({{nullptr, str("a + b\n\nc")}, {"lang", str(lang)}});
    EcoVec<Value> lines = highlight_raw_cached(raw, StyleChain(), nullptr);
    ASSERT_EQ(lines.size(), 3u) << lang;
    std::vector<std::string> texts;
    for (const Value& l : lines) texts.push_back(static_cast<const RawLine&>(*l.as_content().header).text.str());
    EXPECT_EQ(texts, (std::vector<std::string>{"a + b", "", "c"})) << lang;
  }
  Value empty = make({{nullptr, str("")}, {"lang", str("orv")}});
  EXPECT_EQ(describe_lines(highlight_raw_cached(empty, StyleChain(), nullptr)),
            (std::vector<std::string>{"1/1 : Text()"}));
  // Every piece but a line's first is offset by its bytes from the line's
  // start (the empty piece before the line break included).
  Value markup = make({{nullptr, str("= Hi\n*b* c")}, {"lang", str("orv")}});
  EXPECT_EQ(describe_lines(highlight_raw_cached(markup, StyleChain(), nullptr)),
            (std::vector<std::string>{
                "1/2 = Hi: Sequence [UnderlineElem { stroke: None, offset: None, extent: None, evade: None, background: None, body: "
                "StrongElem { delta: None, body: Text(=) } }, UnderlineElem { stroke: None, offset: None, extent: None, evade: None, background: None, body: StrongElem { delta: None, "
                "body: #Set(text.internal: 1)\nText( ) } }, UnderlineElem { stroke: None, offset: None, extent: None, evade: None, background: None, body: "
                "StrongElem { delta: None, body: #Set(text.internal: 2)\nText(Hi) } }, "
                "#Set(text.internal: 4)\nText()]",
                "2/2 *b* c: Sequence [Text(), StrongElem { delta: None, body: Text(*) }, StrongElem { "
                "delta: None, body: #Set(text.internal: 1)\nText(b) }, StrongElem { delta: None, body: "
                "#Set(text.internal: 2)\nText(*) }, #Set(text.internal: 3)\nText( ), "
                "#Set(text.internal: 4)\nText(c)]"}));
}

TEST_F(RawFixture, TheSameElementUnderTheSameStylesGivesTheSameLines) {
  Value raw = make({{nullptr, str("#let x = 1")}, {"lang", str("orv")}});
  EcoVec<Value> first = highlight_raw_cached(raw, StyleChain(), nullptr);
  EcoVec<Value> again = highlight_raw_cached(raw, StyleChain(), nullptr);
  ASSERT_EQ(first.size(), again.size());
  EXPECT_EQ(first[0].as_content().header, again[0].as_content().header);
}

// The innermost text of a piece, through its styled element and wrappers;
// each wrapper's span is added to `wrapper_spans` when given.
const Value& piece_text(const Value& piece, std::vector<SpanBits>* wrapper_spans = nullptr) {
  const ContentRef c = piece.as_content();
  if (c.elem == &element_record<StyledElem>())
    return piece_text(static_cast<const StyledElem&>(*c.header).child.v, wrapper_spans);
  if (wrapper_spans && (c.elem == &element_record<StrongElem>() || c.elem == &element_record<UnderlineElem>()))
    wrapper_spans->push_back(piece.span());
  if (c.elem == &element_record<StrongElem>())
    return piece_text(static_cast<const StrongElem&>(*c.header).body.v, wrapper_spans);
  if (c.elem == &element_record<UnderlineElem>())
    return piece_text(static_cast<const UnderlineElem&>(*c.header).body.v, wrapper_spans);
  return piece;
}

TEST_F(RawFixture, RepeatedPiecesKeepTheSpanAndOffsetOfTheirOwnLine) {
  // The same tokens on every line and at shifting offsets: a piece made
  // once and reused must still stand at its own line's span. The numbered
  // lines after the first four make enough distinct pieces to outgrow any
  // small table.
  std::vector<std::string> texts = {"#f(x) = x", "#f(x) = x", "  #f(x) = x", "= #f(x)"};
  for (int i = 0; i < 80; ++i) texts.push_back(std::string(i % 9, ' ') + "#f(x" + std::to_string(i) + ") = x");
  texts.push_back("= #f(x)");  // the heading's wrapped pieces again, on a line of another span
  std::vector<std::pair<const char*, SpanBits>> markup;
  for (size_t i = 0; i < texts.size(); ++i) markup.push_back({texts[i].c_str(), SpanBits{1000 + 111 * i}});
  Value raw = markup_raw(markup);
  static_cast<RawElem&>(*make_content_unique(raw)).lang = OptionalStr{Str("orv")};
  EcoVec<Value> lines = highlight_raw_cached(raw, StyleChain(), nullptr);
  ASSERT_EQ(lines.size(), texts.size());
  std::vector<std::string> offsets;
  for (size_t i = 0; i < lines.size(); ++i) {
    SpanBits span = 1000 + 111 * i;
    const Value& body = static_cast<const RawLine&>(*lines[i].as_content().header).body.v;
    const auto& pieces = static_cast<const SequenceElem&>(*body.as_content().header).children.items;
    std::string text, line_offsets;
    for (const Value& piece : pieces) {
      std::vector<SpanBits> wrapper_spans;
      const Value& leaf = piece_text(piece, &wrapper_spans);
      EXPECT_EQ(leaf.span(), span) << texts[i] << " at " << text;
      for (SpanBits at : wrapper_spans) EXPECT_EQ(at, span) << texts[i] << " wrapping " << text;
      if (piece.as_content().elem == &element_record<StyledElem>())
        line_offsets += debug_string(static_cast<const StyledElem&>(*piece.as_content().header).styles.v) + " ";
      text += static_cast<const TextElem&>(*leaf.as_content().header).text.str();
    }
    EXPECT_EQ(text, texts[i]);
    offsets.push_back(line_offsets);
  }
  // Equal lines style alike; an indented line shifts every offset by two.
  EXPECT_EQ(offsets[0], offsets[1]);
  EXPECT_NE(offsets[0], offsets[2]);
}

// The engine parses the prepared lines joined by "\n": whatever breaks and
// tabs the element's text holds, each line is a prepared line at the
// element's span, and its pieces spell its text.
TEST_F(RawFixture, EngineLanguageLinesAreThePreparedLinesWhateverTheBreaks) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a\nb", {"a", "b"}},
      {"x\n", {"x", ""}},
      {"", {""}},
      {"\n\n", {"", "", ""}},
      {"a\r\n= b", {"a", "= b"}},
      {"a\rb\n", {"a", "b", ""}},
      {"a\u2028b\u0085c", {"a", "b", "c"}},
      {"a\x0b#b\x0c", {"a", "#b", ""}},
      {"\tx\n\"y\"", {"  x", "\"y\""}},
      // Bytes above ASCII that begin no break, in leaves before and after breaks.
      {"caf\u00e9 x\n\u2026 \U0001F600\n#\"\u00e9\"\n", {"caf\u00e9 x", "\u2026 \U0001F600", "#\"\u00e9\"", ""}},
  };
  for (const Case& c : cases) {
    Value raw = make({{nullptr, str(c.text)}, {"lang", str("orv")}});
    EcoVec<Value> lines = highlight_raw_cached(raw, StyleChain(), nullptr);
    std::vector<std::string> texts, spelt;
    for (const Value& line : lines) {
      const RawLine& l = static_cast<const RawLine&>(*line.as_content().header);
      EXPECT_EQ(l.count, static_cast<int64_t>(c.lines.size())) << c.text;
      EXPECT_EQ(line.span(), raw.span()) << c.text;
      texts.push_back(l.text.str());
      std::string text;
      auto add = [&](const Value& piece) {
        const Value& leaf = piece_text(piece);
        EXPECT_EQ(leaf.span(), raw.span()) << c.text;
        text += static_cast<const TextElem&>(*leaf.as_content().header).text.str();
      };
      if (l.body.v.as_content().elem == &element_record<SequenceElem>()) {
        for (const Value& piece :
             static_cast<const SequenceElem&>(*l.body.v.as_content().header).children.items)
          add(piece);
      } else {
        add(l.body.v);
      }
      spelt.push_back(text);
    }
    EXPECT_EQ(texts, c.lines) << c.text;
    EXPECT_EQ(spelt, c.lines) << c.text;
  }
}

// Each line is made afresh, not handed back by the memo, so that the
// blocks its records come from are the ones the test means to fill.
struct MemoOffForLines {
  MemoOffForLines() { utils::set_memoization_enabled(false); }
  ~MemoOffForLines() { utils::set_memoization_enabled(true); }
};

// Lines of every length around the rooms their copied texts are carved
// from, enough of each length to fill more than one block: every line
// keeps its own text, also once the element and the other lines are gone.
TEST_F(RawFixture, EachLineKeepsItsOwnTextWhateverItsLength) {
  MemoOffForLines memo_off;
  std::vector<std::string> expected;
  std::string text;
  for (size_t size : {0, 15, 16, 17, 32, 33, 128, 129, 300}) {
    for (int i = 0; i < 40; ++i) {
      expected.push_back(std::string(size, static_cast<char>('a' + i % 26)));
      if (!text.empty() || expected.size() > 1) text += '\n';
      text += expected.back();
    }
  }
  EcoVec<Value> kept;
  {
    Value raw = make({{nullptr, str(text.c_str())}, {"lang", str("orvc")}});
    EcoVec<Value> lines = highlight_raw_cached(raw, StyleChain(), nullptr);
    ASSERT_EQ(lines.size(), expected.size());
    // Every seventh line outlives the rest.
    for (size_t i = 0; i < lines.size(); i += 7) kept.push_back(lines[i]);
  }
  for (size_t i = 0; i < kept.size(); ++i)
    EXPECT_EQ(static_cast<const RawLine&>(*kept[i].as_content().header).text.str(), expected[i * 7])
        << i * 7;
}

// Lines of several pieces, enough to fill more than one block of lines and
// of their sequences: a line and its body kept after the element and the
// other lines are gone still hold their number and every piece.
TEST_F(RawFixture, ALineAndItsBodyOutliveTheOtherLinesOfTheirBlock) {
  MemoOffForLines memo_off;
  std::vector<std::string> expected;
  std::string text;
  for (int i = 0; i < 100; ++i) {
    expected.push_back("f(x" + std::to_string(i) + ", 1)");
    if (i) text += '\n';
    text += expected.back();
  }
  std::vector<std::pair<Value, Value>> kept;  // a line and its body
  {
    Value raw = make({{nullptr, str(text.c_str())}, {"lang", str("orvc")}});
    EcoVec<Value> lines = highlight_raw_cached(raw, StyleChain(), nullptr);
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); i += 7)
      kept.push_back({lines[i], static_cast<const RawLine&>(*lines[i].as_content().header).body.v});
  }
  for (size_t k = 0; k < kept.size(); ++k) {
    const size_t i = k * 7;
    EXPECT_EQ(static_cast<const RawLine&>(*kept[k].first.as_content().header).number,
              static_cast<int64_t>(i + 1));
    const ContentRef body = kept[k].second.as_content();
    ASSERT_EQ(body.elem, &element_record<SequenceElem>()) << i;
    std::string spelled;
    for (const Value& piece : static_cast<const SequenceElem&>(*body.header).children.items)
      spelled += static_cast<const TextElem&>(*piece_text(piece).as_content().header).text.str();
    EXPECT_EQ(spelled, expected[i]) << i;
  }
}

// Each piece a line body holds is counted once per holder, however often
// the highlighter hands the same piece out: nothing more (a leak) and
// nothing less (an early free), for runs of repeats around any batch size.
TEST_F(RawFixture, APieceSharedByManyLinesHoldsOneCountPerLine) {
  for (int repeats : {1, 2, 4, 5, 8, 9, 33, 300}) {
    std::string text;
    for (int i = 0; i < repeats; ++i) text += "#f(x) = x\n";
    Value raw = make({{nullptr, str(text.c_str())}, {"lang", str("orv")}});
    EcoVec<Value> lines = highlight_raw_cached(raw, StyleChain(), nullptr);
    ASSERT_EQ(lines.size(), static_cast<size_t>(repeats) + 1);
    // The pieces of each line: a body of one piece is that piece.
    auto each_piece = [&](auto f) {
      for (const Value& line : lines) {
        const Value& body = static_cast<const RawLine&>(*line.as_content().header).body.v;
        if (body.as_content().elem != &element_record<SequenceElem>()) {
          f(body);
          continue;
        }
        for (const Value& piece : static_cast<const SequenceElem&>(*body.as_content().header).children.items)
          f(piece);
      }
    };
    // The references from the pieces down to their texts, and each content's count.
    std::map<const ContentHeader*, int64_t> holders, counts;
    each_piece([&](const Value& piece) {
      for (const Value* at = &piece; at;) {
        // A content already seen holds its own parts once, however shared.
        if (++holders[at->as_content().header] > 1) break;
        counts[at->as_content().header] = at->content_header().use_count();
        const ContentRef c = at->as_content();
        if (c.elem == &element_record<StyledElem>())
          at = &static_cast<const StyledElem&>(*c.header).child.v;
        else if (c.elem == &element_record<StrongElem>())
          at = &static_cast<const StrongElem&>(*c.header).body.v;
        else if (c.elem == &element_record<UnderlineElem>())
          at = &static_cast<const UnderlineElem&>(*c.header).body.v;
        else
          at = nullptr;
      }
    });
    EXPECT_EQ(counts, holders) << repeats << " repeats";
  }
}

// A line repeated after any number of other lines is made of the very
// pieces of its first occurrence, however far the pieces made in between
// have grown the run's table.
TEST_F(RawFixture, ARepeatedLineSharesThePiecesOfItsFirstOccurrence) {
  auto pieces_of = [](const Value& line) {
    const Value& body = static_cast<const RawLine&>(*line.as_content().header).body.v;
    std::vector<const ContentHeader*> out;
    for (const Value& piece : static_cast<const SequenceElem&>(*body.as_content().header).children.items)
      out.push_back(piece.as_content().header);
    return out;
  };
  for (int between : {0, 1, 30, 400}) {
    // Both occurrences follow a line, as every filler line does.
    std::string text = "x\n#let total(xs) = xs.len() // sum\n";
    for (int i = 0; i < between; ++i) text += "#f(y" + std::to_string(i) + ", \"s" + std::to_string(i) + "\")\n";
    text += "#let total(xs) = xs.len() // sum\n";
    Value raw = make({{nullptr, str(text.c_str())}, {"lang", str("orv")}});
    EcoVec<Value> lines = highlight_raw_cached(raw, StyleChain(), nullptr);
    ASSERT_EQ(lines.size(), static_cast<size_t>(between) + 4);
    EXPECT_EQ(pieces_of(lines[1]), pieces_of(lines[static_cast<size_t>(between) + 2]))
        << between << " lines between";
  }
}

// Lines that repeat a run of tokens and break off from it at each place in
// turn, before and after enough other lines to grow the run's tables: each
// line spells its own text, and equal lines are made of the very same pieces.
TEST_F(RawFixture, LinesThatBreakOffFromARepeatedRunKeepTheirOwnPieces) {
  MemoOffForLines memo_off;
  const std::vector<std::string> variants = {"#f(a, b) + c", "#g(a, b) + c", "#f(x, b) + c",
                                             "#f(a, bb) + c", "#f(a, b) - c", "#f(a, b) + c2",
                                             "#f(a, b)", "#f(a, b) + c // d"};
  std::vector<std::string> expected;
  for (int filler : {0, 300}) {
    for (int round = 0; round < 3; ++round)
      for (const std::string& v : variants) {
        expected.push_back(variants[0]);
        expected.push_back(v);
      }
    for (int i = 0; i < filler; ++i) expected.push_back("#h(y" + std::to_string(i) + ", " + std::to_string(i % 7) + ")");
  }
  std::string text;
  for (size_t i = 0; i < expected.size(); ++i) text += (i ? "\n" : "") + expected[i];
  Value raw = make({{nullptr, str(text.c_str())}, {"lang", str("orv")}});
  EcoVec<Value> lines = highlight_raw_cached(raw, StyleChain(), nullptr);
  ASSERT_EQ(lines.size(), expected.size());
  std::map<std::string, std::vector<const ContentHeader*>> first;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Value& body = static_cast<const RawLine&>(*lines[i].as_content().header).body.v;
    std::string spelled;
    std::vector<const ContentHeader*> pieces;
    for (const Value& piece : static_cast<const SequenceElem&>(*body.as_content().header).children.items) {
      spelled += static_cast<const TextElem&>(*piece_text(piece).as_content().header).text.str();
      pieces.push_back(piece.as_content().header);
    }
    EXPECT_EQ(spelled, expected[i]) << i;
    // The first and last lines lack one of the empty pieces a break leaves.
    if (i == 0 || i + 1 == lines.size()) continue;
    auto [at, fresh] = first.try_emplace(expected[i], pieces);
    if (!fresh) {
      EXPECT_EQ(pieces, at->second) << i << " " << expected[i];
    }
  }
}

// A short piece at the very end of the text, where fewer than eight bytes
// remain, is the piece made for the same text further inside it. Lines
// after the first begin with what is left of the break before them, so the
// second line and the last compare alike, but for the second's end.
TEST_F(RawFixture, APieceAtTheEndOfTheTextIsTheOneMadeBeforeIt) {
  auto pieces_of = [](const Value& line) {
    const Value& body = static_cast<const RawLine&>(*line.as_content().header).body.v;
    std::vector<const ContentHeader*> out;
    const auto& seq = static_cast<const SequenceElem&>(*body.as_content().header);
    for (const Value& piece : seq.children.items) out.push_back(piece.as_content().header);
    return out;
  };
  struct Case {
    std::string line, gap;
  };
  for (const Case& c : {Case{"#f(x)", "\n"}, Case{"#f(xy)", "\n"}, Case{"#f(abc)", "\n"},
                        Case{"#f(abcde)", "\n"}, Case{"#a.bcdefgh", "\n"}, Case{"#a(b)", "\n\n"}}) {
    const std::string text = c.line + c.gap + c.line + c.gap + c.line + c.gap + c.line;
    Value raw = make({{nullptr, str(text.c_str())}, {"lang", str("orv")}});
    EcoVec<Value> lines = highlight_raw_cached(raw, StyleChain(), nullptr);
    const size_t second = c.gap.size();  // a blank line stands between under two breaks
    ASSERT_EQ(lines.size(), 3 * second + 1) << text;
    // The inner line also ends with what comes before its break.
    std::vector<const ContentHeader*> inner = pieces_of(lines[second]);
    ASSERT_FALSE(inner.empty()) << text;
    inner.pop_back();
    EXPECT_EQ(inner, pieces_of(lines[lines.size() - 1])) << text;
  }
}

// A line holds every piece of its text, however many: below, at and past
// each room its list may be given.
TEST_F(RawFixture, EveryLineHoldsAllItsPiecesWhateverTheirNumber) {
  std::string text;
  std::vector<std::pair<std::string, size_t>> expected;  // the line and its pieces
  for (size_t words : {1, 2, 4, 5, 8, 9, 32, 33, 64, 65, 200}) {
    std::string line;
    for (size_t i = 0; i < words; ++i) line += i ? ";w" : "w";
    for (int again = 0; again < 3; ++again) {
      if (!text.empty()) text += '\n';
      text += line;
      expected.push_back({line, 2 * words - 1});  // the words and the semicolons
    }
  }
  Value raw = make({{nullptr, str(text.c_str())}, {"lang", str("orvc")}});
  EcoVec<Value> lines = highlight_raw_cached(raw, StyleChain(), nullptr);
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const Value& body = static_cast<const RawLine&>(*lines[i].as_content().header).body.v;
    std::string spelled;
    size_t count = 1;
    if (body.as_content().elem == &element_record<SequenceElem>()) {
      const auto& seq = static_cast<const SequenceElem&>(*body.as_content().header);
      const EcoVec<Value>& pieces = seq.children.items;
      count = pieces.size();
      for (const Value& piece : pieces)
        spelled += static_cast<const TextElem&>(*piece_text(piece).as_content().header).text.str();
    } else {
      spelled = static_cast<const TextElem&>(*piece_text(body).as_content().header).text.str();
    }
    // A break leaves an empty piece at the end of its line and at the start of the next.
    const size_t breaks = (i > 0) + (i + 1 < lines.size());
    EXPECT_EQ(count, expected[i].second + breaks) << i;
    EXPECT_EQ(spelled, expected[i].first) << i;
  }
}

// Under the HTML target each coloured piece of every line, a repeated one
// included, is handed to the colour routine, exactly where the paged target
// fills it; the other pieces stay as they are.
TEST_F(RawFixture, UnderTheHtmlTargetEveryColouredPieceGoesThroughTheColourRoutine) {
  static int calls = 0;
  Routines routines;
  routines.html_span_color = [](Value, const Color&) {
    ++calls;
    return text_element_content(Str("<coloured>"));
  };
  Args args(kDetachedSpan, {});
  args.push_named(Str("target"), str("html"), kDetachedSpan);
  Styles html = *element_record<TargetElem>().set(loader.engine, args);
  // The code line twice, each between two others.
  Value raw = make({{nullptr, str("x\n#let x = \"a\" // c\n#let x = \"a\" // c\n")}, {"lang", str("orv")}});
  // Per line, per piece: whether the paged piece is filled, whether the
  // HTML piece is the routine's.
  auto marks = [](const EcoVec<Value>& lines, const char* mark) {
    std::vector<std::string> out;
    for (const Value& line : lines) {
      const Value& body = static_cast<const RawLine&>(*line.as_content().header).body.v;
      std::string row;
      auto add = [&](const Value& piece) { row += debug_string(piece).find(mark) != std::string::npos ? 'c' : '-'; };
      if (body.as_content().elem != &element_record<SequenceElem>()) {
        add(body);
      } else {
        for (const Value& piece : static_cast<const SequenceElem&>(*body.as_content().header).children.items)
          add(piece);
      }
      out.push_back(row);
    }
    return out;
  };
  std::vector<std::string> paged = marks(highlight_raw_cached(raw, StyleChain(), &routines), "fill");
  ASSERT_EQ(calls, 0);
  std::vector<std::string> in_html = marks(highlight_raw_cached(raw, StyleChain(html), &routines), "<coloured>");
  ASSERT_EQ(paged.size(), 4u);
  EXPECT_EQ(in_html, paged);
  EXPECT_EQ(paged[1], paged[2]);
  EXPECT_NE(paged[1].find('c'), std::string::npos);
  EXPECT_EQ(calls, static_cast<int>(2 * std::count(paged[1].begin(), paged[1].end(), 'c')));
}

TEST(RawPiece, ColourOnlyWhereItDiffersAndWrappersInTheirOrder) {
  RawRgba black{0, 0, 0, 255};
  RawPieceStyle plain;
  RawPieceStyle red;
  red.foreground = {255, 0, 0, 255};
  RawPieceStyle all = red;
  all.bold = all.italic = all.underline = true;
  EXPECT_EQ(debug_string(style_raw_piece("x", black, plain, 5, 0, Target::Paged, nullptr)), "Text(x)");
  EXPECT_EQ(debug_string(style_raw_piece("x", black, plain, 5, 3, Target::Paged, nullptr)),
            "#Set(text.internal: 3)\nText(x)");
  std::string wrapped = debug_string(style_raw_piece("x", black, all, 5, 0, Target::Paged, nullptr));
  size_t u = wrapped.find("UnderlineElem"), e = wrapped.find("EmphElem"), s = wrapped.find("StrongElem");
  EXPECT_TRUE(u < e && e < s) << wrapped;
  EXPECT_NE(wrapped.find("fill"), std::string::npos) << wrapped;
  // The HTML target hands coloured pieces to the colour routine.
  static int calls = 0;
  RawHtmlSpanColor routine = [](Value content, const Color&) {
    ++calls;
    return content;
  };
  EXPECT_EQ(debug_string(style_raw_piece("x", black, red, 5, 0, Target::Html, routine)), "Text(x)");
  EXPECT_EQ(calls, 1);
  style_raw_piece("x", black, plain, 5, 0, Target::Html, routine);
  EXPECT_EQ(calls, 1);
}

TEST(RawLineElem, HashEndsTheTextBeforeTheBody) {
  auto line = [](const char* text, const char* body) {
    RawLine l;
    l.number = 1;
    l.count = 1;
    l.text = Str(text);
    l.body = ContentValue{text_element_content(Str(body))};
    return make_content(std::move(l));
  };
  EXPECT_EQ(content_data_hash(line("a", "b").as_content()), content_data_hash(line("a", "b").as_content()));
  EXPECT_NE(content_data_hash(line("a", "b").as_content()), content_data_hash(line("ab", "").as_content()));
  std::string plain;
  RawLine::plain_text(line("a b", "x").as_content(), plain);
  EXPECT_EQ(plain, "a b");
}

}  // namespace
}  // namespace orvel::library

// ---- With the highlighting facility ----

namespace orvel::library {
namespace {

constexpr std::string_view kNumbersSyntax = R"(%YAML 1.2
---
name: Numbers
file_extensions: [nums]
scope: source.nums
contexts:
  main:
    - match: '[0-9]+'
      scope: constant.numeric.nums
)";

constexpr std::string_view kWordsSyntax = R"(%YAML 1.2
---
name: Words
file_extensions: [nums, json]
scope: source.words
contexts:
  main:
    - match: '[a-z0-9]+'
      scope: keyword.words
)";

constexpr std::string_view kWhiteTheme = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>name</key><string>White</string>
<key>settings</key><array>
<dict><key>settings</key><dict><key>foreground</key><string>#FFFFFF</string><key>background</key><string>#000000</string></dict></dict>
<dict><key>scope</key><string>constant</string><key>settings</key><dict><key>foreground</key><string>#FFFFFF</string></dict></dict>
<dict><key>scope</key><string>keyword</string><key>settings</key><dict><key>foreground</key><string>#0000FF</string></dict></dict>
</array></dict></plist>
)";

std::string raw_body_of(const Value& line) {
  return debug_string(static_cast<const RawLine&>(*line.as_content().header).body.v);
}

std::string lines_of(RawFixture& f, std::initializer_list<std::pair<const char*, Value>> args) {
  Value raw = f.make(args);
  std::string out;
  for (const Value& line : highlight_raw_cached(raw, StyleChain(), nullptr)) out += raw_body_of(line) + "\n";
  return out;
}

// The fill of the built-in theme's colours, as the debug output shows it.
constexpr const char* kComment = "Rgb(0.45490196, 0.45490196, 0.4862745, 1)";   // #74747c
constexpr const char* kKeyword = "Rgb(0.84313726, 0.22352941, 0.28235295, 1)";  // #d73948
constexpr const char* kString = "Rgb(0.09803922, 0.53333336, 0.0627451, 1)";    // #198810
constexpr const char* kNumber = "Rgb(0.7137255, 0.003921569, 0.34117648, 1)";   // #b60157

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(RawFixture, TheBuiltInThemeColoursTheEnginesLanguage) {
  std::string lines = lines_of(*this, {{nullptr, str("// c\n#let x = \"s\" + 12\n= Head")},
                                       {"lang", str("orv")}});
  EXPECT_TRUE(has(lines, std::string("#Set(text.fill: ") + kComment + ")\nText(// c)")) << lines;
  EXPECT_TRUE(has(lines, std::string("#Set(text.fill: ") + kKeyword + ")\n#Set(text.internal: 1)\nText(let)")) << lines;
  EXPECT_TRUE(has(lines, std::string("#Set(text.fill: ") + kString + ")\n#Set(text.internal: 9)\nText(\"s\")")) << lines;
  EXPECT_TRUE(has(lines, std::string("#Set(text.fill: ") + kNumber + ")\n#Set(text.internal: 15)\nText(12)")) << lines;
  // Black pieces keep the surrounding fill; the heading is bold and underlined.
  EXPECT_TRUE(has(lines, "#Set(text.internal: 5)\nText(x), ")) << lines;
  EXPECT_TRUE(has(lines, "UnderlineElem { stroke: None, offset: None, extent: None, evade: None, "
                         "background: None, body: StrongElem { delta: None, body: #Set(text.internal: 2)\n"
                         "Text(Head) } }")) << lines;
  // Code mode colours `let` as a keyword; math mode reads the same words as math.
  EXPECT_TRUE(has(lines_of(*this, {{nullptr, str("let x = 1")}, {"lang", str("ORVC")}}),
                  std::string("#Set(text.fill: ") + kKeyword + ")\nText(let)"));
  EXPECT_FALSE(has(lines_of(*this, {{nullptr, str("let x = 1")}, {"lang", str("orvm")}}), kKeyword));
  // No language: the plain-text syntax, one piece without fill or font style.
  EXPECT_EQ(lines_of(*this, {{nullptr, str("let 1")}}), "Text(let 1)\n");
}

TEST_F(RawFixture, CustomSyntaxesComeBeforeTheBuiltInOnesAndTheFirstListedWins) {
  Value numbers = Value::bytes(bytes_of(kNumbersSyntax));
  Value words = Value::bytes(bytes_of(kWordsSyntax));
  // "nums" is in both custom sets: the first listed colours only the number.
  EXPECT_EQ(lines_of(*this, {{nullptr, str("ab 12")}, {"lang", str("nums")},
                             {"syntaxes", make_array({numbers, words})}}),
            std::string("Sequence [Text(ab ), #Set(text.fill: ") + kNumber +
                ")\n#Set(text.internal: 3)\nText(12)]\n");
  // "json" is built in, but the custom set that claims it is asked first.
  EXPECT_TRUE(has(lines_of(*this, {{nullptr, str("ab")}, {"lang", str("json")},
                                   {"syntaxes", make_array({numbers, words})}}),
                  kKeyword));
  // A theme whose foreground is white leaves white pieces without a fill.
  EXPECT_EQ(lines_of(*this, {{nullptr, str("ab 12")}, {"lang", str("nums")}, {"syntaxes", numbers},
                             {"theme", Value::bytes(bytes_of(kWhiteTheme))}}),
            "Text(ab 12)\n");
}

TEST_F(RawFixture, DefinitionAndThemeErrorsAreExact) {
  EXPECT_EQ(failure({{nullptr, str("x")},
                     {"syntaxes", Value::bytes(bytes_of("name: x\nscope: source.x\ncontexts: {}\n"))}}),
            "error: failed to parse syntax (Context 'main' is missing) @arg1");
  loader.world.add("/broken.sublime-syntax", "name: [x\nscope: : :\n");
  EXPECT_EQ(failure({{nullptr, str("x")}, {"syntaxes", str("broken.sublime-syntax")}}),
            "error: failed to parse syntax (Invalid YAML file syntax: while parsing a flow sequence: "
            "did not find expected ',' or ']' in broken.sublime-syntax:2:6) @arg1");
  EXPECT_EQ(failure({{nullptr, str("x")}, {"theme", Value::bytes(bytes_of("<plist"))}}),
            "error: failed to parse theme (Invalid XML: Error parsing start element tag at 1:6) @arg1");
  // The same bytes are parsed once and report again, placed anew.
  loader.world.add("/again.sublime-syntax", "name: [x\nscope: : :\n");
  EXPECT_EQ(failure({{nullptr, str("x")}, {"syntaxes", str("again.sublime-syntax")}}),
            "error: failed to parse syntax (Invalid YAML file syntax: while parsing a flow sequence: "
            "did not find expected ',' or ']' in again.sublime-syntax:2:6) @arg1");
}

// Pushes a context for every "a" and never pops, so a long run of them
// outgrows the facility's context stack and the line fails.
constexpr std::string_view kDeepSyntax = R"(%YAML 1.2
---
name: Deep
file_extensions: [deep]
scope: source.deep
contexts:
  main:
    - match: 'a'
      scope: keyword.deep
      push: main
)";

TEST_F(RawFixture, ALineTheFacilityFailsOnKeepsItsTextAsOnePlainPiece) {
  std::string long_line(5000, 'a');
  std::string text = "b\n" + long_line;
  Value raw = make({{nullptr, Value::str(Str(text))}, {"lang", str("deep")},
                    {"syntaxes", Value::bytes(bytes_of(kDeepSyntax))}});
  EcoVec<Value> lines = highlight_raw_cached(raw, StyleChain(), nullptr);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(raw_body_of(lines[0]), "Text(b)");
  EXPECT_EQ(raw_body_of(lines[1]), "Text(" + long_line + ")");
  EXPECT_EQ(static_cast<const RawLine&>(*lines[1].as_content().header).body.v.span(), raw.span());
}

TEST_F(RawFixture, TheSameDefinitionLoadedTwiceGivesEqualSets) {
  loader.world.add("/n.sublime-syntax", kNumbersSyntax);
  Value twice = make({{nullptr, str("x")},
                      {"syntaxes", make_array({str("n.sublime-syntax"), Value::bytes(bytes_of(kNumbersSyntax))})}});
  const RawSyntaxes& s = *raw_of(twice).syntaxes;
  ASSERT_EQ(s.derived.size(), 2u);
  EXPECT_EQ(s.derived[0].get(), s.derived[1].get());
  EXPECT_EQ(repr_string(FieldType<RawSyntaxes>::to_value(s)), "(\"n.sublime-syntax\", bytes(146))");
  Value one = make({{nullptr, str("x")}, {"syntaxes", str("n.sublime-syntax")}});
  EXPECT_EQ(repr_string(FieldType<RawSyntaxes>::to_value(*raw_of(one).syntaxes)), "(\"n.sublime-syntax\",)");
}

}  // namespace
}  // namespace orvel::library
