// The index of a frame's tags and links: the entries the finished-page walks
// (page-counter updates, introspection) look for, found in one walk of the
// frame, so that those walks visit only them instead of every item again.
//
// Contract: the index holds the frame's item list it was made from, so the
// list stays shared and is never written in place again (a writer copies
// it first); the entries it points to therefore stay where they are and
// unchanged while the index lives. A walk trusts it only for that very list
// (`describes`). Steps are in item order: each tag and link, and around
// those inside a group, the group's opening and closing entry; a group
// holding neither is left out. A tag's step carries what the walks read
// of it, so they need not reach the tag itself, which would take a cache
// miss per tag on a long document.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "orvel-library/introspection/tag.h"
#include "orvel-library/layout/frame.h"

namespace orvel::layout {

struct FrameTagIndex {
  enum class Step : uint8_t { Open, Close, Tag, Link };
  struct Entry {
    Step step;
    library::Tag::Kind kind = library::Tag::Kind::Start;  // tags
    bool introspectable = false;                          // tags
    bool page_update = false;  // a tag starting an update of the page counter
    bool located = false;      // an introspectable tag whose fields below are set
    const library::FrameEntry* entry;  // the group, tag or link
    library::Point pos;                // the entry's
    // Located tags: a start's element and its location, an end's location
    // and key.
    library::Value content;
    utils::Hash128 location;
    utils::Hash128 key;
    std::optional<uint64_t> label;  // a located start's element's
  };

  library::Rc<library::FrameItems> list;
  std::vector<Entry> steps;
  // The steps that start an update of the page counter, in order: a page
  // is finished without reading the others.
  std::vector<uint32_t> page_updates;

  bool describes(const library::Frame& frame) const {
    return list && frame.shared_items().get() == list.get();
  }
};

// Walks the frame once; an empty frame gives an index that describes no
// list.
std::shared_ptr<const FrameTagIndex> index_frame_tags(const library::Frame& frame);

}  // namespace orvel::layout
