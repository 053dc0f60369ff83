// The page tests' engine: markup through the evaluator and the real
// realization, laid out into pages with the flow tests' stand-in lines
// (four words a line, 11pt tall), so page counts follow from word counts.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../support/markup_eval.h"
#include "orvel-layout/pages/document.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/nesting_route.h"
#include "../support/units.h"

namespace orvel::layout::testing {

using namespace orvel::library;

inline constexpr double kMm = 360;

using MarkupWorld = NoFilesWorld;

const Routines& page_test_routines();
Value eval_page_markup(std::string_view markup);
// The start and end tags of a located element that shows as nothing, as
// realization leaves them, after the content of `markup`.
Value with_tags_after(std::string_view markup, uint64_t element);

struct PagesEnv {
  PagesEnv();
  ~PagesEnv();
  // A fresh sink, as a new compile attempt would have.
  void new_sink();
  SourceResult<PagedDocument> lay_out(std::string_view markup);
  SourceResult<PagedDocument> lay_out_content(const Value& content);
  std::string errors(const SourceResult<PagedDocument>& result) const;

  MarkupWorld world;
  std::unique_ptr<DiagnosticSink> sink;
  NestingRoute root;
  utils::Tracked<World> tracked_world{world};
  std::unique_ptr<utils::TrackedMut<DiagnosticSink>> tracked_sink;
  utils::Tracked<NestingRoute> tracked_route{root};
  EngineContext engine;
  void* previous_layouter = nullptr;
};

// The number of stand-in lines on a page (shapes anywhere in its frame).
size_t shape_count(const Frame& frame);
// Each page's count of stand-in lines, as "3 0 2".
std::string page_lines(const PagedDocument& doc);
// A text of every item of a frame, nested groups indented: for comparing
// documents laid out twice.
std::string dump_document(const PagedDocument& doc);

}  // namespace orvel::layout::testing
