// Region layout: the road by which every layout routine lays nested content
// out into space. Content under a style chain is checked against the
// request, realized into (content, styles) pairs and handed to the flow
// layout, which fills the regions with one frame each.
//
// Contract: results are memoized process-wide. The key hashes the plain
// inputs (what the caller's locator resolves to, the routine table standing
// for the library, the content, the style chain, the regions, the column
// count and gutter, the traced span); the world, the introspector, the sink
// and the nesting route are tracked, so a stored result is reused only when
// every question its layout asked answers the same, and its sink writes are
// made again on reuse. A layout's errors are stored like frames; the
// request's own checks (below) come before the lookup, at every call. The
// result list is never empty.
// Nothing is held locked while a layout runs: nested layouts re-enter here.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "orvel-library/foundations/func.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/locator_child.h"

namespace orvel::layout {

using library::ContentValue;
using library::EngineContext;
using library::Frame;
using library::LayoutRegion;
using library::Locator;
using library::Regions;
using library::Rel;
using library::SourceResult;
using library::StyleChain;

using FrameList = std::vector<Frame>;

// The memoized core, with `columns` ≥ 1 columns and a gutter whose ratio is
// of the region width. The chain is taken by reference so that the hash its
// link remembers for the key outlives the call: callers laying out many
// children under one chain hash it once. Fails with "cannot expand into infinite width",
// "cannot expand into infinite height" (in that order) or "maximum layout
// depth exceeded" before anything is realized.
SourceResult<FrameList> lay_out_into_regions(EngineContext& engine, const ContentValue& content,
                                             const Locator& locator, const StyleChain& styles,
                                             const Regions& regions, size_t columns, Rel gutter);

// One column, no gutter: for layouts that break across regions.
SourceResult<FrameList> lay_out_into_regions_entry(EngineContext& engine,
                                                   const ContentValue& content,
                                                   const Locator& locator, const StyleChain& styles,
                                                   const Regions& regions);

// How far a layout's frames hold for other heights of its first region,
// the width, the horizontal expansion and the full height kept: a caller
// about to lay the content out into one region of another height may take
// the frame instead. Only a nested flow of lines, tags and relative spacing
// that did not expand vertically, made one frame and wrote nothing to the
// sink holds at all.
enum class HeightUse : uint8_t {
  // Laid out again for any other height.
  Read = 0,
  // The one frame is also the layout in one region exactly as tall as the
  // frame, expanding vertically or not.
  OwnHeight = 1,
  // Its content at the top, the one frame, its height set to the region's,
  // is also the layout in one region of any height that expands vertically.
  None = 2,
};

// As `lay_out_into_regions_entry`, telling how the frames depend on the
// first region's height (always `Read` outside a compilation).
SourceResult<FrameList> lay_out_into_regions_noting(EngineContext& engine,
                                                    const ContentValue& content,
                                                    const Locator& locator,
                                                    const StyleChain& styles,
                                                    const Regions& regions, HeightUse& use);

// Exactly one frame; a flow layout that gives another count is a broken
// invariant ("expected exactly one frame"). The single-frame layout slot of
// the routine table.
SourceResult<Frame> lay_out_single_frame(EngineContext& engine, const ContentValue& content,
                                         const Locator& locator, const StyleChain& styles,
                                         const LayoutRegion& region);

// A layout's frames as the store holds them: a reused layout's are shared
// with the stored result rather than copied, a new one's are owned. The
// frames are read only; a caller that changes one copies it (a frame's
// copy shares its item list).
class SharedFrames {
 public:
  SharedFrames() = default;
  explicit SharedFrames(FrameList own) : own_(std::move(own)) {}
  SharedFrames(std::shared_ptr<const void> keep, const FrameList& stored)
      : keep_(std::move(keep)), stored_(&stored) {}

  const FrameList& frames() const { return stored_ ? *stored_ : own_; }

 private:
  std::shared_ptr<const void> keep_;  // holds the stored result alive
  const FrameList* stored_ = nullptr;
  FrameList own_;
};

// As `lay_out_into_regions_entry`, for a caller that only reads the frames:
// a stored layout's are shared with the store rather than copied.
SourceResult<SharedFrames> lay_out_into_regions_shared(EngineContext& engine,
                                                       const ContentValue& content,
                                                       const Locator& locator,
                                                       const StyleChain& styles,
                                                       const Regions& regions);

// The children of one layout, each at its place in one split sequence and
// all under one chain, laid out as `lay_out_into_regions_entry` and
// `lay_out_single_frame` lay out the content at the place's locator. The
// key holds the place rather than the locator, so a stored layout is found
// without deriving the locator, and what every child's key shares is taken
// once. Lives within the call of the layout that made it.
class RegionChildren {
 public:
  RegionChildren(EngineContext& engine, const StyleChain& styles);
  SourceResult<FrameList> lay_out(const ContentValue& content, const library::LocatorChild& child,
                                  const Regions& regions);
  // As `lay_out`, with a reused layout's frames shared rather than copied.
  SourceResult<SharedFrames> lay_out_shared(const ContentValue& content,
                                            const library::LocatorChild& child,
                                            const Regions& regions);
  // As `lay_out`, telling how the frames depend on the first region's
  // height as `lay_out_into_regions_noting` does.
  SourceResult<FrameList> lay_out_noting(const ContentValue& content,
                                         const library::LocatorChild& child,
                                         const Regions& regions, HeightUse& use);
  SourceResult<Frame> lay_out_single(const ContentValue& content,
                                     const library::LocatorChild& child,
                                     const LayoutRegion& region);
  // As `lay_out_single`; `place_free` tells whether the layout asked the
  // document nothing and wrote nothing to the sink (stored or not): its
  // frame is then the same at every place but for the locations its tags
  // hold, which do not change its size.
  SourceResult<Frame> lay_out_single_noting(const ContentValue& content,
                                            const library::LocatorChild& child,
                                            const LayoutRegion& region, bool& place_free);
  // Whether the two contents are one as a layout's key reads content: then
  // they are one layout at each place.
  bool same_identity(const ContentValue& a, const ContentValue& b) const;

 private:
  utils::Hash128 library_hash() const;
  // The hash of what the keys of children from one split share.
  utils::Hash128 place_shared(const library::LocatorChild& child) const;
  utils::Hash128 make_place_shared(const library::LocatorChild& child) const;

  EngineContext& engine_;
  const StyleChain& styles_;
  bool memoized_ = false;
  // The route, the same for every child, was found within the layout depth.
  bool depth_within_ = false;
  mutable std::optional<utils::Hash128> library_;
  mutable std::optional<utils::Hash128> shared_;
  mutable utils::Hash128 shared_parent_;
  mutable const library::LocatorLink* shared_outer_ = nullptr;
};

// Fills the routine table's layout slot with `lay_out_single_frame`.
void install_layout_routines(library::Routines& routines);

}  // namespace orvel::layout
