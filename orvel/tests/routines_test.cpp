#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "orvel-library/foundations/realization.h"
#include "orvel-library/layout/frame.h"
#include "orvel/routines.h"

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
