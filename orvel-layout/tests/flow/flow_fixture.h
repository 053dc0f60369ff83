// The flow tests' engine: a world without files, a sink, a root route, a
// routine table whose realization flattens sequences (a stand-in for the
// real one, which lives above this library's tests), and a paragraph
// layouter that cuts text into lines of four words, 11pt tall; footnote
// entries show their note's body, artifacts their body, counter updates
// only their tag and counter displays a filled block 6pt tall, 4pt wide per
// character of their pattern.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../../src/flow/flow.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/realization.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/layout/frame_item.h"

namespace orvel::layout::testing {

using namespace orvel::library;

inline constexpr double kLine = 11 * 127.0;  // a stand-in line's height
inline constexpr size_t kWordsPerLine = 4;

class EmptyWorld : public World {
 public:
  const Library& library() const override;
  SourceAnswer source(syntax::FileId) const override {
    return support::err(FileError{FileError::Kind::NotFound, "/", {}, {}});
  }
};

// Counts and records what the stand-ins were asked. Written under
// `stand_in_log_mutex()`: a document lays out its page runs on several
// threads; tests read it only once the layout has returned.
struct StandInLog {
  int paragraphs = 0;
  std::vector<ParagraphPosition> positions;
};
StandInLog& stand_in_log();
std::mutex& stand_in_log_mutex();

// The text of a paragraph's children, the text elements' in order.
std::string paragraph_text(std::span<const ContentStylePair> children);

// Text becomes lines of four words each (a line of the region's width
// when expanding, else 100 units wide), each holding one shape.
SourceResult<std::vector<Frame>> word_lines(EngineContext& engine,
                                            std::span<const ContentStylePair> children,
                                            const Locator& locator, const StyleChain& styles,
                                            Size region, bool expand, ParagraphPosition position,
                                            const ParagraphSettings& settings);

// A sequence gives one pair per child (styled children under their styles);
// a fragment of text only is inline.
SourceResult<std::vector<ContentStylePair>> flat_realize(RealizationKind kind, void* payload,
                                                         EngineContext& engine,
                                                         SplitLocator& locator,
                                                         RealizationArena& arena,
                                                         const ContentValue& content,
                                                         StyleChain styles);

const Routines& test_routines();

struct FlowEnv {
  FlowEnv();
  ~FlowEnv();
  // A fresh sink, as a new compile would have.
  void new_sink();
  std::vector<std::string> warnings() const;

  EmptyWorld world;
  std::unique_ptr<DiagnosticSink> sink;
  NestingRoute root;
  utils::Tracked<World> tracked_world{world};
  std::unique_ptr<utils::TrackedMut<DiagnosticSink>> tracked_sink;
  utils::Tracked<NestingRoute> tracked_route{root};
  EngineContext engine;
  ParagraphLayouter previous = nullptr;
};

Value text(const std::string& words);
Value seq(std::vector<Value> items);
Value par(const std::string& words);
Value v_spacing(Spacing amount, bool weak = false);
Value with_span(Value content, SpanBits span);
// The paragraph of `par("a b c")` with label 7, or with a location.
Value labelled_par();
Value located_par();
// An unbreakable black block of the size, in points.
Value filled(double height_pt, double width_pt = 50);
// A soft line frame of the height holding one shape.
Frame line_frame(double height, double width = 100);

}  // namespace orvel::layout::testing
