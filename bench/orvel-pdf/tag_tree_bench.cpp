// The tag tree's build pass over a novel-sized document: 288 pages of
// about 104 tagged tag items each (paragraphs with strong and emphasized
// runs, a heading per chapter, header and footer artifacts, and a strong
// run crossing a paragraph end on every page), about 30,000 in all.
#include <benchmark/benchmark.h>

#include <vector>

#include "orvel-library/foundations/content.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/model/emph.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/pdf/artifact.h"
#include "orvel-pdf/tags/build_groups.h"

namespace orvel::pdf {
namespace {

namespace lib = library;
using lib::Value;

// Builds 288 frames of tagged content, then times build_groups_in_frame over them and the closing
// finish_tag_tree_build. Pages gives each element its own location and puts shapes between start
// and end tags; a start tag carries the element, an end tag only its location, so both must be
// made from the same Value. One Pages object makes all the frames, because its counter is what
// keeps locations distinct across pages. The frames are made once before the timing and read by
// each iteration with a new TagTreeBuilder.
class Pages {
 public:
  Value located(Value v) {
    // The counter is raised before use, so the first location is 1 and no two calls on one Pages
    // give the same.
    lib::make_content_unique(v)->location = lib::Location{{++next_, 0x6e6f76}};
    return v;
  }
  // E needs a body whose v takes content, as the heading, paragraph, strong and emphasis elements
  // here have.
  template <class E>
  Value elem() {
    E e;
    e.body.v = lib::text_element_content("Salt");
    return located(lib::make_content(std::move(e)));
  }
  void start(lib::Frame& f, const Value& e) {
    lib::Tag t;
    t.tagged = true;
    t.content = e;
    push(f, std::move(t));
  }
  void end(lib::Frame& f, const Value& e) {
    lib::Tag t;
    t.kind = lib::Tag::Kind::End;
    t.tagged = true;
    // Reads the location without a check, so e must have come through located.
    t.location = *e.as_content().header->location;
    push(f, std::move(t));
  }
  // An empty shape stands in for text; it is not a tag and does not add to the count.
  void text(lib::Frame& f) { lib::push_frame_item(f, {}, lib::FrameItem::shape(utils::make_rc<lib::Shape>())); }

  lib::Frame page(int number) {
    lib::Frame f(lib::Size{400 * 127.0, 600 * 127.0});
    const Value header = located(lib::artifact_content(lib::ArtifactKind::Header, lib::text_element_content("H")));
    start(f, header);
    text(f);
    end(f, header);
    // Page 0 counts too, so 24 of the 288 pages get a heading.
    if (number % 12 == 0) {
      const Value h = elem<lib::HeadingElem>();
      start(f, h);
      text(f);
      end(f, h);
    }
    // Twelve paragraphs in a line group each, with inline runs.
    for (int p = 0; p < 12; ++p) {
      lib::Frame lines(lib::Size{400 * 127.0, 40 * 127.0});
      const Value par = elem<lib::ParElem>();
      start(lines, par);
      for (int run = 0; run < 3; ++run) {
        const Value s = run == 1 ? elem<lib::EmphElem>() : elem<lib::StrongElem>();
        text(lines);
        start(lines, s);
        text(lines);
        end(lines, s);
      }
      text(lines);
      if (p == 11) {
        // A strong run that the paragraph end cuts.
        const Value s = elem<lib::StrongElem>();
        // The run starts in one paragraph and ends in the next, so the two ranges overlap without
        // nesting. The order of these five calls is what makes the cut; closing s before par would
        // leave an ordinary nested run.
        start(lines, s);
        end(lines, par);
        const Value next = elem<lib::ParElem>();
        start(lines, next);
        end(lines, s);
        end(lines, next);
      } else {
        end(lines, par);
      }
      // The paragraph's tags lie inside the group, so the build has to go into it to find them.
      lib::GroupItem g(std::move(lines));
      lib::push_frame_item(f, {}, lib::FrameItem::group(std::move(g)));
    }
    const Value footer = located(lib::artifact_content(lib::ArtifactKind::Footer, lib::text_element_content("1")));
    start(f, footer);
    text(f);
    end(f, footer);
    return f;
  }

 private:
  void push(lib::Frame& f, lib::Tag t) {
    ++tags;
    lib::push_frame_item(f, {}, lib::FrameItem::tag(utils::make_rc<lib::TagItem>(std::move(t))));
  }
  uint64_t next_ = 0;

 public:
  std::size_t tags = 0;
};

void BM_BuildTagTreeNovel(benchmark::State& state) {
  Pages pages;
  std::vector<lib::Frame> frames;
  for (int i = 0; i < 288; ++i) frames.push_back(pages.page(i));
  PdfExportOptions options;
  options.tagged = true;
  for (auto _ : state) {
    TagTreeBuilder builder(options);
    for (const lib::Frame& f : frames)
      if (!build_groups_in_frame(builder, f).ok()) state.SkipWithError("build failed");
    // Comes after the last frame, since it finishes the tree for the whole document.
    if (!finish_tag_tree_build(builder).ok()) state.SkipWithError("finish failed");
    benchmark::DoNotOptimize(builder.sequence.data());
  }
  // A page has 4 tags for header and footer, 12 * 8 for paragraphs and 4 for the cut run, 104 in
  // all; with 2 more on each heading page that makes 29,952 + 48 = 30,000.
  state.counters["tag_items"] = static_cast<double>(pages.tags);
}
BENCHMARK(BM_BuildTagTreeNovel)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvel::pdf
