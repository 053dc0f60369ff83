#include "orvel-layout/pages/tag_index.h"

#include <span>

#include "orvel-library/introspection/counter.h"

namespace orvel::layout {

using library::FrameEntry;
using library::FrameItem;

namespace {

FrameTagIndex::Entry tag_step(const FrameEntry& entry) {
  const library::Tag& tag = entry.item.as_tag();
  FrameTagIndex::Entry step{FrameTagIndex::Step::Tag, tag.kind, tag.introspectable, false, false,
                            &entry, entry.pos, {}, {}, {}, {}};
  if (tag.kind == library::Tag::Kind::End) {
    step.located = tag.introspectable;
    step.location = tag.location.hash;
    step.key = tag.key;
    return step;
  }
  library::ContentRef c = tag.content.as_content();
  if (c.elem == &library::element_record<library::CounterUpdateElem>()) {
    const auto& update = static_cast<const library::CounterUpdateElem&>(*c.header);
    step.page_update = update.key.kind() == library::CounterKey::Kind::Page;
  }
  // An introspectable start without a location is left to the walks,
  // which report it; finishing a page never asks.
  if (tag.introspectable && c.header->location) {
    step.located = true;
    step.content = tag.content;
    step.location = c.header->location->hash;
    step.label = c.header->label;
  }
  return step;
}

}  // namespace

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
        steps.push_back({FrameTagIndex::Step::Close, {}, false, false, false, group, group->pos, {}, {}, {}, {}});
      continue;
    }
    const FrameEntry& entry = top.rest.front();
    top.rest = top.rest.subspan(1);
    switch (entry.item.kind()) {
      case FrameItem::Kind::Group:
        steps.push_back({FrameTagIndex::Step::Open, {}, false, false, false, &entry, entry.pos, {}, {}, {}, {}});
        open.push_back({entry.item.as_group().frame.entries(), &entry, steps.size() - 1});
        break;
      case FrameItem::Kind::Tag:
        steps.push_back(tag_step(entry));
        if (steps.back().page_update)
          index->page_updates.push_back(static_cast<uint32_t>(steps.size() - 1));
        break;
      case FrameItem::Kind::Link:
        steps.push_back({FrameTagIndex::Step::Link, {}, false, false, false, &entry, entry.pos, {}, {}, {}, {}});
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
