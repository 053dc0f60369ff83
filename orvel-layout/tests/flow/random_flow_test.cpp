// The flow fuzz target's model check over a fixed set of pseudo-random
// inputs, so the sanitizer build runs it without the fuzzer.
#include <gtest/gtest.h>

#include <random>

// GCC 12 with ThreadSanitizer at -O1 reports the empty numbering of the
// model's footnotes as maybe uninitialized when the element is moved; the
// optional holds nothing.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "random_flow.h"

namespace orvel::layout {
namespace {

TEST(RandomFlows, TerminateDrawEveryChildAndStayFinite) {
  std::mt19937 rng(62);
  for (int run = 0; run < 300; ++run) {
    std::vector<uint8_t> bytes(8 + rng() % 56);
    for (uint8_t& b : bytes) b = uint8_t(rng());
    auto problem = testing::check_random_flow(bytes.data(), bytes.size(), false);
    EXPECT_FALSE(problem) << "run " << run << ": " << *problem;
  }
}

// Regions of endless width or height, and endless later regions.
TEST(RandomFlows, EndlessRegionsStayFiniteOrAreRefused) {
  std::mt19937 rng(6262);
  for (int run = 0; run < 300; ++run) {
    std::vector<uint8_t> bytes(8 + rng() % 56);
    for (uint8_t& b : bytes) b = uint8_t(rng());
    auto problem = testing::check_random_flow(bytes.data(), bytes.size(), true);
    EXPECT_FALSE(problem) << "run " << run << ": " << *problem;
  }
}

// As a page's flow, with footnotes: each entry is drawn exactly once.
TEST(RandomFlows, PageFlowsPlaceEveryFootnoteAndFloatOnce) {
  std::mt19937 rng(63);
  for (int run = 0; run < 300; ++run) {
    std::vector<uint8_t> bytes(8 + rng() % 56);
    for (uint8_t& b : bytes) b = uint8_t(rng());
    auto problem = testing::check_random_flow(bytes.data(), bytes.size(), run % 2 == 1, true);
    EXPECT_FALSE(problem) << "run " << run << ": " << *problem;
  }
}

}  // namespace
}  // namespace orvel::layout
