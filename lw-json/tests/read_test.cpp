/*
 * Tests JSON reading against a folder of suite files and against hand-written cases. The suite run
 * goes by file name prefix: y_ must parse, apart from the repeated-key files, n_ must fail, and i_
 * may do either. The other tests pin error texts and positions, number kinds, the depth limit, key
 * order and what may surround a value. Where kept content matters, the value is written back as
 * compact text.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "lw-json/json.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;
using lw::json::parse;
using lw::json::parse_ordered;

namespace {

// Binary mode hands the bytes to the parser unchanged. A file that cannot be opened gives an empty
// string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A key given twice makes a document invalid here, so the two suite files
// that expect such documents to be taken are refused on purpose.
bool has_repeated_key(const std::string& name) {
  return name == "y_object_duplicated_key.json" || name == "y_object_duplicated_key_and_value.json";
}

}  // namespace

TEST(JsonTestSuite, AcceptsYesRefusesNoSurvivesEither) {
  fs::path dir = fs::path(support::test_dir()) / "fixtures" / "json-test-suite" / "test_parsing";
  ASSERT_TRUE(fs::is_directory(dir)) << "missing fixture: " << dir.string();
  int yes = 0, no = 0, either = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    std::string text = slurp(entry.path());
    auto result = parse(text);
    // The yes-or-no check and the full parse must agree, also on files where either outcome is
    // allowed.
    EXPECT_EQ(lw::json::is_valid(text), result.ok()) << name;
    if (name.starts_with("y_")) {
      ++yes;
      if (has_repeated_key(name)) {
        EXPECT_FALSE(result.ok()) << name;
      } else {
        EXPECT_TRUE(result.ok()) << name << ": " << result.error().text();
      }
      // Whatever is taken writes out to text that reads back the same.
      if (result.ok()) {
        auto again = parse(lw::json::write_compact(*result));
        ASSERT_TRUE(again.ok()) << name;
        EXPECT_EQ(*again, *result) << name;
      }
    } else if (name.starts_with("n_")) {
      ++no;
      EXPECT_FALSE(result.ok()) << name;
      if (!result.ok()) {
        EXPECT_GE(result.error().line, 1u) << name;
      }
    } else if (name.starts_with("i_")) {
      // Both outcomes are allowed, so the ordered reader only has to return here.
      ++either;
      (void)parse_ordered(text);
    }
  }
  // Exact counts make an incomplete fixture folder fail; the loop alone would not notice absent
  // files.
  EXPECT_EQ(yes, 95);
  EXPECT_EQ(no, 188);
  EXPECT_EQ(either, 35);
}

TEST(JsonRead, ErrorsNameWhatAndWhere) {
  struct Case {
    std::string text;
    std::string message_part;
    // Both count from 1. The column is where reading stopped: the closing quote of a repeated key,
    // the last digit of an overflowing number, or one past the end when the text runs out, so the
    // six characters of `{"a":1` give 7.
    std::size_t line, column;
  } cases[] = {
      {"{\"a\":1,\n \"a\":2}", "duplicate key \"a\"", 2, 4},
      {"{\"b\":{\"x\":1,\"x\":1}}", "duplicate key \"x\"", 1, 15},
      {"", "unexpected end of input", 1, 1},
      {"{\"a\":1", "unexpected end of input", 1, 7},
      {"[1,\n2,\n tru]", "invalid literal", 3, 5},
      {"{} x", "syntax error", 1, 4},
      {"\"\xff\"", "syntax error", 1, 2},
      {"[1e400]", "number overflow", 1, 6},
      {std::string("[1]\0", 4), "unexpected NUL byte", 1, 4},
      {"[[[[]]]]", "nesting deeper than 3 levels", 1, 4},
  };
  for (const auto& c : cases) {
    // With a limit of 3 the fourth bracket, at column 4, is the one refused.
    std::size_t depth = c.message_part.starts_with("nesting") ? 3 : lw::json::kMaxDepth;
    auto r = parse(c.text, depth);
    ASSERT_FALSE(r.ok()) << c.text;
    const auto& e = r.error();
    EXPECT_NE(e.message.find(c.message_part), std::string::npos) << c.text << " -> " << e.message;
    EXPECT_EQ(e.line, c.line) << c.text << " -> " << e.text();
    EXPECT_EQ(e.column, c.column) << c.text << " -> " << e.text();
    EXPECT_TRUE(e.text().ends_with(" at line " + std::to_string(c.line) + " column " +
                                   std::to_string(c.column)));
    // The JSON library puts this tag into its own exception texts; it must not show in the
    // message.
    EXPECT_EQ(e.message.find("json.exception"), std::string::npos) << e.message;
  }
}

TEST(JsonRead, IntegersAndFloatsStayAsWritten) {
  auto r = parse(R"([1, -1, 1.0, 1e2, 18446744073709551615, -9223372036854775808, -0, 0.5])");
  ASSERT_TRUE(r.ok());
  const auto& a = *r;
  EXPECT_TRUE(a[0].is_number_unsigned());
  EXPECT_TRUE(a[1].is_number_integer() && !a[1].is_number_unsigned());
  EXPECT_TRUE(a[2].is_number_float());
  EXPECT_TRUE(a[3].is_number_float());
  // 2^64 - 1 fits no signed 64-bit type and would be rounded as a double.
  EXPECT_EQ(a[4].get<std::uint64_t>(), 18446744073709551615u);
  EXPECT_EQ(a[5].get<std::int64_t>(), INT64_MIN);
  // As an integer, -0 loses its sign and is written as 0, while 1e2 is a float and comes out as
  // 100.0.
  EXPECT_TRUE(a[6].is_number_integer());
  EXPECT_TRUE(a[7].is_number_float());
  EXPECT_EQ(lw::json::write_compact(a),
            "[1,-1,1.0,100.0,18446744073709551615,-9223372036854775808,0,0.5]");
}

TEST(JsonRead, DeepNestingIsRefusedNotACrash) {
  std::string deep(100000, '[');
  auto r = parse(deep);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message.find("nesting deeper than 512"), std::string::npos);
  std::string ok_depth = std::string(512, '[') + std::string(512, ']');
  EXPECT_TRUE(parse(ok_depth).ok());
  // 513 objects, one above the limit and all closed, so depth alone is the reason for refusal.
  std::string objects;
  for (int i = 0; i < 513; ++i) objects += "{\"a\":";
  objects += "1" + std::string(513, '}');
  EXPECT_FALSE(parse(objects).ok());
}

TEST(JsonRead, OrderedKeepsTextOrderValueSortsKeys) {
  const char* text = R"({"b":1,"a":{"z":1,"y":2},"é":0,"B":3})";
  auto ordered = parse_ordered(text);
  auto sorted = parse(text);
  ASSERT_TRUE(ordered.ok() && sorted.ok());
  EXPECT_EQ(lw::json::write_compact(*ordered), R"({"b":1,"a":{"z":1,"y":2},"é":0,"B":3})");
  // Keys sort by byte: B is 0x42, a is 0x61, and é starts with 0xC3 in UTF-8, so it comes last.
  // The nested object is sorted too.
  EXPECT_EQ(lw::json::write_compact(*sorted), R"({"B":3,"a":{"y":2,"z":1},"b":1,"é":0})");
}

TEST(JsonRead, WhiteSpaceAroundOneValueOnly) {
  EXPECT_TRUE(parse(" \t\r\n{} \n").ok());
  EXPECT_FALSE(parse("{}{}").ok());
  EXPECT_FALSE(parse("// c\n{}").ok());
  EXPECT_TRUE(lw::json::is_valid("\"x\""));
  EXPECT_FALSE(lw::json::is_valid("hello"));
}
