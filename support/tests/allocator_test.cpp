// Built only when the executables link mimalloc: checks that it really took
// over the process's allocations rather than sitting unused beside glibc's.
#include <mimalloc.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

TEST(Allocator, MallocAndNewComeFromMimalloc) {
  void* block = std::malloc(40);
  auto object = std::make_unique<std::string>(100, 'x');  // a heap buffer of its own
  bool from_other_thread = false;
  std::thread([&] {
    auto local = std::make_unique<int[]>(64);
    from_other_thread = mi_is_in_heap_region(local.get());
  }).join();
  EXPECT_TRUE(mi_is_in_heap_region(block));
  EXPECT_TRUE(mi_is_in_heap_region(object->data()));
  EXPECT_TRUE(from_other_thread);
  std::free(block);
}

TEST(Allocator, KeepsEmptiedPagesForACompileAttempt) {
  if (std::getenv("MIMALLOC_DECOMMIT_DELAY")) GTEST_SKIP() << "set in the environment";
  EXPECT_EQ(mi_option_get(mi_option_decommit_delay), 250);
}

}  // namespace
