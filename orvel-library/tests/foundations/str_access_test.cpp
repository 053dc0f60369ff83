/*
 * Tests the string methods that read text by position, cluster or code point. Calls go through
 * on_str or run, which give back the result as text or an error followed by @ and the span it
 * points at: 9 for the receiver, 10 and up for the arguments in order, 100 for the call itself.
 * Fixed examples settle the rules, and two sweeps compare first and clusters with ICU's own
 * segmentation, since both have paths that do without it. The last test runs the segmentation on
 * several threads at once.
 */
#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "str_call.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

constexpr const char* kFlag = "\U0001F1E9\U0001F1EA";      // two regional indicators
constexpr const char* kCombined = "e\u0301x";               // e, combining acute, x
constexpr const char* kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467";

// ICU's own clusters of a text, to hold the answers found without it to.
class IcuClusters {
 public:
  IcuClusters() {
    UErrorCode status = U_ZERO_ERROR;
    // The root locale keeps language-specific rules out of the reference answers.
    iter_.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    support::expect(U_SUCCESS(status) && iter_, "ICU opens a character break iterator");
  }
  // Splits a text into clusters by asking for the next boundary after the current one until none
  // is left. An empty text has no such boundary and gives an empty list.
  std::vector<std::string> of(const std::string& text) {
    UText ut = UTEXT_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    // Opened as UTF-8, so the boundaries come back as byte offsets and can be used directly in
    // substr.
    utext_openUTF8(&ut, text.data(), static_cast<int64_t>(text.size()), &status);
    iter_->setText(&ut, status);
    std::vector<std::string> out;
    for (int32_t from = 0, to; (to = iter_->following(from)) != icu::BreakIterator::DONE; from = to)
      out.push_back(text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
    utext_close(&ut);
    return out;
  }

 private:
  std::unique_ptr<icu::BreakIterator> iter_;
};

}  // namespace

// Length counts UTF-8 bytes, so a precomposed é is 2 and e with a combining acute is 3, while
// first and last return whole clusters; a carriage return with its line feed is one. An empty
// string is an error unless a default is given, and that default must itself be a string. A symbol
// is accepted as a receiver.
TEST(StrAccess, LenFirstLast) {
  EXPECT_EQ(on_str("len", ""), "0");
  EXPECT_EQ(on_str("len", "\u00e9"), "2");
  EXPECT_EQ(on_str("len", "e\u0301"), "3");
  EXPECT_EQ(on_str("first", kCombined), quoted("e\u0301"));
  EXPECT_EQ(on_str("last", kCombined), quoted("x"));
  EXPECT_EQ(on_str("first", std::string(kFamily).append("abc").c_str()), quoted(kFamily));
  EXPECT_EQ(on_str("last", std::string("abc").append(kFlag).c_str()), quoted(kFlag));
  EXPECT_EQ(on_str("first", "\r\nx"), quoted("\r\n"));
  EXPECT_EQ(on_str("last", "ab\r\n"), quoted("\r\n"));
  EXPECT_EQ(on_str("first", ""), "error: string is empty @100");
  EXPECT_EQ(on_str("last", "", {{"default", vstr("x")}}), quoted("x"));
  EXPECT_EQ(on_str("first", "", {{"default", vint(1)}}), "error: expected string, found integer @10");
  EXPECT_EQ(on_str("first", Value::symbol_single("\u2192")), quoted("\u2192"));
  EXPECT_EQ(on_str("len", vint(1)), "error: expected string, found integer @9");
}

// `first` answers a character followed by marks and then ASCII without
// ICU; it must give ICU's boundary for every kind of character, alone,
// after a letter, before a combining mark and before another character.
TEST(StrAccess, FirstAgreesWithIcu) {
  IcuClusters icu;
  // Takes the front of the list, so the text must not be empty.
  auto icu_first = [&](const std::string& text) { return icu.of(text).front(); };
  const std::pair<UChar32, UChar32> ranges[] = {
      {0x80, 0x2FFF},      {0xA800, 0xABFF},    {0xAC00, 0xAC40},  {0xD7B0, 0xD7FF},
      {0xFE00, 0xFE2F},    {0x11000, 0x111FF},  {0x1F1E6, 0x1F1FF}, {0x1F300, 0x1F3FF},
      {0x1F900, 0x1F9FF},  {0xE0000, 0xE007F}};
  int wrong = 0;
  for (auto [lo, hi] : ranges) {
    for (UChar32 c = lo; c <= hi; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      char buf[4];
      int32_t len = 0;
      // Writes without a bounds check and moves len forward; four bytes suffice for the longest
      // UTF-8 form.
      U8_APPEND_UNSAFE(buf, len, c);
      std::string ch(buf, static_cast<size_t>(len));
      // The last text puts the character after a Devanagari consonant and virama, where whether
      // the cluster continues depends on what precedes the virama.
      for (const std::string& text : {ch + "a", "e" + ch + "a", ch + "\u0301a", ch + ch + "a",
                                      "\u0915\u094D" + ch}) {
        // The counter goes up at each mismatch, but only the first nine are printed; the check
        // after the loops still sees the full number.
        if (on_str("first", text.c_str()) != quoted(icu_first(text).c_str()) && ++wrong < 10)
          ADD_FAILURE() << "first of U+" << std::hex << c << " in " << text;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// `clusters` walks plain ASCII without ICU, a batch of bounds at a time:
// its pieces are ICU's for every ASCII character before every kind of
// follower, alone, at the end of the text and in a text of many batches.
TEST(StrAccess, ClustersAgreeWithIcu) {
  IcuClusters icu;
  // Rebuilds the text that on_str gives for an array: pieces in quotes without escapes, and a
  // trailing comma when there is just one.
  auto icu_clusters = [&](const std::string& text) {
    std::vector<std::string> pieces = icu.of(text);
    std::string out = "(";
    for (size_t i = 0; i < pieces.size(); ++i) out += (i ? ", \"" : "\"") + pieces[i] + "\"";
    return out + (pieces.size() == 1 ? ",)" : ")");
  };
  // Passes a Str built from the whole std::string, because the first character may be a zero byte,
  // at which a C string would end.
  auto ours = [](const std::string& text) { return on_str("clusters", Value::str(Str(text))); };
  const char* followers[] = {"",
                             "a",
                             " ",
                             "\r",
                             "\n",
                             "\x7f",
                             "\u0301",
                             "\u00e9",
                             "\u200d",
                             "\u0903",
                             "\u0600",
                             "\u1100",
                             "\u0915\u094D\u0937",
                             "\U0001F1E9\U0001F1EA"};
  std::string long_text;
  int wrong = 0;
  for (int c = 0; c < 128; ++c) {
    for (const char* f : followers) {
      std::string text = std::string(1, static_cast<char>(c)) + f;
      // The leading carriage return tests the pair with a line feed: when the character is a line
      // feed, the two must form one cluster.
      for (const std::string& t : {text, text + "b", "\r" + text})
        if (ours(t) != icu_clusters(t) && ++wrong < 10) ADD_FAILURE() << "clusters of " << t;
      // Collects all 128 * 14 = 1792 combinations into one text, where clusters may also form
      // across neighbouring pieces.
      long_text += text;
    }
  }
  EXPECT_EQ(ours(long_text), icu_clusters(long_text));
  EXPECT_EQ(wrong, 0);
}

// Indices are byte offsets and negative ones count from the end: -1 in a text of length 3 is 2,
// while -4 falls before the start. An index equal to the length is out of bounds, and the error
// repeats the index as it was given. Unlike for first, the default may be of another type.
TEST(StrAccess, At) {
  EXPECT_EQ(on_str("at", "abc", {{nullptr, vint(3)}}),
            "error: no default value was specified and string index out of bounds (index: 3, "
            "len: 3) @100");
  EXPECT_EQ(on_str("at", "abc", {{nullptr, vint(3)}, {"default", vint(7)}}), "7");
  EXPECT_EQ(on_str("at", "abc", {{nullptr, vint(-1)}}), quoted("c"));
  EXPECT_EQ(on_str("at", "abc", {{nullptr, vint(-4)}, {"default", Value::none()}}), "none");
  EXPECT_EQ(on_str("at", "abc", {{nullptr, vint(-4)}}),
            "error: no default value was specified and string index out of bounds (index: -4, "
            "len: 3) @100");
  // A position inside a character fails even with a default.
  EXPECT_EQ(on_str("at", "\u00e9", {{nullptr, vint(1)}, {"default", vint(0)}}),
            "error: string index 1 is not a character boundary @100");
  // The cluster of the rest of the text: a lone combining mark here.
  EXPECT_EQ(on_str("at", kCombined, {{nullptr, vint(1)}}), quoted("\u0301"));
  // The letter takes one byte and each regional indicator four, so index 5 is the second
  // indicator. Segmentation starts afresh there and pairs it with the third, although in the whole
  // text it belongs to the first.
  EXPECT_EQ(on_str("at", "a\U0001F1E9\U0001F1EA\U0001F1EB", {{nullptr, vint(5)}}),
            quoted("\U0001F1EA\U0001F1EB"));
  EXPECT_EQ(on_str("at", "abc", {}), "error: missing argument: index @100");
}

TEST(StrAccess, Slice) {
  // A start equal to the length is allowed and gives an empty string, as does an end before the
  // start. An end of none counts as not given, so it may stand beside count.
  struct Case {
    std::initializer_list<std::pair<const char*, Value>> args;
    std::string expected;
  } cases[] = {
      {{{nullptr, vint(1)}}, quoted("bc")},
      {{{nullptr, vint(-1)}}, quoted("c")},
      {{{nullptr, vint(3)}}, quoted("")},
      {{{nullptr, vint(4)}}, "error: string index out of bounds (index: 4, len: 3) @100"},
      {{{nullptr, vint(2)}, {nullptr, vint(1)}}, quoted("")},
      {{{nullptr, vint(1)}, {"count", vint(1)}}, quoted("b")},
      {{{nullptr, vint(1)}, {nullptr, vint(2)}, {"count", vint(1)}},
       "error: `end` and `count` are mutually exclusive @100"},
      {{{nullptr, vint(1)}, {nullptr, Value::none()}, {"count", vint(1)}}, quoted("b")},
      // start + count past the 64-bit range saturates and is out of bounds.
      {{{nullptr, vint(1)}, {"count", vint(INT64_MAX)}},
       "error: string index out of bounds (index: 9223372036854775807, len: 3) @100"},
      {{{nullptr, vint(0)}, {"count", vint(INT64_MIN)}},
       "error: string index out of bounds (index: -9223372036854775808, len: 3) @100"},
      {{{nullptr, vint(1)}, {nullptr, vstr("x")}},
       "error: expected integer or none, found string @11"},
  };
  for (const Case& c : cases) EXPECT_EQ(on_str("slice", "abc", c.args), c.expected);
  // The count is added to the start before negative values are resolved: 1 - 2 = -1, which counts
  // from the end as 5 - 1 = 4, so bytes 1 to 4 remain.
  EXPECT_EQ(on_str("slice", "hello", {{nullptr, vint(1)}, {"count", vint(-2)}}), quoted("ell"));
  EXPECT_EQ(on_str("slice", "\u00e9a", {{nullptr, vint(1)}}),
            "error: string index 1 is not a character boundary @100");
}

TEST(StrAccess, ClustersAndCodepoints) {
  EXPECT_EQ(on_str("clusters", kFlag), "(" + quoted(kFlag) + ",)");
  EXPECT_EQ(on_str("codepoints", kFlag), "(\"\U0001F1E9\", \"\U0001F1EA\")");
  EXPECT_EQ(on_str("clusters", "a\u0301b\r\nc"), "(\"a\u0301\", \"b\", \"\r\n\", \"c\")");
  EXPECT_EQ(on_str("clusters", ""), "()");
  EXPECT_EQ(on_str("codepoints", "e\u0301"), "(\"e\", \"\u0301\")");
  // Reverses by cluster, so the accent stays on its letter.
  EXPECT_EQ(on_str("rev", "a\u0301b"), quoted("ba\u0301"));
}

TEST(StrAccess, UnicodeConversions) {
  // Both are looked up in the scope of the string type and run without a receiver, so the
  // character or number is the first argument.
  const FunctionRecord& to = scope_function(str_type_scope(), "to-unicode");
  const FunctionRecord& from = scope_function(str_type_scope(), "from-unicode");
  EXPECT_EQ(run(to, {{nullptr, vstr("a")}}), "97");
  EXPECT_EQ(run(to, {{nullptr, vstr("\U0001F600")}}), "128512");
  EXPECT_EQ(run(to, {{nullptr, vstr("ab")}}), "error: expected exactly one character @10");
  EXPECT_EQ(run(to, {{nullptr, vstr("")}}), "error: expected exactly one character @10");
  EXPECT_EQ(run(to, {{nullptr, vint(1)}}), "error: expected string, found integer @10");
  EXPECT_EQ(run(to, {}), "error: missing argument: character @100");
  EXPECT_EQ(run(from, {{nullptr, vint(97)}}), quoted("a"));
  // 55296 is 0xD800, the first surrogate, and 1114112 lies one past the last code point. Both fit
  // the integer type and are refused by the function itself, at the call's span; -1 and 2^32
  // already fail as arguments, at span 10.
  EXPECT_EQ(run(from, {{nullptr, vint(55296)}}), "error: 0xd800 is not a valid codepoint @100");
  EXPECT_EQ(run(from, {{nullptr, vint(1114112)}}), "error: 0x110000 is not a valid codepoint @100");
  EXPECT_EQ(run(from, {{nullptr, vint(-1)}}), "error: number must be at least zero @10");
  EXPECT_EQ(run(from, {{nullptr, vint(4294967296)}}), "error: number too large @10");
}

TEST(StrAccess, Normalize) {
  EXPECT_EQ(on_str("normalize", "\u00e9", {{"form", vstr("nfd")}}), quoted("e\u0301"));
  // Without a form the result is NFC, which composes the letter and its accent.
  EXPECT_EQ(on_str("normalize", "e\u0301"), quoted("\u00e9"));
  // The compatibility form first turns the long s into a plain s, which can then combine with the
  // accent.
  EXPECT_EQ(on_str("normalize", "\u017f\u0301", {{"form", vstr("nfkc")}}), quoted("\u015b"));
  EXPECT_EQ(on_str("normalize", "\ufb01", {{"form", vstr("nfkd")}}), quoted("fi"));
  EXPECT_EQ(on_str("normalize", "a", {{"form", vstr("NFC")}}),
            "error: expected \"nfc\", \"nfd\", \"nfkc\", or \"nfkd\" @10");
  // Text already in the form is the same buffer.
  Str normal("a text long enough for the heap, already in NFC");
  auto r = call_method(str_type_scope(), "normalize", Value::str(normal), {});
  ASSERT_TRUE(r);
  // Compares addresses, not contents. The text has to be long for this, since a short one stored
  // inside the Str would sit at a different address in each copy.
  EXPECT_EQ(r->as_str().data(), normal.data());
}

// Each thread segments with its own iterator, so texts never mix.
TEST(StrAccess, ClustersOnManyThreads) {
  const char* texts[] = {"e\u0301x\U0001F1E9\U0001F1EA", "\u0915\u094D\u0937a", "ab\r\ncd"};
  // The expected answers are computed on this thread before the others start, so the workers only
  // read them.
  std::string expected[3], last[3];
  for (int i = 0; i < 3; ++i) {
    expected[i] = on_str("clusters", texts[i]);
    last[i] = on_str("last", texts[i]);
  }
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 6; ++t) {
    // The thread number is captured by value because the loop goes on changing t while the thread
    // runs.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        // Threads with neighbouring numbers work on different texts in the same round, so state
        // shared between them would show up as a wrong answer.
        int i = (t + round) % 3;
        if (on_str("clusters", texts[i]) != expected[i]) ++wrong;
        if (on_str("last", texts[i]) != last[i]) ++wrong;
      }
    });
  }
  // Joined before the count is read, and before the locals that the threads hold by reference go
  // away.
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}
