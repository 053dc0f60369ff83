/*
 * Covers the path of a CSL style from user value to parsed style: a value is cast to a source, the
 * source is loaded into a CslStyleValue, and that value can be compared, hashed and turned back
 * into a value. The cast only classifies text as a built-in index or something to load; reading,
 * parsing and warnings come with the load, which needs an engine and a span. The CslStyleLoad
 * fixture joins both steps and gives the engine a sink for warnings.
 */
#include "orvel-library/bib/csl_style.h"

#include <gtest/gtest.h>

#include "../loading/loading_fixture.h"
#include "lw-csl/archive.h"
#include "lw-csl/style.h"
#include "orvel-library/foundations/diagnostic_sink.h"

namespace orvel::library {
namespace {

using testing::bytes_of;

// "builtin N", "builtin N warns: MESSAGE", "load" or "error: MESSAGE".
std::string csl_style_cast_outcome(Value v) {
  // The cast gets no engine, so it can only keep a deprecation message in the source; the load is
  // what reports it.
  auto source = cast_value_to_style_source(std::move(v));
  if (!source) return "error: " + source.error()[0].str();
  if (const auto* b = std::get_if<BuiltinStyleSource>(&*source))
    return "builtin " + std::to_string(b->index) + (b->deprecation ? " warns: " + b->deprecation->str() : "");
  return "load";
}

TEST(CslStyleSource, CastsNamesAndPathsByTheirText) {
  struct Case {
    Value value;
    std::string expected;
  };
  // A known name wins, and matching is case sensitive. Other text counts as a path only if its
  // last component has an extension: "ieee." does, with an empty one, while the leading dot of
  // ".ieee" starts no extension. In "styles\\x.csl/./" the trailing "/./" is ignored, so the
  // ".csl" still counts.
  const Case cases[] = {
      {Value::str(Str("ieee")), "builtin 46"},
      {Value::str(Str("institute-of-electrical-and-electronics-engineers")), "builtin 46"},
      {Value::str(Str("american-psychological-association")), "builtin 11"},
      {Value::str(Str("deutsche-gesellschaft-für-psychologie")), "builtin 32"},
      {Value::symbol_single("apa"), "builtin 11"},
      {Value::str(Str("mla-8")),
       "builtin 53 warns: style `\"mla-8\"` has been deprecated in favor of `\"modern-language-association\"`"},
      {Value::str(Str("chicago-fullnotes")),
       "builtin 26 warns: style `\"chicago-fullnotes\"` has been deprecated in favor of `\"chicago-notes\"`"},
      {Value::str(Str("modern-language-association")), "builtin 53"},
      {Value::str(Str("IEEE")), "error: unknown style: IEEE"},
      {Value::str(Str("")), "error: unknown style: "},
      {Value::str(Str(".ieee")), "error: unknown style: .ieee"},
      {Value::str(Str("styles/ieee")), "error: unknown style: styles/ieee"},
      {Value::str(Str("styles/..")), "error: unknown style: styles/.."},
      {Value::str(Str("ieee.")), "load"},
      {Value::str(Str("ieee.csl")), "load"},
      {Value::str(Str("styles/my.style.csl")), "load"},
      {Value::str(Str("styles\\x.csl/./")), "load"},
      {Value::bytes(bytes_of("<style/>")), "load"},
  };
  for (const Case& c : cases) EXPECT_EQ(csl_style_cast_outcome(c.value), c.expected);
  // A value of the wrong type gets a type error, not the "unknown style" message meant for text.
  EXPECT_TRUE(csl_style_cast_outcome(Value::integer(5)).starts_with("error: expected")) << csl_style_cast_outcome(Value::integer(5));
}

TEST(CslStyleSource, TakesTheLastStyleArgumentAndFailsOnAnyBadOne) {
  testing::Loader l;
  // The positional none between the two style arguments must survive: both named ones are removed,
  // which leaves one item. The span index 2 is that of the third argument, the winning "apa".
  Args args = l.args({{"style", Value::str(Str("ieee"))}, {nullptr, Value::none()}, {"style", Value::str(Str("apa"))}});
  auto taken = args_take_named_style(args);
  ASSERT_TRUE(taken.ok());
  ASSERT_TRUE(taken->has_value());
  EXPECT_EQ(std::get<BuiltinStyleSource>((*taken)->value).index, 11);
  EXPECT_EQ((*taken)->span, l.value_span(2));
  EXPECT_EQ(args.items.size(), 1u);

  // The valid "apa" comes last and would win, but each occurrence is cast, so the bad first one
  // fails the call at its own span.
  Args bad = l.args({{"style", Value::str(Str("nope"))}, {"style", Value::str(Str("apa"))}});
  auto failed = args_take_named_style(bad);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error()[0].message.str(), "unknown style: nope");
  EXPECT_EQ(l.where(failed.error()[0]), "@arg0");
}

TEST(CslStyleValue, ReadsBackAsTheEntrysLastName) {
  // The parsed style is a null handle here, so the read-back must work from the source alone.
  auto value_of = [](uint8_t index) {
    return csl_style_to_value(CslStyleValue{BuiltinStyleSource{index, std::nullopt}, Rc<CslStyle>()});
  };
  EXPECT_EQ(value_of(46).as_str().str(), "ieee");
  EXPECT_EQ(value_of(11).as_str().str(), "apa");
  EXPECT_EQ(value_of(53).as_str().str(), "mla-8");
  EXPECT_EQ(value_of(59).as_str().str(), "plos");
  EXPECT_EQ(value_of(0).as_str().str(), "alphanumeric");
  // The read-back of "modern-language-association" is a deprecated name.
  EXPECT_EQ(csl_style_cast_outcome(value_of(*builtin_style_index("modern-language-association"))).substr(0, 17),
            "builtin 53 warns:");
  CslStyleValue loaded{LoadSource(PathOrStr(Str("my.csl"))), Rc<CslStyle>()};
  EXPECT_EQ(csl_style_to_value(loaded).as_str().str(), "my.csl");
}

class CslStyleLoad : public ::testing::Test {
 protected:
  // Members are built before the constructor body runs, so the tracked sink already exists when
  // the engine gets its address.
  CslStyleLoad() { l.engine.sink = &tracked_sink; }
  // The value must pass the cast, since the source is dereferenced right after the check. `arg`
  // only picks the span that diagnostics carry; no argument list has to exist.
  SourceResult<CslStyleValue> load(Value v, size_t arg = 0) {
    auto source = cast_value_to_style_source(std::move(v));
    EXPECT_TRUE(source.ok());
    return load_csl_style(l.engine, Spanned<CslStyleSource>{std::move(*source), l.value_span(arg)});
  }
  static std::string alphanumeric() {
    auto data = lw::csl::archive()[0].data;
    return std::string(reinterpret_cast<const char*>(data.data()), data.size());
  }
  testing::Loader l;
  DiagnosticSink sink;
  utils::TrackedMut<DiagnosticSink> tracked_sink{sink};
};

TEST_F(CslStyleLoad, ParsesEqualBytesOnceWhateverTheirSource) {
  l.world.add("/styles/alpha.csl", alphanumeric());
  auto from_file = load(Value::str(Str("styles/alpha.csl")));
  auto from_bytes = load(Value::bytes(bytes_of(alphanumeric())));
  ASSERT_TRUE(from_file.ok()) << join_messages(from_file.error());
  ASSERT_TRUE(from_bytes.ok()) << join_messages(from_bytes.error());
  // One parse: the second load is the first one's style.
  EXPECT_EQ(from_file->derived.get(), from_bytes->derived.get());
  // Both values share one parsed style, but equality also looks at the source, and a path is not a
  // byte string.
  EXPECT_FALSE(csl_style_value_equal(*from_file, *from_bytes));
  EXPECT_EQ(from_file->derived->hash, from_bytes->derived->hash);
  EXPECT_EQ(from_file->derived->style().info().title, "Alphanumeric");

  // The data's identity differs from the archive entry's, which has the same bytes.
  Rc<CslStyle> builtin = csl_style_from_archive(0);
  EXPECT_NE(builtin->hash, from_file->derived->hash);
  // Archive styles are shared as well: asking for the same index twice gives the same object.
  EXPECT_EQ(builtin.get(), csl_style_from_archive(0).get());
}

TEST_F(CslStyleLoad, PlacesAnInvalidByte) {
  std::string data = alphanumeric();
  // The byte 0xff can't occur in valid UTF-8, so the reported range is exactly one byte, 100 to
  // 101.
  data[100] = '\xff';
  auto direct = csl_style_from_data(*bytes_of(data));
  ASSERT_FALSE(direct.ok());
  EXPECT_EQ(direct.error().message.str(), "failed to convert to string (file is not valid UTF-8)");
  EXPECT_EQ(direct.error().position.kind, LoadErrorPosition::Kind::Range);
  EXPECT_EQ(direct.error().position.start, 100u);
  EXPECT_EQ(direct.error().position.end, 101u);
  // Data that is not text cannot hold a span, so the report names the file
  // and the position at the call.
  l.world.add("/bad.csl", data);
  auto style = load(Value::str(Str("bad.csl")));
  ASSERT_FALSE(style.ok());
  EXPECT_EQ(style.error()[0].message.str(), "failed to convert to string (file is not valid UTF-8 in bad.csl:2:62)");
  EXPECT_EQ(l.where(style.error()[0]), "@arg0");
  // A CSL error in a file is placed in that file.
  l.world.add("/cut.csl", data.substr(0, 100));
  auto cut = load(Value::str(Str("cut.csl")), 1);
  ASSERT_FALSE(cut.ok());
  EXPECT_TRUE(cut.error()[0].message.str().starts_with("failed to load CSL style (")) << cut.error()[0].message.str();
  EXPECT_TRUE(l.where(cut.error()[0]).starts_with("@/cut.csl:0..")) << l.where(cut.error()[0]);
}

TEST_F(CslStyleLoad, WrapsTheParsersMessage) {
  struct Case {
    std::string data, message;
  };
  const std::string ns = R"(<style xmlns="http://purl.org/net/xbiblio/csl" version="1.0" class="in-text">)";
  // The case with the independent-parent link has no citation element either, so its expected
  // message also fixes the order of the checks: dependent styles are refused before a missing
  // citation is reported.
  const Case cases[] = {
      {"this is not XML <", "failed to load CSL style (invalid XML: "},
      {ns + "<info><title>x</title></info></style>", "failed to load CSL style (style has no `citation` element)"},
      {ns + R"(<info><title>x</title><link rel="independent-parent" href="x"/></info></style>)",
       "failed to load CSL style (dependent styles are not supported)"},
      {ns + R"(<macro name="loop"><text macro="loop"/></macro><citation><layout><text macro="loop"/></layout></citation></style>)",
       "failed to load CSL style (macro `loop` calls itself)"},
  };
  for (const Case& c : cases) {
    auto style = load(Value::bytes(bytes_of(c.data)));
    ASSERT_FALSE(style.ok()) << c.message;
    EXPECT_TRUE(style.error()[0].message.str().starts_with(c.message)) << style.error()[0].message.str();
    EXPECT_EQ(l.where(style.error()[0]), "@arg0");
    // Failures are memoized like successes and placed again per call.
    auto again = load(Value::bytes(bytes_of(c.data)), 1);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(l.where(again.error()[0]), "@arg1");
  }
}

TEST_F(CslStyleLoad, WarnsForADeprecatedNameAtItsSpan) {
  auto style = load(Value::str(Str("mla-8")), 1);
  ASSERT_TRUE(style.ok());
  ASSERT_EQ(sink.warnings().size(), 1u);
  EXPECT_EQ(sink.warnings()[0].severity, Severity::Warning);
  EXPECT_EQ(sink.warnings()[0].span, l.value_span(1));
  EXPECT_EQ(sink.warnings()[0].message.str(),
            "style `\"mla-8\"` has been deprecated in favor of `\"modern-language-association\"`");
}

TEST_F(CslStyleLoad, EqualsByIndexMessageAndIdentity) {
  auto a = load(Value::str(Str("alphanumeric")));
  auto b = load(Value::str(Str("alphanumeric")));
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_TRUE(csl_style_value_equal(*a, *b));
  EXPECT_TRUE(sink.warnings().empty());
  // The copy keeps the same index and the same parsed style, so the inequality below can come only
  // from the deprecation message.
  CslStyleValue warned = *a;
  std::get<BuiltinStyleSource>(warned.source).deprecation = Str("old");
  EXPECT_FALSE(csl_style_value_equal(*a, warned));
  auto hash_of = [](const CslStyleValue& v) {
    utils::Hasher h;
    hash_csl_style_value(h, v);
    return h.finish();
  };
  // Equal values must hash alike. The differing hash for the warned copy shows that the message is
  // part of the hash too.
  EXPECT_EQ(hash_of(*a), hash_of(*b));
  EXPECT_NE(hash_of(*a), hash_of(warned));
}

TEST(CslStyleDefault, IsIeeeAndReadsBackAsIeee) {
  CslStyleValue d = default_csl_style();
  EXPECT_EQ(csl_style_to_value(d).as_str().str(), "ieee");
  EXPECT_EQ(d.derived.get(), default_csl_style().derived.get());
  // The long name and the default both resolve to index 46 without a deprecation message, so the
  // values are equal although they were built by different routes.
  CslStyleValue named{*cast_value_to_style_source(Value::str(Str("institute-of-electrical-and-electronics-engineers"))),
                      csl_style_from_archive(46)};
  EXPECT_TRUE(csl_style_value_equal(d, named));
}

TEST(CslStyleInput, ListsLoadSourcesThenEveryNameInArchiveOrder) {
  CastInfo info = csl_style_input_info();
  ASSERT_EQ(info.kind(), CastInfo::Kind::Union);
  const auto& members = info.members();
  // Three load sources come first, a path, a string and bytes, which leaves 93 names.
  ASSERT_EQ(members.size(), 96u);
  EXPECT_EQ(members[0], CastInfo::type(Type{&path_type_record()}));
  EXPECT_EQ(members[1], CastInfo::of(ValueKind::Str));
  EXPECT_EQ(members[2], CastInfo::of(ValueKind::Bytes));
  std::size_t first_name = 3;
  EXPECT_EQ(members[first_name].value().as_str().str(), "alphanumeric");
  EXPECT_EQ(members[first_name].docs(), "Alphanumeric");
  // Aliases directly follow their entry's full name. Entries 0 to 10 take offsets 0 to 10, entry
  // 11 has its full name at offset 11, and its alias "apa" lands at 12.
  EXPECT_EQ(members[first_name + 12].value().as_str().str(), "apa");
  EXPECT_EQ(members[first_name + 12].docs(), "A short alias of `american-psychological-association`");
  EXPECT_EQ(members.back().value().as_str().str(), "turabian-fullnote-8");
  // Comparing addresses checks that repeated calls return one stored list rather than building a
  // new one.
  EXPECT_EQ(&builtin_style_name_infos(), &builtin_style_name_infos());
}

}  // namespace
}  // namespace orvel::library
