// Finishing and writing the structure tree of a novel-sized document: 288
// pages of eleven paragraphs, each with four marked contents (plain text,
// a strong run, plain text, an emphasized run), and a heading every twelfth
// page: about 12,700 marked contents. The tree as drawing leaves it is made
// outside the timing; the timing covers the finishing (figures, tables,
// the structure tree with its checks) and the writer's finish, which
// writes the pages, the structure elements and the parent tree. One
// writer job, so the figure is for one core.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

#include "orvel-pdf/document.h"
#include "orvel-pdf/tags/structure_build.h"
#include "orvel-pdf/tags/tag_drawing.h"

namespace orvel::pdf {
namespace {

struct Drawn {
  std::unique_ptr<PdfDocument> writer;
  std::unique_ptr<TagState> tags;
  std::size_t marked = 0;
};

TagGroupId child(TagTreeBuilder& t, TagGroupId parent, TagGroupKind kind, TagPayload payload = {}) {
  TagGroup g;
  g.kind = kind;
  g.payload = std::move(payload);
  g.parent = parent;
  g.omit_when_empty = kind == TagGroupKind::Paragraph;
  const TagGroupId id = t.groups.push(std::move(g));
  t.groups.get(parent).children.push_back(TagChild::of_group(id));
  return id;
}

// The pages drawn with their marked content and the tree as the drawing
// pass leaves it.
Drawn draw_novel(const PdfExportOptions& options) {
  Drawn d;
  WriterSettings settings;
  settings.tagged = true;
  settings.jobs = 1;
  d.writer = std::make_unique<PdfDocument>(settings);
  TagTreeBuilder t(options, tag_lang_of("en", {}));
  TextAttributes strong, emph;
  strong.strong = true;
  emph.emphasis = true;
  for (int page = 0; page < 288; ++page) {
    Surface s = d.writer->start_page({400, 600, std::nullopt, std::nullopt});
    auto mark = [&] {
      const ContentId id = s.start_span(std::nullopt);
      s.end_content_run();
      ++d.marked;
      return id;
    };
    if (page % 12 == 0) {
      PreparedTag h;
      h.kind = StructureKind::Hn;
      h.heading_level = 1;
      h.title = "Chapter";
      TagPayload p;
      p.context = t.tags.push(std::move(h));
      const TagGroupId heading = child(t, kRootGroup, TagGroupKind::PreparedTag, std::move(p));
      t.groups.get(heading).children.push_back(TagChild::of_content(mark()));
    }
    for (int par = 0; par < 11; ++par) {
      const TagGroupId p = child(t, kRootGroup, TagGroupKind::Paragraph);
      t.groups.get(p).children.push_back(TagChild::of_content(mark()));
      t.groups.get(p).children.push_back(TagChild::of_text_run(t.text_runs.push({strong, {mark()}})));
      t.groups.get(p).children.push_back(TagChild::of_content(mark()));
      t.groups.get(p).children.push_back(TagChild::of_text_run(t.text_runs.push({emph, {mark()}})));
    }
    d.writer->finish_page();
  }
  d.tags = std::make_unique<TagState>(std::move(t));
  return d;
}

void BM_FinishAndWriteStructureNovel(benchmark::State& state) {
  PdfExportOptions options;
  options.tagged = true;
  std::size_t marked = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Drawn d = draw_novel(options);
    marked = d.marked;
    state.ResumeTiming();
    settle_figures(d.tags->tree);
    if (!finish_tables_and_grids(d.tags->tree).ok()) state.SkipWithError("tables failed");
    auto tree = build_structure_tree(*d.tags);
    if (!tree.ok()) {
      state.SkipWithError("the structure tree failed");
      break;
    }
    d.writer->set_structure_tree(std::move(tree).value().top);
    auto bytes = d.writer->finish();
    if (!bytes) state.SkipWithError("the writer failed");
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["marked_contents"] = static_cast<double>(marked);
}
BENCHMARK(BM_FinishAndWriteStructureNovel)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvel::pdf
