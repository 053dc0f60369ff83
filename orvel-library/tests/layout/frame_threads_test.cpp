// Frames that share one item list, copied, changed and released on eight
// threads at once; run under ThreadSanitizer by the test script.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "orvel-library/layout/frame.h"

using namespace orvel::library;

TEST(FrameThreads, SharedListsCopyOnWriteConcurrently) {
  Frame shared = frame_new({100, 100});
  for (int i = 0; i < 50; ++i) push_frame_item(shared, {double(i), 0}, FrameItem::shape(make_rc<Shape>()));
  Frame group_holder = frame_new({100, 100});
  Frame hard = shared;
  hard.kind = FrameKind::Hard;
  push_child_frame(group_holder, {1, 1}, std::move(hard));  // a group over the same list

  std::vector<std::thread> threads;
  std::vector<size_t> counts(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        Frame mine = shared;
        push_frame_item(mine, {}, FrameItem::tag(make_rc<TagItem>()));
        Frame parent = frame_new({200, 200});
        push_child_frame(parent, {double(t), 0}, Frame(group_holder));
        push_child_frame(parent, {0, 0}, std::move(mine));
        retain_frame_tags(parent.items_mut());
        resize_frame_aligned(parent, {220, 200}, FixedAlignment::Center, FixedAlignment::Start);
        counts[t] += parent.item_count();
        shared.hash_cell()->get();
      }
    });
  }
  for (auto& th : threads) th.join();
  for (size_t c : counts) EXPECT_EQ(c, 100u);  // only the pushed tag survives each time
  EXPECT_EQ(shared.item_count(), 50u);
  EXPECT_EQ(group_holder.entries()[0].item.as_group().frame.item_count(), 50u);
}
