// One compiled expression copied, matched and released on eight threads at
// once, as a value and inside selectors; run under ThreadSanitizer by the
// test script.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "orvel-library/introspection/selector_cast.h"
#include "orvel-library/text/regex.h"

using namespace orvel::library;

namespace {

TEST(RegexThreads, SharedRecordMatchedAndReleasedConcurrently) {
  auto compiled = compile_regex("(?<n>\\d+)\\s\\w+");
  ASSERT_TRUE(compiled.ok());
  Value shared = regex_value(std::move(*compiled));
  std::atomic<int> hits{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        Value copy = shared;
        const auto* re = dyn_cast<RegexRecord>(copy);
        if (re->is_match((i + t) % 2 ? "\u0663\u0664 caf\u00e9" : "no digits")) ++hits;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(hits.load(), 8 * 100);
}

// The same patterns compiled on eight threads at once, each record matched
// at once by the thread that got it.
TEST(RegexThreads, SamePatternsCompiledConcurrently) {
  std::atomic<int> hits{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        auto made = compile_regex("(?<w>\\p{Lu})\\w*" + std::to_string(i));
        if (made && (*made)->is_match("Caf\u00e9" + std::to_string(i))) ++hits;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(hits.load(), 8 * 20);
}

// Selectors made on each thread from one shared regular expression value,
// copied into an `or`, matched through the copy and released.
TEST(RegexThreads, SharedRegexSelectorClonedMatchedAndReleased) {
  Value shared = regex_value(*compile_regex("\\p{L}+\\d"));
  std::atomic<int> hits{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        auto made = value_to_selector(shared);
        if (!made) return;
        Selector both = Selector::or_({*made, *made});
        Selector copy = both;
        const Selector& first = copy.members()[0];
        if (first.regex_value()->is_match((i + t) % 2 ? "caf\u00e97" : "none")) ++hits;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(hits.load(), 8 * 100);
}

}  // namespace
