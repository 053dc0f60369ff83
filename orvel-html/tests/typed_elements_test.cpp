/*
 * Checks the functions built from the tag and attribute tables, from their metadata and parameter
 * lists to the elements they return. A call is put together with TypedCall, which finds the
 * function by tag and runs it; attrs_text then reads the attributes of the resulting element, or
 * error_of reads the first message of a failure. Other tests look at the tables directly, because
 * lookups and parameter order rest on how they are sorted. Several use fixed positions such as
 * kTypedTags[52], so adding a tag before one of them means updating these numbers.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/typed_tables.h"
#include "orvel-html/html_model.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/model/par.h"
#include "typed/typed_elements.h"
#include "attrs_text.h"

using namespace orvel::library;
using namespace orvel::html;

namespace {

// A missing tag is recorded as a failure and answered with the first record, which keeps the
// reference valid while the test goes on. The result refers to the shared record and is not a
// copy.
const FunctionRecord& record(std::string_view tag) {
  for (const FunctionRecord* r : typed_element_records())
    if (r->name == tag) return *r;
  ADD_FAILURE() << "no function " << tag;
  return *typed_element_records()[0];
}

// Keeps the declared order, which the tests compare along with the names.
std::vector<std::string> param_names(std::string_view tag) {
  std::vector<std::string> out;
  for (const ParamInfo& p : record(tag).params()) out.emplace_back(p.name);
  return out;
}

// The two spans differ so that a test can tell whether an error points at the value or at the
// whole argument. CallErrors expects the value's span.
constexpr SpanBits kValueSpan = 0x10000 | 7;
constexpr SpanBits kArgSpan = 0x10000 | 3;

// Builds an argument list by chaining. Arguments are appended in the order of the calls, which
// matters because attributes are written in that order.
struct TypedCall {
  Args args;
  TypedCall& named(const char* name, Value v) {
    args.items.push_back(Arg{Str(name), std::move(v), kValueSpan, kArgSpan});
    return *this;
  }
  TypedCall& positional(Value v) {
    // A missing name is what marks an argument as positional.
    args.items.push_back(Arg{std::nullopt, std::move(v), kValueSpan, kArgSpan});
    return *this;
  }
  // The element, or the first error.
  SourceResult<Value> run(std::string_view tag) {
    EngineContext engine;
    CallContext context;
    // The arguments are moved out, so a TypedCall is good for one run. The function value is given
    // the address of the shared record, which is why record must return a reference.
    return call_func(Value::func_native(&record(tag)), engine, context, std::move(args));
  }
};

using orvel::html::testing::attrs_text;

// Success reads as "ok", so a call that should fail but does not shows up as a plain mismatch.
// Hints and further errors are not part of the text.
std::string error_of(SourceResult<Value> r) {
  if (r) return "ok";
  return r.error()[0].message.str();
}

}  // namespace

TEST(TypedElements, RecordsFollowTheTableInByteOrder) {
  auto records = typed_element_records();
  ASSERT_EQ(records.size(), 112u);
  // The strict comparison rules out duplicate names as well as wrong order.
  for (size_t i = 1; i < records.size(); ++i) EXPECT_LT(records[i - 1]->name, records[i]->name);
  EXPECT_EQ(records.data(), typed_element_records().data()) << "built once";
  struct Case {
    const char* tag;
    const char* title;
    const char* docs;
  };
  // A null `docs` means that the row does not check the text, as for "blockquote".
  for (Case c : {Case{"a", "A", "Hyperlink."}, Case{"blockquote", "Blockquote", nullptr},
                 Case{"h1", "H1", "Heading."}, Case{"wbr", "Wbr", "Line breaking opportunity."}}) {
    const FunctionRecord& r = record(c.tag);
    EXPECT_EQ(r.title, c.title);
    if (c.docs) {
      EXPECT_EQ(r.docs, c.docs);
    }
    ASSERT_EQ(r.keywords.size(), 1u);
    EXPECT_EQ(r.keywords[0], "typed-html");
    EXPECT_FALSE(r.contextual);
    EXPECT_TRUE(r.scope().bindings.empty());
    EXPECT_EQ(r.returns(), CastInfo::of(ValueKind::Content));
  }
}

// `div`, `span` and `p` have no attributes of their own, so their list is exactly the globals
// followed by "body". The globals are the first kGlobalAttrCount entries of the attribute table.
TEST(TypedElements, ParameterListsReadAttributesThenGlobalsThenBody) {
  std::vector<std::string> globals;
  for (size_t i = 0; i < kGlobalAttrCount; ++i) globals.emplace_back(kTypedAttrs[i].name);
  for (const char* tag : {"div", "span", "p"}) {
    auto want = globals;
    want.push_back("body");
    EXPECT_EQ(param_names(tag), want) << tag;
  }
  auto a = param_names("a");
  // `a` has eight attributes of its own at 0 to 7, so the ninth name, "accesskey", is the first
  // global.
  EXPECT_EQ(std::vector<std::string>(a.begin(), a.begin() + 9),
            (std::vector<std::string>{"download", "href", "hreflang", "ping", "referrerpolicy",
                                      "rel", "target", "type", "accesskey"}));
  EXPECT_EQ(a[9], "aria-activedescendant");
  // With "accesskey" at 8, the 46 aria names fill 9 to 54, which puts "autocapitalize" at 55.
  EXPECT_EQ(a[8 + 47], "autocapitalize") << "the 46 aria attributes follow accesskey";
  EXPECT_EQ(a.back(), "body");

  auto input = param_names("input");
  // 34 own attributes and 76 globals make 110; a body parameter would make it 111.
  EXPECT_EQ(input.size(), 34u + 76u) << "void: no body";
  EXPECT_EQ(tag_attr_indices(kTypedTags[52]).size(), 34u);
  EXPECT_EQ(kTypedTags[52].tag, "input");

  const ParamInfo& href = record("a").params()[1];
  EXPECT_TRUE(href.named);
  // The flags are joined with "or", so a single one being set fails the check.
  EXPECT_FALSE(href.positional || href.required || href.variadic || href.settable);
  EXPECT_EQ(href.docs, "Address of the hyperlink.");
  EXPECT_EQ(href.input, CastInfo::of(ValueKind::Str));
  const ParamInfo& script_body = record("script").params().back();
  EXPECT_TRUE(script_body.positional);
  EXPECT_FALSE(script_body.named || script_body.required);
  // The body of `script` takes a string rather than content, which is why CallErrors expects a
  // content body to be refused there.
  EXPECT_EQ(script_body.input, CastInfo::of(ValueKind::Str));
  EXPECT_EQ(script_body.docs, "The text content of the HTML element.");
  EXPECT_EQ(record("textarea").params().back().docs, "The contents of the HTML element.");
}

TEST(TypedElements, TablesHoldTheirShape) {
  // The globals are in byte order, accesskey first, then the element
  // entries in byte order again; names with several entries have one per
  // description or type.
  for (size_t i = 1; i < kTypedAttrCount; ++i) {
    // Sorting starts afresh at the first element entry, so the pair across that border is not
    // compared.
    if (i == kGlobalAttrCount) continue;
    // Equal neighbours are allowed, since a name may have several entries.
    EXPECT_LE(kTypedAttrs[i - 1].name, kTypedAttrs[i].name) << kTypedAttrs[i].name;
  }
  EXPECT_EQ(kTypedAttrs[0].name, "accesskey");
  std::map<std::string_view, int> entries;
  // Counts entries per name among the element attributes, leaving the globals out so that the
  // check below can show that no global name is used again.
  for (size_t i = kGlobalAttrCount; i < kTypedAttrCount; ++i) ++entries[kTypedAttrs[i].name];
  EXPECT_EQ(entries["name"], 7);
  EXPECT_EQ(entries["value"], 5);
  EXPECT_EQ(entries["type"], 6);
  for (size_t i = 0; i < kGlobalAttrCount; ++i)
    EXPECT_EQ(entries.count(kTypedAttrs[i].name), 0u) << kTypedAttrs[i].name;

  auto ends_with_period = [](std::string_view s) { return !s.empty() && s.back() == '.'; };
  for (const TypedAttr& a : kTypedAttrs) EXPECT_TRUE(ends_with_period(a.docs)) << a.name;
  for (const TypedTag& t : kTypedTags) EXPECT_TRUE(ends_with_period(t.docs)) << t.tag;
  size_t documented = 0;
  for (const Keyword& k : kKeywords) {
    // Keywords without a description are legal; the count below makes sure that describing further
    // ones is noticed.
    if (k.docs.empty()) continue;
    ++documented;
    EXPECT_TRUE(ends_with_period(k.docs)) << k.text;
  }
  EXPECT_EQ(documented, 80u) << "the ARIA roles alone";

  std::set<std::string_view> voids;
  for (const TypedTag& t : kTypedTags) {
    if (t.body == TagBody::Void) voids.insert(t.tag);
    auto own = tag_attr_indices(t);
    // Strict here, unlike in the whole table: "name" has seven entries there, but one tag may
    // refer to just one of them, or its parameter list would hold the name twice.
    for (size_t i = 1; i < own.size(); ++i)
      EXPECT_LT(kTypedAttrs[own[i - 1]].name, kTypedAttrs[own[i]].name) << t.tag;
  }
  EXPECT_EQ(voids, (std::set<std::string_view>{"area", "base", "br", "col", "embed", "hr", "img",
                                               "input", "link", "meta", "source", "track", "wbr"}));

  // Input types, in order; preload's {metadata} is the end of the track kinds.
  const AttrType& type = kTypedAttrs[find_typed_attr(kTypedTags[52], "type")].type;
  auto types = keyword_range(type);
  ASSERT_EQ(types.size(), 22u);
  EXPECT_EQ(types.front().text, "hidden");
  EXPECT_EQ(types.back().text, "button");
  const TypedTag& track = kTypedTags[106];
  // Confirms the fixed position before it is used, so a shifted table stops the test here instead
  // of comparing another tag's keywords.
  ASSERT_EQ(track.tag, "track");
  auto kinds = keyword_range(kTypedAttrs[find_typed_attr(track, "kind")].type);
  const TypedTag& audio = kTypedTags[6];
  ASSERT_EQ(audio.tag, "audio");
  auto preload = union_members(kTypedAttrs[find_typed_attr(audio, "preload")].type);
  auto metadata = keyword_range(preload[2]);
  ASSERT_EQ(metadata.size(), 1u);
  // Compares addresses, not text, because the two keyword ranges overlap in storage: the one
  // keyword of `preload` is the fifth track kind. Moving or changing that kind therefore changes
  // `preload` too.
  EXPECT_EQ(metadata.data(), kinds.data() + 4);
}

TEST(TypedElements, CallsWriteAttributesInCallOrder) {
  Value body = text_element_content(Str("x"));
  auto a1 = TypedCall()
                .named("href", Value::str("u"))
                .named("target", Value::str("_blank"))
                .positional(body)
                .run("a");
  ASSERT_TRUE(a1.ok());
  EXPECT_EQ(attrs_text(*a1), "href=u target=_blank");
  EXPECT_TRUE(value_equal(html_elem_of(*a1).body.value()->v, body));
  auto a2 =
      TypedCall().named("target", Value::str("_blank")).named("href", Value::str("u")).run("a");
  // The parameter list has `href` before `target`, so this result shows that the order of the call
  // wins over the declared order.
  EXPECT_EQ(attrs_text(*a2), "target=_blank href=u");

  auto abbr = TypedCall()
                  .named("title", Value::str("t"))
                  .named("hidden", Value::boolean(false))
                  .named("inert", Value::boolean(true))
                  .run("abbr");
  // False leaves `hidden` out altogether, while true writes `inert` with an empty value.
  EXPECT_EQ(attrs_text(*abbr), "title=t inert=");

  auto plain = TypedCall().run("div");
  ASSERT_TRUE(plain.ok());
  const HtmlElem& div = html_elem_of(*plain);
  // With no arguments these fields stay unset, which is not the same as holding an empty list or
  // body.
  EXPECT_FALSE(div.attrs.has_value());
  EXPECT_FALSE(div.body.has_value());
  EXPECT_FALSE(div.css.has_value());

  auto p = TypedCall().positional(Value::str("hi")).run("p");
  ASSERT_TRUE(p.ok());
  // A string given as body is wrapped into a text element, and the symbol passed to `style` below
  // ends up as the same kind of content.
  EXPECT_TRUE(value_equal(html_elem_of(*p).body.value()->v, text_element_content(Str("hi"))));
  auto style = TypedCall().positional(Value::symbol_single("a")).run("style");
  ASSERT_TRUE(style.ok());
  EXPECT_TRUE(value_equal(html_elem_of(*style).body.value()->v, text_element_content(Str("a"))));
}

TEST(TypedElements, CallErrors) {
  struct Case {
    const char* tag;
    TypedCall call;
    const char* want;
  };
  // The chain returns a reference to a temporary, and std::move lets the row take over its
  // arguments before that temporary ends. The rows also show that the body is positional only:
  // naming it "body" is refused like an unknown attribute, and a second positional value is one
  // too many.
  Case cases[] = {
      {"img", std::move(TypedCall().positional(Value::str("x"))), "unexpected argument"},
      {"div", std::move(TypedCall().named("download", Value::str("x"))),
       "unexpected argument: download"},
      {"div", std::move(TypedCall().named("body", Value::str("x"))), "unexpected argument: body"},
      {"div", std::move(TypedCall().positional(Value::str("a")).positional(Value::str("b"))),
       "unexpected argument"},
      {"script", std::move(TypedCall().positional(text_element_content(Str("x")))),
       "expected string, found content"},
      {"div", std::move(TypedCall().positional(Value::integer(1))),
       "expected content, found integer"},
  };
  // The loop variable cannot be const, because run moves the arguments out of the row.
  for (Case& c : cases) EXPECT_EQ(error_of(c.call.run(c.tag)), c.want) << c.tag;

  // The first failing attribute ends the call at its value, with its hints.
  auto bad = TypedCall().named("id", Value::str("a")).named("tabindex", Value::str("x")).run("div");
  ASSERT_FALSE(bad.ok());
  // `id` is valid, so the single error comes from `tabindex`.
  ASSERT_EQ(bad.error().size(), 1u);
  EXPECT_EQ(bad.error()[0].message.view(), "expected integer, found string");
  EXPECT_EQ(bad.error()[0].span, kValueSpan);
  auto hinted =
      TypedCall().named("class", Value::array(EcoVec<Value>{Value::str("a b")})).run("div");
  ASSERT_FALSE(hinted.ok());
  ASSERT_EQ(hinted.error()[0].hints.size(), 1u);
  EXPECT_EQ(hinted.error()[0].hints[0].text.view(),
            "the array attribute will be encoded as a space-separated string");
}

TEST(TypedElements, TheModuleBindsThemAfterElemAndFrame) {
  Value module = build_html_scope();
  const Scope& scope = module.as_module()->scope;
  // The 112 element functions plus "elem" and "frame" make 114, so the last index is 113. The
  // check is fatal because fixed positions are read below.
  ASSERT_EQ(scope.bindings.size(), 114u);
  std::vector<std::string> names;
  for (const auto& entry : scope.bindings) names.push_back(entry.key.str());
  EXPECT_EQ(names[0], "elem");
  EXPECT_EQ(names[1], "frame");
  EXPECT_EQ(names[2], "a");
  EXPECT_EQ(names[113], "wbr");
}
