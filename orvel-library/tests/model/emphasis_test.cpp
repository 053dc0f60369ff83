// Emphasis and strong emphasis: construction, and the font variant their
// shown bodies end up with.
#include <gtest/gtest.h>

#include <deque>
#include <limits>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/model/emph.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/text/shaping.h"

using namespace orvel::library;

namespace {

Value emphasis_word() { return text_element_content(Str("word")); }

// Without a delta the field stays unset, so a set rule in the surrounding styles or the default
// decides.
Value emphasis_strong(std::optional<int64_t> delta = std::nullopt, Value body = emphasis_word()) {
  StrongElem s;
  s.delta = delta;
  s.body = {std::move(body)};
  return make_content(std::move(s));
}
Value emph(Value body = emphasis_word()) {
  EmphElem e;
  e.body = {std::move(body)};
  return make_content(std::move(e));
}

// One rule's result taken apart: the styled element's list.
Styles emphasis_styles_of(const Value& shown) {
  // A failed expectation does not stop the function, and the cast on the next line is valid only
  // for styled content, so callers must pass what a show rule returned.
  EXPECT_TRUE(is_styled(shown));
  return static_cast<const StyledElem&>(*shown.as_content().header).styles.v.as_styles();
}

// Shows each element inside the previous one's styles, starting from
// `base`, and resolves the font variant innermost.
class Nesting {
 public:
  explicit Nesting(Styles base) {
    // The list is stored before the chain is made, because the chain is built on the stored list
    // and not on the parameter, which is gone when the constructor returns.
    lists_.push_back(std::move(base));
    chains_.emplace_back(lists_.back());
  }
  Nesting& show(const Value& elem) {
    EngineContext engine;
    const StyleChain& here = chains_.back();
    // The element's record decides which rule runs. Anything that is not strong goes to the
    // emphasis rule, so only these two kinds may be passed.
    auto shown = elem.as_content().elem == &element_record<StrongElem>()
                     ? strong_paged_rule(elem, engine, here)
                     : emph_paged_rule(elem, engine, here);
    EXPECT_TRUE(shown.ok());
    // The same order as in the constructor: the new list must be in its final place before the
    // next chain is linked to it.
    lists_.push_back(emphasis_styles_of(*shown));
    chains_.push_back(here.chain(lists_.back()));
    return *this;
  }
  FontVariant variant() const { return resolve_font_variant(chains_.back()); }

 private:
  // Deques, not vectors: adding at the end leaves references to earlier entries valid. The chains
  // build on lists stored here, and show() keeps a reference to the last chain, so entries that
  // moved on growth would leave both dangling.
  std::deque<Styles> lists_;
  std::deque<StyleChain> chains_;
};

// The base style is pushed directly as a text property, while the delta goes through the strong
// record's own set, so it arrives in the chain just as a set rule's would.
Styles text_styles(std::optional<FontStyle> style, std::optional<int64_t> strong_delta = {}) {
  Styles out;
  if (style) out.push_back(Style(text_property(text_field::kStyle, *style)));
  if (strong_delta) {
    Args args;
    args.push_named(Str("delta"), Value::integer(*strong_delta));
    EngineContext engine;
    auto set = element_record<StrongElem>().set(engine, args);
    EXPECT_TRUE(set.ok());
    if (set)
      for (const Style& s : *set) out.push_back(s);
  }
  return out;
}

}  // namespace

// Each strong adds its delta, 300 by default, to the weight in force, which starts at 400, and the
// sum is held between 100 and 900. One level gives 700, two would give 1000 and are held at 900,
// and -300 gives 100. Adding the two huge deltas plainly would overflow a signed 64-bit integer,
// so the sum has to be limited on the way.
TEST(Strong, WeightsAddUpAndStayWithinTheFontRange) {
  constexpr int64_t kHuge = std::numeric_limits<int64_t>::max();
  struct Case {
    const char* what;
    std::vector<std::optional<int64_t>> deltas;  // outermost first
    std::optional<int64_t> set_delta;
    uint16_t weight;
  };
  const Case cases[] = {
      {"strong on regular text", {std::nullopt}, {}, 700},
      {"twice nested, clamped from 1000", {std::nullopt, std::nullopt}, {}, 900},
      {"a negative delta makes it lighter", {-300}, {}, 100},
      {"a set delta of zero shows nothing", {std::nullopt}, 0, 400},
      {"an own delta beats the set one", {200}, 0, 600},
      {"two huge deltas do not wrap into thin text", {kHuge, kHuge}, {}, 900},
      {"two hugely negative deltas stay thin", {-kHuge, -kHuge}, {}, 100},
  };
  for (const Case& c : cases) {
    // The set delta forms the outermost styles, so an element's own delta, as in the 200 row, lies
    // further in and gives 400 + 200 = 600.
    Nesting n(text_styles(std::nullopt, c.set_delta));
    for (const auto& d : c.deltas) n.show(emphasis_strong(d));
    EXPECT_EQ(n.variant().weight, c.weight) << c.what;
  }
}

TEST(Emph, TogglesItalicsAgainstTheStyleInForce) {
  struct Case {
    const char* what;
    std::optional<FontStyle> base;
    int depth;
    FontStyle style;
  };
  // Italic and oblique both count as slanted, so emphasis turns either one upright. From upright
  // text one level gives italic and the second returns to normal.
  const Case cases[] = {
      {"emphasis on upright text", std::nullopt, 1, FontStyle::Italic},
      {"emphasis inside emphasis", std::nullopt, 2, FontStyle::Normal},
      {"emphasis on italic text", FontStyle::Italic, 1, FontStyle::Normal},
      {"emphasis on oblique text", FontStyle::Oblique, 1, FontStyle::Normal},
  };
  for (const Case& c : cases) {
    Nesting n(text_styles(c.base));
    for (int i = 0; i < c.depth; ++i) n.show(emph());
    EXPECT_EQ(n.variant().style, c.style) << c.what;
  }
}

TEST(Emph, AStyledBodyTakesTheToggleInFrontOfItsList) {
  Value body = content_styled(emphasis_word(), text_property(text_field::kStyle, FontStyle::Oblique));
  EngineContext engine;
  Value e = emph(body);
  Value shown = *emph_paged_rule(e, engine, StyleChain());
  Styles list = emphasis_styles_of(shown);
  // The body already had a list with one style. The rule adds the toggle at its front and keeps a
  // single styled wrapper, so the child inside must be the bare word and not a second wrapper.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].property()->field, text_field::kItalicToggle);
  EXPECT_EQ(list[1].property()->field, text_field::kStyle);
  EXPECT_FALSE(is_styled(static_cast<const StyledElem&>(*shown.as_content().header).child.v));
}

TEST(Strong, ConstructionTakesTheLastDeltaAndNeedsABody) {
  const ElementRecord& rec = element_record<StrongElem>();
  EngineContext engine;
  // A named argument may be given twice; the later value, -50, is kept and the earlier one is
  // dropped without an error.
  Args args;
  args.push_named(Str("delta"), Value::integer(100));
  args.push_named(Str("delta"), Value::integer(-50));
  args.push_positional(emphasis_word());
  Value s = *rec.construct(engine, args);
  EXPECT_EQ(*static_cast<const StrongElem&>(*s.as_content().header).delta, -50);

  for (const ElementRecord* r : {&rec, &element_record<EmphElem>()}) {
    Args none;
    auto missing = r->construct(engine, none);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error()[0].message.str(), "missing argument: body");
  }
  // The body is present here, so the wrong type of the delta is the only fault and its message
  // must come first.
  Args bad;
  bad.push_named(Str("delta"), Value::str(Str("bold")));
  bad.push_positional(emphasis_word());
  auto wrong = rec.construct(engine, bad);
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error()[0].message.str(), "expected integer, found string");
}

TEST(Strong, AShowRuleSeesTheDefaultDelta) {
  const ElementRecord& rec = element_record<StrongElem>();
  Value s = emphasis_strong();
  // The element stores no delta, so reading the field directly would find nothing. Materializing
  // writes the value in force into the element, and with an empty chain that is the default, 300.
  rec.fields[0].materialize(s, StyleChain());
  EXPECT_EQ(repr_string(*rec.fields[0].get(*s.as_content().header)), "300");
}

TEST(Emph, RecordsCarryTheirKeywordsAndMarkers) {
  const ElementRecord& e = element_record<EmphElem>();
  const ElementRecord& s = element_record<StrongElem>();
  ASSERT_EQ(e.keywords.size(), 1u);
  EXPECT_EQ(e.keywords[0], "italic");
  ASSERT_EQ(s.keywords.size(), 2u);
  EXPECT_EQ(s.keywords[1], "weight");
  for (const ElementRecord* r : {&e, &s}) {
    EXPECT_TRUE(r->has(Capability::Locatable));
    EXPECT_TRUE(r->has(Capability::Tagged));
    EXPECT_FALSE(r->has(Capability::ShowStyles));
  }
  EngineContext engine;
  Args args;
  // Setting no arguments is not an error: it gives an empty list of styles, which changes nothing
  // when applied.
  auto set = e.set(engine, args);
  ASSERT_TRUE(set.ok());
  EXPECT_TRUE(set->empty());
}
