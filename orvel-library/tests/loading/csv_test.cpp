#include <gtest/gtest.h>

#include "loading_fixture.h"
#include "orvel-library/loading/loaders.h"

namespace orvel::library {
namespace {

using testing::bytes_of;

Value csv_type(ValueKind k) { return Value::type(Type{&type_record_of(k)}); }

// The csv call on `data`, its rows as arrays or as dictionaries.
auto csv_call(testing::Loader& l, std::string_view data, bool dictionaries) {
  if (dictionaries)
    return l.call(csv_function(), {{nullptr, Value::bytes(bytes_of(data))},
                                   {"row-type", csv_type(ValueKind::Dict)}});
  return l.call(csv_function(), {{nullptr, Value::bytes(bytes_of(data))}});
}

std::string csv_rows(std::string_view data, bool dictionaries = false) {
  testing::Loader l;
  if (dictionaries)
    return l.run(csv_function(), {{nullptr, Value::bytes(bytes_of(data))},
                                  {"row-type", csv_type(ValueKind::Dict)}});
  return l.run(csv_function(), {{nullptr, Value::bytes(bytes_of(data))}});
}

// The fields of each row read as arrays with the delimiter, or the error.
std::vector<std::vector<std::string>> csv_fields(const std::string& data, const char* delimiter) {
  testing::Loader l;
  auto read = l.call(csv_function(), {{nullptr, Value::bytes(bytes_of(data))},
                                      {"delimiter", Value::str(delimiter)}});
  if (!read.ok()) return {{l.outcome(read)}};
  std::vector<std::vector<std::string>> got;
  for (const Value& row : read->as_array()) {
    got.emplace_back();
    for (const Value& field : row.as_array()) got.back().push_back(field.as_str().str());
  }
  return got;
}

TEST(Csv, RowsAsArraysAndDictionaries) {
  struct Case {
    const char* data;
    bool dictionaries;
    const char* want;
  };
  const Case cases[] = {
      {"", false, "()"},
      {"", true, "()"},
      {"a,b", false, "((\"a\", \"b\"),)"},
      {"a,b\n", true, "()"},
      {"a,b\n1,2\n\n3,4", false, "((\"a\", \"b\"), (\"1\", \"2\"), (\"3\", \"4\"))"},
      {"a,b\r\n1,2\r\n", true, "((a: \"1\", b: \"2\"),)"},
      {"a, b\n", false, "((\"a\", \" b\"),)"},
      {"\"x,\ny\"\"z\",2\n", false, "((\"x,\\ny\\\"z\", \"2\"),)"},
      {"\"ab\"cd,\"\"\n", false, "((\"abcd\", \"\"),)"},
      {"a\"b,c\n", false, "((\"a\\\"b\", \"c\"),)"},
      {"\xEF\xBB\xBFx,y\n", false, "((\"x\", \"y\"),)"},
      {"x,x\n1,2\n", true, "((x: \"2\"),)"},
      {"a,\n,\n", false, "((\"a\", \"\"), (\"\", \"\"))"},
      {"a\\b,c\rd,e", false, "((\"a\\\\b\", \"c\"), (\"d\", \"e\"))"},
      // A quote left open runs to the end of the data, doubled quotes folded.
      {"x,\"a,b\nc", false, "((\"x\", \"a,b\\nc\"),)"},
      {"x,\"a\"\"", false, "((\"x\", \"a\\\"\"),)"},
  };
  for (const Case& c : cases) EXPECT_EQ(csv_rows(c.data, c.dictionaries), c.want) << c.data;
}

// Fields end at the delimiter, CR or LF wherever it falls among the bytes
// the reader looks at together, also next to bytes that differ from a
// terminator in the lowest bit only ("-" from ",", VT from LF, FF from CR).
TEST(Csv, FieldsOfEveryLengthEndAtTheirTerminator) {
  const std::string filler = "ab-\x0b\x0c.:<=";
  for (const char* delimiter : {",", ";"})
    for (const char* eol : {"\n", "\r\n", "\r"})
      for (size_t n = 0; n <= 19; ++n) {
        std::string a, b;
        for (size_t i = 0; i < n; ++i) a += filler[i % filler.size()];
        for (size_t i = 0; i < 19 - n; ++i) b += filler[(i + 3) % filler.size()];
        const std::string data = a + delimiter + b + eol + b + delimiter + a;
        const std::vector<std::vector<std::string>> want{{a, b}, {b, a}};
        EXPECT_EQ(csv_fields(data, delimiter), want) << n << " " << delimiter;
      }
}

// Fields, quotes, doubled quotes and terminators at every position of the
// blocks of bytes the reader marks together, across their edges, and in
// the last bytes of data of every length around a block's.
TEST(Csv, FieldsAndQuotesFallAnywhereInTheData) {
  auto quoted = [](const std::string& text) {
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
  };
  for (const char* delimiter : {",", "\t"})
    for (size_t shift = 0; shift < 70; ++shift) {
      std::string data;
      std::vector<std::vector<std::string>> want;
      for (size_t r = 0; r < 3; ++r) {
        const std::string lead(shift + r, 'a');
        const std::string inner = std::string(r * 29, 'b') + delimiter + "\n\"" +
                                  std::string(shift % 5, 'c') + "\r\"";
        const std::string tail = std::to_string(shift) + "'" + std::string(r * 40, 'd');
        data += lead + delimiter + quoted(inner) + delimiter + tail;
        // The last record ends with the data for every other shift.
        if (r < 2 || shift % 2) data += r == 1 ? "\r\n" : "\n";
        want.push_back({lead, inner, tail});
      }
      EXPECT_EQ(csv_fields(data, delimiter), want) << shift << " " << delimiter;
    }
}

TEST(Csv, UnequalRecordsAndBadTextArePlaced) {
  EXPECT_EQ(csv_rows("a,b\n1,2\n3,4,5\n", true),
            "error: failed to parse CSV (found 3 instead of 2 fields in line 3 at 3:1) @arg0");
  EXPECT_EQ(csv_rows("a,b,c\n1,2\n"),
            "error: failed to parse CSV (found 2 instead of 3 fields in line 2 at 2:1) @arg0");
  // A quoted line break and a skipped empty line do not advance the count.
  EXPECT_EQ(csv_rows("\"a\nb\",c\n\n1\n"),
            "error: failed to parse CSV (found 1 instead of 2 fields in line 2 at 3:1) @arg0");
  // Data that is not text gets the record's line and column from its bytes.
  EXPECT_EQ(csv_rows("a\nb\n\xFF\n"),
            "error: failed to parse CSV (file is not valid UTF-8 at 3:1) @arg0");
  EXPECT_EQ(csv_rows("\xFF,a\nb,c\n", true),
            "error: failed to parse CSV (file is not valid UTF-8 at 1:1) @arg0");

  testing::Loader l;
  l.world.add("/lf.csv", "a,b\n1,2\n3,4,5\n");
  l.world.add("/crlf.csv", "a,b\r\n1,2\r\n3,4,5\r\n");
  l.world.add("/bad.csv", "a\nb\nc\n\xFF\n");
  auto from = [&](const char* path, Value row_type) {
    return l.run(csv_function(), {{nullptr, Value::str(path)}, {"row-type", row_type}});
  };
  EXPECT_EQ(from("lf.csv", csv_type(ValueKind::Dict)),
            "error: failed to parse CSV (found 3 instead of 2 fields in line 3) @/lf.csv:8..8");
  EXPECT_EQ(from("crlf.csv", csv_type(ValueKind::Dict)),
            "error: failed to parse CSV (found 3 instead of 2 fields in line 3) @/crlf.csv:9..9");
  EXPECT_EQ(from("bad.csv", csv_type(ValueKind::Array)),
            "error: failed to parse CSV (file is not valid UTF-8 in bad.csv:4:1) @arg0");
}

// Data longer than the chunks it is checked in: a character across a
// chunk's end is still one character, bad bytes on either side of it are
// still found, and rows past the first few dozen (made together) keep
// their own fields in both forms.
TEST(Csv, LongDataKeepsItsCharactersAndRows) {
  constexpr size_t kChunk = 16 << 10;
  auto rows_after = [](std::string first) {
    first += ",b\n";
    for (int i = 0; i < 70; ++i) first += std::to_string(i) + ",x" + std::to_string(i) + "\n";
    return first;
  };
  for (size_t n = kChunk - 3; n <= kChunk + 1; ++n) {
    const std::string lead(n, 'a');
    testing::Loader l;
    auto read = l.call(csv_function(), {{nullptr, Value::bytes(bytes_of(rows_after(lead + "\u00e9")))}});
    ASSERT_TRUE(read.ok()) << l.outcome(read);
    ASSERT_EQ(read->as_array().size(), 71u) << n;
    EXPECT_EQ(read->as_array()[0].as_array()[0].as_str().str(), lead + "\u00e9") << n;
    EXPECT_EQ(read->as_array()[70].as_array()[1].as_str().str(), "x69") << n;
    EXPECT_EQ(csv_rows(rows_after(lead + "\xC3")),
              "error: failed to parse CSV (file is not valid UTF-8 at 1:1) @arg0")
        << n;
    EXPECT_EQ(csv_rows(rows_after(lead + "\u00e9") + "\xFF,y\n"),
              "error: failed to parse CSV (file is not valid UTF-8 at 72:1) @arg0")
        << n;
  }
  EXPECT_EQ(csv_rows(std::string(kChunk + 5, '\x80') + "\n"),
            "error: failed to parse CSV (file is not valid UTF-8 at 1:1) @arg0");

  // Names from inline ones to ones longer than any text run's room.
  auto name = [](int i) { return std::string(2 * static_cast<size_t>(i), 'n') + std::to_string(i); };
  std::string table = "id,name\n";
  for (int i = 0; i < 70; ++i) table += std::to_string(i) + "," + name(i) + "\n";
  Value kept;  // outlives the other rows
  {
    testing::Loader l;
    auto read = l.call(csv_function(), {{nullptr, Value::bytes(bytes_of(table))},
                                        {"row-type", csv_type(ValueKind::Dict)}});
    ASSERT_TRUE(read.ok()) << l.outcome(read);
    ASSERT_EQ(read->as_array().size(), 70u);
    kept = read->as_array()[33];
    auto arrays = l.call(csv_function(), {{nullptr, Value::bytes(bytes_of(table))}});
    ASSERT_TRUE(arrays.ok()) << l.outcome(arrays);
    for (int i = 0; i < 70; ++i)
      EXPECT_EQ(arrays->as_array()[static_cast<size_t>(i) + 1].as_array()[1].as_str().str(), name(i));
  }
  EXPECT_EQ(testing::one_line(repr_string(kept)), "(id: \"33\", name: \"" + name(33) + "\")");
}

// Tables of thousands of rows, made in blocks of many hundreds: every row
// keeps its own fields in both forms across the blocks' edges, and rows
// kept from the first, a middle and the last block after the rest are gone
// keep theirs (the address checker reports a block freed under them).
TEST(Csv, RowsOfManyBlocksKeepTheirFields) {
  constexpr int kRows = 5000;
  std::string table = "id,name\n";
  for (int i = 0; i < kRows; ++i) table += std::to_string(i) + ",n" + std::to_string(i) + "\n";
  for (bool dictionaries : {false, true}) {
    std::vector<Value> kept;
    {
      testing::Loader l;
      auto read = csv_call(l, table, dictionaries);
      ASSERT_TRUE(read.ok()) << l.outcome(read);
      const size_t first = dictionaries ? 0 : 1;
      ASSERT_EQ(read->as_array().size(), kRows + first);
      for (size_t i = 0; i < kRows; ++i) {
        const Value& row = read->as_array()[i + first];
        const Value& name = dictionaries ? *row.as_dict()->map.find("name") : row.as_array()[1];
        EXPECT_EQ(name.as_str().str(), "n" + std::to_string(i)) << i;
      }
      for (size_t i : {size_t{0}, size_t{2500}, size_t{kRows - 1}})
        kept.push_back(read->as_array()[i + first]);
    }
    const std::vector<std::string> want =
        dictionaries ? std::vector<std::string>{"(id: \"0\", name: \"n0\")",
                                                "(id: \"2500\", name: \"n2500\")",
                                                "(id: \"4999\", name: \"n4999\")"}
                     : std::vector<std::string>{"(\"0\", \"n0\")", "(\"2500\", \"n2500\")",
                                                "(\"4999\", \"n4999\")"};
    for (size_t k = 0; k < kept.size(); ++k)
      EXPECT_EQ(testing::one_line(repr_string(kept[k])), want[k]) << dictionaries;
  }
}

// Long fields a table repeats read as their own in both row forms,
// wherever the reader's table of texts met before collides, beside a
// quoted field whose doubled quote is folded (its text then the reader's,
// not the data's), and one kept after the rest of the rows are gone keeps
// its bytes.
TEST(Csv, RepeatedFieldsReadAsTheirOwn) {
  auto name = [](size_t i) {
    return std::string(16 + i % 130, static_cast<char>('a' + i % 26)) + std::to_string(i);
  };
  std::string table = "name,quoted\n";
  std::vector<std::string> names;
  for (size_t row = 0; row < 300; ++row) {
    const std::string n = name(row % 100);
    table += n + ",\"" + n + "\"\"\"\n";
    names.push_back(n);
  }
  for (bool dictionaries : {false, true}) {
    Value kept;
    {
      testing::Loader l;
      auto read = csv_call(l, table, dictionaries);
      ASSERT_TRUE(read.ok()) << l.outcome(read);
      const size_t first = dictionaries ? 0 : 1;
      ASSERT_EQ(read->as_array().size(), names.size() + first);
      for (size_t i = 0; i < names.size(); ++i) {
        const Value& row = read->as_array()[i + first];
        const Value& a = dictionaries ? *row.as_dict()->map.find("name") : row.as_array()[0];
        const Value& b = dictionaries ? *row.as_dict()->map.find("quoted") : row.as_array()[1];
        EXPECT_EQ(a.as_str().str(), names[i]) << i;
        EXPECT_EQ(b.as_str().str(), names[i] + "\"") << i;
      }
      kept = read->as_array()[250];
    }
    const std::string want = dictionaries ? "(name: \"" + names[250] + "\", quoted: \"" + names[250] + "\\\"\")"
                                          : "(\"" + names[249] + "\", \"" + names[249] + "\\\"\")";
    EXPECT_EQ(testing::one_line(repr_string(kept)), want);
  }
}

TEST(Csv, DelimiterAndRowTypeArguments) {
  testing::Loader l;
  Value data = Value::bytes(bytes_of("a;b\tc\n"));
  auto with = [&](const char* name, Value v) {
    return l.run(csv_function(), {{nullptr, data}, {name, v}});
  };
  EXPECT_EQ(with("delimiter", Value::str(";")), "((\"a\", \"b\\tc\"),)");
  EXPECT_EQ(with("delimiter", Value::str("\t")), "((\"a;b\", \"c\"),)");
  EXPECT_EQ(with("delimiter", Value::str("ab")), "error: expected exactly one character @arg1");
  EXPECT_EQ(with("delimiter", Value::str("")), "error: expected exactly one character @arg1");
  EXPECT_EQ(with("delimiter", Value::str("é")),
            "error: delimiter must be an ASCII character @arg1");
  EXPECT_EQ(with("delimiter", Value::integer(1)), "error: expected string, found integer @arg1");
  EXPECT_EQ(with("row-type", csv_type(ValueKind::Str)),
            "error: expected `array` or `dictionary` @arg1");
  EXPECT_EQ(with("row-type", Value::str("array")), "error: expected type, found string @arg1");
  EXPECT_EQ(
      l.run(csv_function(),
            {{nullptr, data}, {"delimiter", Value::str(",")}, {"delimiter", Value::str(";")}}),
      "((\"a\", \"b\\tc\"),)");
  EXPECT_EQ(l.run(csv_function(), {{nullptr, data}, {"quote", Value::str("'")}}),
            "error: unexpected argument: quote @arg1");
}

}  // namespace
}  // namespace orvel::library
