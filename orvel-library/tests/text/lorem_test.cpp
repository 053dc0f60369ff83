/*
 * Checks the blind text generator, first by direct calls and then through the native function that
 * `run` calls with a list of arguments. The direct checks cover the word count, the closing full
 * stop and equal output on eight threads, the last ones the accepted range and the error texts.
 */
#include "orvel-library/text/lorem.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "../foundations/native_call.h"

using namespace orvel::library;
using namespace orvel::library::testing;

TEST(BlindText, CountsAndFinish) {
  EXPECT_EQ(generate_blind_text(0), "");
  EXPECT_EQ(generate_blind_text(1), "Lorem.");
  EXPECT_EQ(generate_blind_text(2), "Lorem ipsum.");
  const std::string long_text = generate_blind_text(500);
  // Counts each step from a space to another byte, so "Lorem ipsum." gives 2. The dash is three
  // bytes in UTF-8 and is jumped whole, which leaves `in_word` false from the space before it.
  size_t words = 0;
  bool in_word = false;
  for (size_t i = 0; i < long_text.size();) {
    // The en dash stands between spaces and is no word.
    if (long_text.compare(i, 3, "\u2013") == 0) {
      i += 3;
      continue;
    }
    const bool letter = long_text[i] != ' ';
    if (letter && !in_word) ++words;
    in_word = letter;
    ++i;
  }
  EXPECT_EQ(words, 500u);
  EXPECT_EQ(long_text.back(), '.');
  EXPECT_EQ(long_text.find(",."), std::string::npos);
}

TEST(BlindText, SameCountSameTextOnEveryThread) {
  const std::string expected = generate_blind_text(300);
  std::vector<std::string> got(8);
  std::vector<std::thread> threads;
  // The vector has its full size before the threads start, so each writes to its own element and
  // nothing is reallocated. The joins must come before the comparison reads them.
  for (size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&got, i] { got[i] = generate_blind_text(300); });
  for (auto& t : threads) t.join();
  for (const std::string& g : got) EXPECT_EQ(g, expected);
}

TEST(BlindText, Arguments) {
  EXPECT_EQ(run(lorem_function(), {{nullptr, Value::integer(2)}}), "\"Lorem ipsum.\"");
  EXPECT_EQ(run(lorem_function(), {{nullptr, Value::integer(-1)}}),
            "error: number must be at least zero @10");
  // One past the largest accepted count, which the message gives as 1000000.
  EXPECT_EQ(run(lorem_function(), {{nullptr, Value::integer(1000001)}}),
            "error: number must be at most 1000000 @10");
  EXPECT_EQ(run(lorem_function(), {}), "error: missing argument: words @100");
  EXPECT_EQ(run(lorem_function(), {{nullptr, Value::str(Str("3"))}}),
            "error: expected integer, found string @10");
}
