// One compiled expression copied, matched and released on eight threads at
// once; run under ThreadSanitizer by the test script.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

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

}  // namespace
