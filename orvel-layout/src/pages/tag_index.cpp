#include "orvel-layout/pages/tag_index.h"

#include <span>

namespace orvel::layout {

using library::FrameEntry;
using library::FrameItem;

std::shared_ptr<const FrameTagIndex> index_frame_tags(const library::Frame& frame) {
  auto index = std::make_shared<FrameTagIndex>();
  index->list = frame.shared_items();
  std::vector<FrameTagIndex::Entry>& steps = index->steps;
  // Groups nest as deep as content does: the open ones are kept on a stack
  // of their own, each with the step count at its opening, so a group that
  // added nothing takes its opening step back.
  struct Open {
    std::span<const FrameEntry> rest;
    const FrameEntry* group;
    size_t mark;
  };
  std::vector<Open> open{{frame.entries(), nullptr, 0}};
  while (!open.empty()) {
    Open& top = open.back();
    if (top.rest.empty()) {
      const FrameEntry* group = top.group;
      size_t mark = top.mark;
      open.pop_back();
      if (!group) continue;
      if (steps.size() == mark + 1)
        steps.pop_back();
      else
        steps.push_back({FrameTagIndex::Step::Close, group});
      continue;
    }
    const FrameEntry& entry = top.rest.front();
    top.rest = top.rest.subspan(1);
    switch (entry.item.kind()) {
      case FrameItem::Kind::Group:
        steps.push_back({FrameTagIndex::Step::Open, &entry});
        open.push_back({entry.item.as_group().frame.entries(), &entry, steps.size() - 1});
        break;
      case FrameItem::Kind::Tag:
        steps.push_back({FrameTagIndex::Step::Tag, &entry});
        break;
      case FrameItem::Kind::Link:
        steps.push_back({FrameTagIndex::Step::Link, &entry});
        break;
      case FrameItem::Kind::Text:
      case FrameItem::Kind::Shape:
      case FrameItem::Kind::Image:
        break;
    }
  }
  return index;
}

}  // namespace orvel::layout
