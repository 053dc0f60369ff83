// The stand-ins the layout benchmarks run on: a world with no files and an
// empty library, a realization that only flattens sequences, and an engine
// over both whose paragraphs a benchmark's own line maker lays out, so the
// figures are those of the layout under test rather than of shaping.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "orvel-layout/flow/paragraph.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/realization.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/layout/frame_item.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/model/par.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::bench {

class NoFilesWorld : public library::World {
 public:
  library::SourceAnswer source(orvel::syntax::FileId) const override {
    return support::err(library::FileError{library::FileError::Kind::NotFound, "/", {}, {}});
  }
  const library::Library& library() const override {
    static const library::Library lib = library::make_library(
        library::new_module("global", library::Scope()), library::new_module("math", library::Scope()));
    return lib;
  }
};

inline library::SourceResult<std::vector<library::ContentStylePair>> flat_realize(
    library::RealizationKind, void*, library::EngineContext&, library::SplitLocator&,
    library::RealizationArena& arena, const library::ContentValue& content,
    library::StyleChain styles) {
  std::vector<library::ContentStylePair> out;
  const library::StyleChain* chain = arena.store_chain(styles);
  if (library::is_sequence(content.v)) {
    for (const library::Value& child :
         static_cast<const library::SequenceElem&>(*content.v.as_content().header).children.items)
      out.push_back({&arena.store(child), *chain});
  } else {
    out.push_back({&arena.store(content.v), *chain});
  }
  return out;
}

// Installs `lines` as the paragraph layouter for the engine's lifetime.
struct StandInEngine {
  explicit StandInEngine(layout::ParagraphLayouter lines)
      : tracked_world(world), tracked_sink(sink), tracked_route(route) {
    routines.realize = &flat_realize;
    engine.routines = &routines;
    engine.world = &tracked_world;
    engine.sink = &tracked_sink;
    engine.route = &tracked_route;
    previous = layout::set_paragraph_layouter(lines);
  }
  ~StandInEngine() { layout::set_paragraph_layouter(previous); }
  StandInEngine(const StandInEngine&) = delete;
  StandInEngine& operator=(const StandInEngine&) = delete;

  NoFilesWorld world;
  library::DiagnosticSink sink;
  library::NestingRoute route;
  utils::Tracked<library::World> tracked_world;
  utils::TrackedMut<library::DiagnosticSink> tracked_sink;
  utils::Tracked<library::NestingRoute> tracked_route;
  library::Routines routines;
  library::EngineContext engine;
  layout::ParagraphLayouter previous = nullptr;
};

// A paragraph laid out as one 11pt line at most `kWidthPt` wide holding a
// single shape: for benchmarks that time what sits around paragraphs.
template <int kWidthPt>
layout::SourceResult<std::vector<layout::Frame>> one_line_paragraph(
    layout::EngineContext&, std::span<const library::ContentStylePair>, const layout::Locator&,
    const layout::StyleChain&, library::Size region, bool, layout::ParagraphPosition,
    const layout::ParagraphSettings&) {
  using namespace library;
  constexpr double kPt = 127;
  Frame f(Size{std::min(region.x, kWidthPt * kPt), 11 * kPt});
  push_frame_item(f, {}, FrameItem::shape(make_rc<Shape>()));
  return std::vector<Frame>{std::move(f)};
}

inline library::Value paragraph(const std::string& words) {
  library::ParElem p;
  p.body = library::ContentValue{library::text_element_content(library::Str(words))};
  return library::make_content(std::move(p));
}

}  // namespace orvel::bench
