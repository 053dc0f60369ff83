/*
 * Pins the exact text the writers produce for floats, pretty and compact layout, string escapes
 * and the key order of records. Finite floats and badly encoded strings are also parsed again, to
 * show that the output is valid JSON. For floats the same double must come back.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "lw-json/json.h"

using lw::json::format_float;
using lw::json::Ordered;
using lw::json::Value;

TEST(JsonWrite, FloatsShortestWithFractionOrExponent) {
  // The form changes with size: 1e20 is written in full but 1e21 with an exponent, and 2e-6 is
  // plain but 1e-7 is not. The sum 0.3 + 0.6 needs 16 digits, as fewer would read back as another
  // double.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {6.0, "6.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {1.5, "1.5"},
      {-2.25, "-2.25"},
      {100.0, "100.0"},
      {0.3 + 0.6, "0.8999999999999999"},
      {1e20, "100000000000000000000.0"},
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {1e-7, "1e-7"},
      {1.25e-7, "1.25e-7"},
      {2e-6, "0.000002"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {6.125, "6.125"},
      {std::nan(""), "null"},
      {INFINITY, "null"},
      {-INFINITY, "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_float(c.value), c.text);
    // NaN and the infinities have no JSON number and become null, so there is no double to read
    // back.
    if (std::isfinite(c.value)) {
      auto back = lw::json::parse(c.text);
      ASSERT_TRUE(back.ok()) << c.text;
      EXPECT_TRUE(back->is_number_float()) << c.text;
      // -0.0 equals 0.0 in this comparison; only the text check above sees the sign.
      EXPECT_EQ(back->get<double>(), c.value) << c.text;
    }
  }
}

TEST(JsonWrite, PrettyAndCompactExactBytes) {
  auto v = lw::json::parse_ordered(
      R"({"formatVersion":1,"meta":{"title":"A \"q\"","author":""},"units":[],"settings":null,)"
      R"("e":{},"list":[1,[2,{}],{"k":true}]})");
  ASSERT_TRUE(v.ok());
  // Empty arrays and objects stay on one line, and pretty text ends with a newline, which compact
  // text lacks.
  EXPECT_EQ(lw::json::write_pretty(*v),
            "{\n"
            "  \"formatVersion\": 1,\n"
            "  \"meta\": {\n"
            "    \"title\": \"A \\\"q\\\"\",\n"
            "    \"author\": \"\"\n"
            "  },\n"
            "  \"units\": [],\n"
            "  \"settings\": null,\n"
            "  \"e\": {},\n"
            "  \"list\": [\n"
            "    1,\n"
            "    [\n"
            "      2,\n"
            "      {}\n"
            "    ],\n"
            "    {\n"
            "      \"k\": true\n"
            "    }\n"
            "  ]\n"
            "}\n");
  EXPECT_EQ(lw::json::write_compact(*v),
            R"({"formatVersion":1,"meta":{"title":"A \"q\"","author":""},"units":[],)"
            R"("settings":null,"e":{},"list":[1,[2,{}],{"k":true}]})");
  EXPECT_EQ(lw::json::write_pretty(Value::object()), "{}\n");
}

TEST(JsonWrite, StringsEscapedAndAlwaysValidUtf8) {
  // 0x7f and `/` are written unescaped. The lone 0xff and the cut-off 0xc3 each become U+FFFD,
  // three bytes in UTF-8.
  Value v = std::string("a\"\\/\b\f\n\r\t\x01\x1f\x7f") + "é€😀" + "\xff" + "x\xc3";
  EXPECT_EQ(lw::json::write_compact(v),
            "\"a\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f"
            "é€😀\xEF\xBF\xBDx\xEF\xBF\xBD\"");
  // Surrogate halves and overlong forms are not UTF-8 either.
  Value bad = std::string("\xed\xa0\x80\xc0\xaf");
  auto back = lw::json::parse(lw::json::write_compact(bad));
  ASSERT_TRUE(back.ok());
  // Five bad bytes give five replacement characters, one per byte and not one per broken sequence;
  // they overwrite all 15 blanks.
  EXPECT_EQ(back->get<std::string>(),
            std::string(5 * 3, ' ')
                .replace(0, 15, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"));
}

TEST(JsonWrite, RecordKeysDeclaredThenExtraInByteOrder) {
  Ordered record;
  record["id"] = "u1";
  record["file"] = "0001-a.json";
  lw::json::Extra extra;
  extra["zzz"] = Value{{"b", 1}, {"a", 2}};
  extra["Z"] = Value(1);
  // The record already has `id`, so this entry is skipped and `u1` stays.
  extra["id"] = Value("ignored: named already");
  lw::json::append_extra(record, extra);
  EXPECT_EQ(lw::json::write_compact(record),
            R"({"id":"u1","file":"0001-a.json","Z":1,"zzz":{"a":2,"b":1}})");
}
