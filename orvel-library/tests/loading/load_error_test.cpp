/*
 * Checks where a load error ends up: on a range in the data file, or at the loading call with the
 * file or position written into the message. The tables build LoadedData with loaded_in_file or
 * loaded_given, pass it to report_load_error with a position, and flatten the diagnostic through
 * placed_text, so one string pins message and span together. The later tests take the pieces one
 * by one: the cached line table, ranges turned into line and column, clamped spans and the
 * trimming of a message.
 */
#include <gtest/gtest.h>

#include "loading_fixture.h"
#include "orvel-library/diag/load_error.h"

namespace orvel::library {
namespace {

using testing::bytes_of;
using testing::file_id;
using LoadErrorP = LoadErrorPosition;

// A raw span that stands for the loading call. placed_text knows it by equality alone, so it has
// to differ from the spans made for data files.
constexpr SpanBits kLoadErrorCall = 77;

// "message @path:start..end" for a range in a file, "message @call" at the call.
std::string placed_text(const Diagnostic& d) {
  // This test comes before the decoding, because the lines below dereference the span's file and
  // offset, which only a range in a file is sure to have.
  if (d.span == kLoadErrorCall) return d.message.str() + " @call";
  syntax::Span s = syntax::Span::from_raw(d.span);
  return d.message.str() + " @" + syntax::lookup_file_id(*s.id()).path.text() + ":" +
         std::to_string(*s.offset()) + ".." + std::to_string(d.sub_range);
}

LoadedData loaded_in_file(syntax::FileId f, std::string_view data) {
  return {kLoadErrorCall, f, bytes_of(data)};
}
// With no file id there is nothing to point into, so these cases can only end at the call.
LoadedData loaded_given(std::string_view data) { return {kLoadErrorCall, {}, bytes_of(data)}; }

// Positions go in counted from zero and are printed counted from one, so line_column(0, 4) reads
// "at 1:5". The suffix takes the place of the message's closing parenthesis and brings its own: "m
// (x)" becomes "m (x at 1:5)".
TEST(ReportLoadError, PlacesTextErrorsByDegradingStep) {
  syntax::FileId data = file_id("/data/x.json");
  struct Case {
    LoadedData loaded;
    LoadErrorP pos;
    const char* message;
    const char* want;
  };
  const Case cases[] = {
      // A line and column that exist become an empty range in the file.
      {loaded_in_file(data, "ab\ncd"), LoadErrorP::line_column(0, 0), "m (x)", "m (x) @/data/x.json:0..0"},
      {loaded_in_file(data, "ab\ncd"), LoadErrorP::line_column(1, 1), "m (x)", "m (x) @/data/x.json:4..4"},
      // Column 3 counts the line break and lands on the next line's start;
      // column 4 is past the line: the whole file, the position in the message.
      {loaded_in_file(data, "ab\ncd"), LoadErrorP::line_column(0, 3), "m (x)", "m (x) @/data/x.json:3..3"},
      {loaded_in_file(data, "ab\ncd"), LoadErrorP::line_column(0, 4), "m (x)",
       "m (x at 1:5) @/data/x.json:0..5"},
      {loaded_in_file(data, "ab\ncd"), LoadErrorP::line_column(2, 0), "m (x)",
       "m (x at 3:1) @/data/x.json:0..5"},
      // Columns count characters, not bytes.
      {loaded_in_file(data, "\xC3\xA9x\n"), LoadErrorP::line_column(0, 1), "m (x)",
       "m (x) @/data/x.json:2..2"},
      // Ranges stay as given, even past the data.
      {loaded_in_file(data, "ab"), LoadErrorP::range(1, 40), "m (x)", "m (x) @/data/x.json:1..40"},
      {loaded_in_file(data, "ab"), LoadErrorP::range_line_column(0, 1, 5, 5), "m (x)",
       "m (x) @/data/x.json:0..1"},
      {loaded_in_file(data, "ab"), LoadErrorP::none(), "m (x)", "m (x) @/data/x.json:0..2"},
      // Bytes given directly stay at the call with the position in the message.
      {loaded_given("ab\ncd"), LoadErrorP::range(4, 5), "m (x)", "m (x at 2:2) @call"},
      {loaded_given("ab\ncd"), LoadErrorP::line_column(0, 0), "m (x)", "m (x at 1:1) @call"},
      {loaded_given("\xC3\xA9"), LoadErrorP::range(1, 2), "m (x)", "m (x) @call"},
      {loaded_given("ab"), LoadErrorP::range(9, 9), "m (x)", "m (x) @call"},
      {loaded_given("ab"), LoadErrorP::none(), "m (x)", "m (x) @call"},
      // An empty message loses nothing but still gets the suffix.
      {loaded_given("ab"), LoadErrorP::line_column(0, 1), "", " at 1:2) @call"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(placed_text(report_load_error(c.loaded, c.pos, Str(c.message))), c.want) << c.want;
}

// A file that is not valid UTF-8 gets no range of its own, so the diagnostic stays at the call and
// the message carries path and position. Project paths lose their leading slash, while packaged
// ones follow the package spec.
TEST(ReportLoadError, DataThatIsNotTextNamesTheFileInTheMessage) {
  syntax::FileId data = file_id("/data/x.json");
  syntax::FileId packaged = file_id("/data.json", "@preview/pkg:0.1.0");
  struct Case {
    LoadedData loaded;
    LoadErrorP pos;
    const char* want;
  };
  // Some literals are split because a hex escape takes in following hex digits such as a or b. A
  // position given as line and column is printed unchecked: (1, 2) gives 2:3 though the data is a
  // single byte.
  const Case cases[] = {
      {loaded_in_file(data, "\xFF"), LoadErrorP::none(), "m (x in data/x.json) @call"},
      // Every ill-formed unit is one column; only LF breaks lines.
      {loaded_in_file(data,
                      "a\xFF"
                      "b"),
       LoadErrorP::range(2, 3), "m (x in data/x.json:1:3) @call"},
      {loaded_in_file(data, "a\rb\xFF\nc"), LoadErrorP::range(5, 5), "m (x in data/x.json:2:1) @call"},
      {loaded_in_file(data,
                      "a\r\xFF"
                      "b"),
       LoadErrorP::range(3, 3), "m (x in data/x.json:1:4) @call"},
      {loaded_in_file(data,
                      "\xE2\x82"
                      "a\xFF"),
       LoadErrorP::range(3, 3), "m (x in data/x.json:1:3) @call"},
      {loaded_in_file(packaged, "\xFF"), LoadErrorP::none(), "m (x in @preview/pkg:0.1.0/data.json) @call"},
      {loaded_in_file(packaged, "\xFF"), LoadErrorP::line_column(1, 2),
       "m (x in @preview/pkg:0.1.0/data.json:2:3) @call"},
      {loaded_given("\xFF"), LoadErrorP::none(), "m (x) @call"},
      {loaded_given("\xFF\n\xFF"), LoadErrorP::range(2, 3), "m (x at 2:1) @call"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(placed_text(report_load_error(c.loaded, c.pos, Str("m (x)"))), c.want) << c.want;
  // The call itself never names a range.
  EXPECT_EQ(
      report_load_error_at_call(loaded_in_file(data, "ab"), LoadErrorP::range(0, 1), Str("m (x)")).sub_range,
      0u);
}

TEST(ReportLoadError, LineTableIsSharedByEqualContents) {
  // Two separately built sources with the same bytes, so a shared table can only come from a
  // lookup by content.
  Rc<ByteSource> a = bytes_of("one\ntwo\r\nthree\rfour");
  Rc<ByteSource> b = bytes_of("one\ntwo\r\nthree\rfour");
  Rc<LinedText> first = text_line_table_cached(*a);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->lines.line_count(), 4u);  // the valid text breaks at CR too
  // Without memoization each call may build its own table, so identity is only required when it is
  // on.
  if (utils::memoization_enabled()) {
    EXPECT_EQ(text_line_table_cached(*b).get(), first.get());
  }
  // The byte C0 never occurs in valid UTF-8, so there is no table to return.
  EXPECT_FALSE(text_line_table_cached(*bytes_of("\xC0")));
}

TEST(ReportLoadError, PositionsFromRangesAndClampedSpans) {
  // Six bytes: the second line starts at 3, its two-byte character fills 3 and 4, and z stands at
  // 5. Offset 6, the end of the text, still has a position, but 7 has none.
  Rc<LinedText> t = text_line_table_cached(*bytes_of("ab\n\xC3\xA9z"));
  using LC = std::optional<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(position_line_column(LoadErrorP::range(0, 0), *t), LC({0, 0}));
  EXPECT_EQ(position_line_column(LoadErrorP::range(5, 5), *t), LC({1, 1}));
  EXPECT_EQ(position_line_column(LoadErrorP::range(6, 6), *t), LC({1, 2}));
  EXPECT_EQ(position_line_column(LoadErrorP::range(4, 4), *t), std::nullopt);  // inside é
  EXPECT_EQ(position_line_column(LoadErrorP::range(7, 7), *t), std::nullopt);
  EXPECT_EQ(position_line_column(LoadErrorP::none(), *t), std::nullopt);

  Diagnostic d;
  // Both offsets are far above what a span can hold, and each is clamped to the maximum instead of
  // wrapping to a small, plausible place.
  set_range_span(d, file_id("/big.csv"), uint64_t{1} << 50, uint64_t{1} << 60);
  EXPECT_EQ(syntax::Span::from_raw(d.span).offset(), syntax::Span::kOffsetMax);
  EXPECT_EQ(d.sub_range, syntax::Span::kOffsetMax);
  EXPECT_EQ(saturate_u32(uint64_t{1} << 33), 4294967295u);
}

TEST(ReportLoadError, PopLastCharRemovesAWholeCharacter) {
  // The inputs end in characters of one, two and four bytes; cutting a single byte would leave
  // broken UTF-8. Empty text stays empty.
  for (auto [in, want] : std::vector<std::pair<const char*, const char*>>{
           {"ab)", "ab"}, {"a\xC3\xA9", "a"}, {"\xF0\x9F\x98\x80", ""}, {"", ""}}) {
    Str s(in);
    pop_last_char(s);
    EXPECT_EQ(s.view(), want);
  }
}

}  // namespace
}  // namespace orvel::library
