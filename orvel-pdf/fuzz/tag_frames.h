// The frames the tag fuzz targets build from their input: start and end
// tags of elements (some opened twice, some ends naming a location nothing
// opened), groups naming a logical parent (some never opened), and page
// breaks that close whatever groups are open.
//
// Contract: every element gets a location of its own, counted from 1 and
// salted per target so corpora stay apart; the bytes a call reads decide
// everything, so a corpus entry replays exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "orvel-library/foundations/content.h"
#include "orvel-library/layout/frame.h"

namespace orvel::pdf::fuzz {

namespace lib = orvel::library;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  bool more() const { return p_ < end_; }
  std::uint8_t byte() { return p_ < end_ ? *p_++ : 0; }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

struct TagFrames {
  TagFrames(lib::Size page, std::uint64_t salt) : page(page), salt(salt), open{lib::Frame(page)} {}

  lib::Size page;
  std::uint64_t salt;
  std::vector<lib::Value> elements;
  std::vector<lib::Frame> open;  // the page's frame, then the groups open in it
  std::vector<lib::FrameParent> parents;
  std::vector<lib::Frame> done;  // finished pages

  void push(lib::FrameItem item, double x = 0, double y = 0) {
    lib::push_frame_item(open.back(), {x, y}, std::move(item));
  }
  void tag(lib::Tag t) { push(lib::FrameItem::tag(orvel::utils::make_rc<lib::TagItem>(std::move(t)))); }

  void start(lib::Value elem, std::uint8_t bits) {
    // A few elements open twice (a located group split over two regions).
    if (!elements.empty() && bits % 11 == 0) {
      elem = elements[bits % elements.size()];
    } else {
      lib::make_content_unique(elem)->location = lib::Location{{elements.size() + 1, salt}};
      elements.push_back(elem);
    }
    lib::Tag t;
    t.kind = lib::Tag::Kind::Start;
    t.tagged = bits % 7 != 0;
    t.content = elem;
    tag(std::move(t));
  }
  void end(std::uint8_t which, std::uint8_t bits) {
    lib::Tag t;
    t.kind = lib::Tag::Kind::End;
    t.tagged = bits % 7 != 0;
    // Sometimes a location nothing opened.
    t.location = elements.empty() || bits % 13 == 0 ? unknown() : location_of(which);
    tag(std::move(t));
  }
  void open_child(std::uint8_t which, std::uint8_t bits) {
    lib::FrameParent p;
    p.location = elements.empty() ? unknown() : location_of(which);
    p.inherit = bits & 1;
    parents.push_back(p);
    open.emplace_back(page);
  }
  void close_group(bool logical) {
    if (open.size() < 2) return;
    lib::GroupItem g(std::move(open.back()));
    open.pop_back();
    if (logical && !parents.empty()) {
      g.parent = parents.back();
      parents.pop_back();
    }
    push(lib::FrameItem::group(std::move(g)));
  }
  void break_page(bool logical) {
    while (open.size() > 1) close_group(logical);
    done.push_back(std::move(open.back()));
    open.back() = lib::Frame(page);
  }

 private:
  static lib::Location unknown() { return lib::Location{{999999, 1}}; }
  lib::Location location_of(std::uint8_t which) const {
    return *elements[which % elements.size()].as_content().header->location;
  }
};

}  // namespace orvel::pdf::fuzz
