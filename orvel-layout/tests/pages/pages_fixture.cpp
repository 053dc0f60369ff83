/*
 * Turns markup into laid-out pages for tests, and pages into short strings that tests can compare.
 * Markup is evaluated to a content value, which PagesEnv hands to lay_out_page_runs together with
 * an engine context whose world, route and sink belong to the same object. The paragraph layouter
 * is set outside that context: the constructor swaps in word_lines and the destructor puts the
 * former one back, so environments that overlap must end in reverse order of their start.
 */
#include "pages_fixture.h"

#include <gtest/gtest.h>

#include "../flow/flow_fixture.h"
#include "../support/markup_eval.h"
#include "orvel-eval/eval.h"
#include "orvel-layout/flow/paragraph.h"
#include "orvel-layout/flow/region.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/foundations/show_rule.h"
#include "orvel-library/introspection/metadata.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-realize/realize.h"

namespace orvel::layout::testing {

const Routines& page_test_routines() {
  // Built once and kept for the whole run, because each engine stores only a pointer to it.
  static const Routines routines = [] {
    Routines r = eval::eval_routines();
    r.realize = &realize::realize;
    install_layout_routines(r);
    return r;
  }();
  return routines;
}

Value eval_page_markup(std::string_view markup) { return eval_markup_in(markup); }

Value with_tags_after(std::string_view markup, uint64_t element) {
  // Location and end key differ only in their second half: element 7 gets location {7, 1} and key
  // {7, 2}.
  Location at{utils::Hash128{element, 1}};
  Value located = metadata_content(Value::integer(static_cast<int64_t>(element)));
  content_set_location(located, at);
  EcoVec<Value> items;
  items.push_back(eval_page_markup(markup));
  items.push_back(tag_content(Tag{Tag::Kind::Start, true, false, located, {}, {}}));
  // An end tag has no content to read a location from, so it is given the location itself.
  items.push_back(tag_content(Tag{Tag::Kind::End, true, false, {}, at, utils::Hash128{element, 2}}));
  return content_sequence(std::move(items));
}

PagesEnv::PagesEnv() {
  new_sink();
  engine.routines = &page_test_routines();
  engine.world = &tracked_world;
  engine.route = &tracked_route;
  previous_layouter = reinterpret_cast<void*>(set_paragraph_layouter(&word_lines));
  // Drops results memoized earlier, so that none made with another layouter is found again here.
  utils::memo_evict(0);
}

PagesEnv::~PagesEnv() {
  set_paragraph_layouter(reinterpret_cast<ParagraphLayouter>(previous_layouter));
}

void PagesEnv::new_sink() {
  sink = std::make_unique<DiagnosticSink>();
  tracked_sink = std::make_unique<utils::TrackedMut<DiagnosticSink>>(*sink);
  // The wrapper is new on each call, so the engine's pointer has to be renewed with it.
  engine.sink = tracked_sink.get();
}

SourceResult<PagedDocument> PagesEnv::lay_out(std::string_view markup) {
  return lay_out_content(eval_page_markup(markup));
}

SourceResult<PagedDocument> PagesEnv::lay_out_content(const Value& content) {
  return lay_out_page_runs(engine, ContentValue{content}, StyleChain());
}

std::string PagesEnv::errors(const SourceResult<PagedDocument>& result) const {
  std::string out;
  if (!result)
    for (const Diagnostic& d : result.error()) out += std::string(d.message.view()) + "\n";
  return out;
}

size_t shape_count(const Frame& frame) {
  size_t n = 0;
  for (const FrameEntry& e : frame.entries()) {
    if (e.item.kind() == FrameItem::Kind::Shape) ++n;
    if (e.item.kind() == FrameItem::Kind::Group) n += shape_count(e.item.as_group().frame);
  }
  return n;
}

std::string page_lines(const PagedDocument& doc) {
  std::string out;
  for (const Page& p : *doc.pages) out += (out.empty() ? "" : " ") + std::to_string(shape_count(p.frame));
  return out;
}

namespace {

void dump_frame(const Frame& frame, int depth, std::string& out) {
  std::string indent(static_cast<size_t>(depth) * 2, ' ');
  out += indent + "frame " + std::to_string(frame.size.x) + "x" + std::to_string(frame.size.y) + "\n";
  for (const FrameEntry& e : frame.entries()) {
    out += indent + "  at " + std::to_string(e.pos.x) + "," + std::to_string(e.pos.y) + " ";
    switch (e.item.kind()) {
      case FrameItem::Kind::Group:
        out += "group\n";
        // Entry lines already stand two spaces in, so a nested frame goes two levels deeper, which
        // is four spaces.
        dump_frame(e.item.as_group().frame, depth + 2, out);
        break;
      case FrameItem::Kind::Tag: {
        const Tag& t = e.item.as_tag();
        out += t.kind == Tag::Kind::Start ? "start " + repr_string(t.content) : "end";
        out += "\n";
        break;
      }
      default:
        // Only the kind is written: items of one kind at the same place dump alike, whatever they
        // hold.
        out += "item " + std::to_string(static_cast<int>(e.item.kind())) + "\n";
    }
  }
}

}  // namespace

std::string dump_document(const PagedDocument& doc) {
  std::string out;
  for (const Page& p : *doc.pages) {
    out += "page " + std::to_string(p.number) + "\n";
    dump_frame(p.frame, 1, out);
  }
  out += "introspector " + std::to_string(doc.introspector->size()) + " elements, " +
         std::to_string(doc.introspector->pages()) + " pages\n";
  return out;
}

}  // namespace orvel::layout::testing
