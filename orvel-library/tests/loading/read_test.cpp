#include <gtest/gtest.h>

#include "loading_fixture.h"
#include "orvel-library/foundations/bytes.h"
#include "orvel-library/loading/loaders.h"

namespace orvel::library {
namespace {

TEST(Read, TextOrBytes) {
  testing::Loader l;
  l.world.add("/notes.txt", "\xEF\xBB\xBFone\r\ntwo");
  l.world.add("/bad.txt",
              "ok\n\xE2\x82"
              "x");
  const FunctionRecord& read = read_function();
  EXPECT_EQ(l.run(read, {{nullptr, Value::str("notes.txt")}}), "\"\\u{feff}one\\r\\ntwo\"");
  EXPECT_EQ(l.run(read, {{nullptr, Value::str("notes.txt")}, {"encoding", Value::str("utf8")}}),
            "\"\\u{feff}one\\r\\ntwo\"");
  auto raw = l.call(read, {{nullptr, Value::str("notes.txt")}, {"encoding", Value::none()}});
  ASSERT_TRUE(raw && raw->is(ValueKind::Bytes));
  // The world's bytes themselves, not a copy.
  EXPECT_EQ(raw->as_bytes().get(), l.world.files.begin()->second.get());
  EXPECT_EQ(l.run(read, {{nullptr, Value::str("notes.txt")}, {"encoding", Value::str("latin1")}}),
            "error: expected \"utf8\" or none @arg1");
  EXPECT_EQ(l.run(read, {{nullptr, Value::str("bad.txt")}}),
            "error: failed to convert to string (file is not valid UTF-8 in bad.txt:2:1) @arg0");
  EXPECT_TRUE(l.call(read, {{nullptr, Value::str("bad.txt")}, {"encoding", Value::none()}}));
  EXPECT_EQ(l.run(read, {{nullptr, Value::bytes(testing::bytes_of("x"))}}),
            "error: expected path or string, found bytes @arg0");
  EXPECT_EQ(l.run(read, {}).substr(0, 29), "error: missing argument: path");
}

// Invalid bytes are found wherever they sit among runs of ASCII, which are
// checked eight bytes at a time.
TEST(Read, InvalidBytesAmongAscii) {
  struct Case {
    const char* lead;  // then `ascii` letters, the bad bytes and nine more letters
    size_t ascii;
    const char* bad;
    const char* at;
  };
  const Case cases[] = {
      {"", 0, "\xFF", "1:1"},
      {"", 7, "\xC3(", "1:8"},
      {"", 8, "\xFF", "1:9"},
      {"", 9, "\xE2\x82", "1:10"},
      {"", 16, "\xFF", "1:17"},
      {"\xC3\xA9", 14, "\xED\xA0\x80", "1:16"},
      {"aaaaaaaaaaaa\n", 10, "\xF5", "2:11"},
      // Valid sequences inside a word of ASCII, then a bad byte.
      {"ab\xC3\xA9" "cd", 5, "\xFF", "1:11"},
      {"\xE2\x80\x94", 3, "\xC3(", "1:5"},
  };
  for (const Case& c : cases) {
    std::string text = c.lead;
    text.append(c.ascii, 'a');
    text.append(c.bad);
    text.append(9, 'b');
    testing::Loader l;
    l.world.add("/bad.txt", text);
    std::string want = "error: failed to convert to string (file is not valid UTF-8 in bad.txt:";
    want.append(c.at).append(") @arg0");
    EXPECT_EQ(l.run(read_function(), {{nullptr, Value::str("bad.txt")}}), want) << c.at;
  }
}

}  // namespace
}  // namespace orvel::library
