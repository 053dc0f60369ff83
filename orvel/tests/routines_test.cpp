#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "orvel-library/foundations/realization.h"
#include "orvel-library/layout/frame.h"
#include "orvel/routines.h"
#include "orvel/standard_library.h"

namespace lib = orvel::library;

TEST(Routines, EverySlotIsFilled) {
  lib::Routines table;
  lib::Routines& filled = orvel::fill_routine_table(table);
  EXPECT_EQ(&filled, &table);
  EXPECT_NE(table.eval_string, nullptr);
  EXPECT_NE(table.call_closure, nullptr);
  EXPECT_NE(table.realize, nullptr);
  EXPECT_NE(table.layout_frame, nullptr);
}

TEST(Routines, ThreadsAskingAtOnceShareOneFilledTable) {
  std::vector<const lib::Routines*> seen(4);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = &orvel::engine_routines(); });
  for (auto& t : threads) t.join();
  for (const lib::Routines* r : seen) {
    EXPECT_EQ(r, seen[0]);
    EXPECT_NE(r->realize, nullptr);
    EXPECT_NE(r->layout_frame, nullptr);
  }
}

// Evaluation runs with the table the library carries, so library code
// called while a file is evaluated (a tiling laying out its body) reaches
// layout; the evaluator's own table has no layout slot.
TEST(Routines, TheStandardLibrariesCarryTheEngineTable) {
  EXPECT_EQ(orvel::standard_library().routines, &orvel::engine_routines());
  EXPECT_EQ(orvel::html_standard_library().routines, &orvel::engine_routines());
  EXPECT_EQ(orvel::build_standard_library().routines, &orvel::engine_routines());
}
