// A flow's model check driven by bytes (each byte one choice, zeros once
// they run out): random sequences of sized blocks, breakable blocks,
// spacing, column breaks, flushes, overlays and floats laid out into a
// random region sequence. The layout must come back (or fail with one of
// the region checks), with finite frames at finite positions, every
// unbreakable block and every placed body drawn exactly once and every
// breakable block at least once. Each child's fill is told apart by its
// width: child i is i + 1 pt wide. As a page's flow (`page`), laid out in
// one to three columns, some flushes become blocks holding footnote
// markers (several in a breakable block, a footnote within a footnote, an
// entry tall enough to spill over columns) and some floats are
// parent-scoped or carry a footnote in their body; every entry (note n's
// body is n + 1 pt wide) must be drawn exactly once too, a spilling one at
// least once; its regions are a page run's: one size repeated, expanding
// where it is finite.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "orvel-layout/flow/region.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/columns.h"
#include "orvel-library/layout/pagebreak.h"
#include "orvel-library/layout/place.h"
#include "orvel-library/model/footnote.h"

namespace orvel::layout::testing {

struct FlowBytes {
  const uint8_t* data;
  size_t size, at = 0;
  uint8_t next() { return at < size ? data[at++] : 0; }
};

// With `infinite` false, the largest length is 20,000 pt instead.
inline double flow_length_of(uint8_t b, bool infinite) {
  const double pt[] = {0,  1,   10,   30,
                       80, 300, 5000, infinite ? std::numeric_limits<double>::infinity() : 20000};
  return pt[b & 7] * 127;
}

inline Value filled_block(size_t index, double height_pt, bool breakable) {
  BlockElem b;
  b.width = Smart<Rel>::of(Rel{Length::pt(double(index + 1)), {}});
  b.height = Sizing::of_rel(Rel{Length::pt(height_pt), {}});
  b.fill = std::optional<Paint>(Paint::black());
  b.breakable = breakable;
  return make_content(std::move(b));
}

// How often each child's fill was drawn, by child index.
inline bool count_fills(const Frame& frame, std::map<size_t, size_t>& seen) {
  if (!size_is_finite(frame.size)) return false;
  for (const FrameEntry& e : frame.entries()) {
    if (!std::isfinite(e.pos.x) || !std::isfinite(e.pos.y)) return false;
    if (e.item.kind() == FrameItem::Kind::Group) {
      if (!count_fills(e.item.as_group().frame, seen)) return false;
    } else if (e.item.kind() == FrameItem::Kind::Shape) {
      const Shape& s = e.item.as_shape();
      if (s.fill && s.geometry.kind == Geometry::Kind::Rect)
        ++seen[size_t(std::lround(s.geometry.rect.x / 127)) - 1];
    }
  }
  return true;
}

// The start tag of located footnote `note` whose body is `body`.
inline Value footnote_marker(size_t note, Value body) {
  FootnoteElem f;
  f.body.content = ContentValue{std::move(body)};
  Value footnote = make_content(std::move(f));
  make_content_unique(footnote)->location = Location{utils::Hash128{note + 1, 0x666e6f74}};
  Tag t;
  t.kind = Tag::Kind::Start;
  t.introspectable = true;
  t.content = std::move(footnote);
  return tag_content(std::move(t));
}

inline Value block_of(std::vector<Value> children, bool breakable) {
  BlockElem b;
  b.body = BlockBody(BlockContents(ContentValue{seq(std::move(children))}));
  b.breakable = breakable;
  return make_content(std::move(b));
}

// A block holding the start tag of a footnote with a located body.
inline Value block_with_footnote(size_t index, double height_pt, size_t note) {
  return block_of({footnote_marker(note, filled_block(note, height_pt, false)),
                   filled_block(index, 5, false)},
                  false);
}

// Empty when the layout keeps its promises, else what it broke.
inline std::optional<std::string> check_random_flow(const uint8_t* data, size_t size,
                                                    bool infinite = true, bool page = false) {
  FlowBytes in{data, size};
  const uint8_t head = in.next();
  Regions regions;
  regions.size = Size{flow_length_of(in.next() | 2, infinite), flow_length_of(in.next(), infinite)};
  regions.full = regions.size.y;
  regions.expand = Axes<bool>{(head & 1) != 0, (head & 2) != 0};
  for (uint8_t n = in.next() & 3; n > 0; --n)
    regions.backlog.push_back(flow_length_of(in.next(), infinite));
  if (head & 4) regions.last = flow_length_of(in.next(), infinite);
  size_t columns = 1;
  if (page) {
    // A page run's regions: one page size repeated.
    regions.expand = {std::isfinite(regions.size.x), std::isfinite(regions.size.y)};
    regions.backlog.clear();
    regions.last = regions.size.y;
    columns = 1 + (head >> 3) % 3;
  }

  enum class Expect { Once, AtLeastOnce };
  std::map<size_t, Expect> expected;
  std::vector<Value> children;
  const double heights_pt[] = {1, 5, 20, 45, 90, 150, 400, 2000};
  // Notes are numbered from kNotes, three per child; the pieces of a
  // breakable block holding markers from kPieces, three per child.
  constexpr size_t kNotes = 100, kPieces = 300;
  auto add_footnotes = [&](size_t i, double h, uint8_t kind) {
    const size_t note = kNotes + 3 * i;
    const double body_h = heights_pt[(kind >> 2) & 7];
    switch (kind & 3) {
      case 0:  // one marker in an unbreakable block
        children.push_back(block_with_footnote(i, body_h, note));
        expected[i] = Expect::Once;
        expected[note] = Expect::Once;
        break;
      case 1: {  // up to three markers between the pieces of a breakable block
        std::vector<Value> body;
        for (size_t k = 0; k <= size_t(kind >> 5) % 3; ++k) {
          body.push_back(filled_block(kPieces + 3 * i + k, h, true));
          expected[kPieces + 3 * i + k] = Expect::AtLeastOnce;
          body.push_back(footnote_marker(note + k, filled_block(note + k, body_h, false)));
          expected[note + k] = Expect::Once;
        }
        children.push_back(block_of(std::move(body), true));
        break;
      }
      case 2: {  // a footnote within a footnote
        Value inner = footnote_marker(note + 1, filled_block(note + 1, body_h, false));
        children.push_back(block_of(
            {footnote_marker(note, seq({filled_block(note, h, false), std::move(inner)})),
             filled_block(i, 5, false)},
            false));
        expected[i] = Expect::Once;
        expected[note] = Expect::Once;
        expected[note + 1] = Expect::Once;
        break;
      }
      case 3: {  // an entry that may spill over columns and pages
        // At most 180pt, so that pages of a point stay few.
        const double tall = std::min(body_h, 45.0) * 4;
        children.push_back(block_of(
            {footnote_marker(note, filled_block(note, tall, true)), filled_block(i, 5, false)},
            false));
        expected[i] = Expect::Once;
        expected[note] = Expect::AtLeastOnce;
        break;
      }
    }
  };
  for (size_t i = 0; i < 40 && in.at < in.size; ++i) {
    const uint8_t op = in.next();
    const double h = heights_pt[(op >> 3) & 7];
    switch (op % 8) {
      case 0:
      case 1:
        children.push_back(filled_block(i, h, false));
        expected[i] = Expect::Once;
        break;
      case 2:
        children.push_back(filled_block(i, h, true));
        expected[i] = Expect::AtLeastOnce;
        break;
      case 3:
        children.push_back(v_spacing(op & 0x40 ? Spacing::of_fr(Fr{double((op >> 3) & 3) + 0.5})
                                               : Spacing::of_rel(Rel{Length::pt(h), {}}),
                                     op & 0x80));
        break;
      case 4: {
        ColbreakElem brk;
        brk.weak = (op & 0x40) != 0;
        children.push_back(make_content(std::move(brk)));
        break;
      }
      case 5:
        if (page && (op & 0x40)) {
          add_footnotes(i, h, in.next());
        } else {
          children.push_back(make_content(FlushElem{}));
        }
        break;
      case 6:
      case 7: {
        PlaceElem p;
        const bool floating = op % 8 == 7;
        using V = VerticalAlignment;
        const uint8_t side = (op >> 6) % 3;
        if (floating && side == 2)
          p.alignment = SmartAlignment::auto_();
        else
          p.alignment = SmartAlignment::of(Alignment::vertical(side == 0 ? V::Top : V::Bottom));
        p.float_ = floating;
        p.clearance = Length::pt(double((op >> 3) & 7) * 3);
        p.body = ContentValue{filled_block(i, h, false)};
        if (page && floating) {
          const uint8_t extra = in.next();
          if (extra & 1) p.scope_ = PlaceScope::Parent;
          // A float's footnotes are placed with it.
          if (extra & 2) {
            const size_t note = kNotes + 3 * i;
            p.body = ContentValue{block_of(
                {footnote_marker(note, filled_block(note, heights_pt[(extra >> 2) & 7], false)),
                 filled_block(i, h, false)},
                false)};
            expected[note] = Expect::Once;
          }
        }
        Value v = make_content(std::move(p));
        // Floats are placed by their location.
        make_content_unique(v)->location = Location{utils::Hash128{i + 1, 0x666c6f77}};
        children.push_back(std::move(v));
        expected[i] = Expect::Once;
        break;
      }
    }
  }

  FlowEnv env;
  SourceResult<FrameList> frames = support::err(library::DiagList{});
  if (page) {
    std::vector<ContentStylePair> pairs;
    for (const Value& v : children) pairs.push_back({&v, StyleChain()});
    SplitLocator locator(Locator{});
    frames = gather_flow_items(env.engine, pairs, locator, StyleChain(), regions, columns,
                               Rel{Length::pt(4), {}}, FlowMode::Root);
  } else {
    frames = lay_out_into_regions_entry(env.engine, ContentValue{seq(children)}, Locator{},
                                        StyleChain(), regions);
  }
  if (!frames) {
    const std::string message = frames.error()[0].message.str();
    if (message == "cannot expand into infinite width" ||
        message == "cannot expand into infinite height")
      return std::nullopt;
    return "unexpected failure: " + message;
  }
  if (frames->empty()) return "no frames";
  std::map<size_t, size_t> seen;
  for (const Frame& f : *frames)
    if (!count_fills(f, seen)) return std::string("a frame that is not finite");
  for (const auto& [index, expect] : expected) {
    const size_t n = seen[index];
    if (expect == Expect::Once ? n != 1 : n < 1)
      return "child " + std::to_string(index) + " drawn " + std::to_string(n) + " times";
  }
  for (const auto& [index, n] : seen)
    if (!expected.count(index)) return "a fill of no child: " + std::to_string(index);
  return std::nullopt;
}

}  // namespace orvel::layout::testing
