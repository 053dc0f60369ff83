// Speed of the PDF writer: number formatting, serialization of objects,
// parallel stream compression, and writing a novel-sized document.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "orvel-pdf/document.h"
#include "orvel-pdf/number.h"
#include "orvel-pdf/objects.h"

namespace {

using namespace orvel::pdf;

// Times the PDF writer in layers: formatting numbers, serializing objects, compressing streams,
// and writing a 320-page document through PdfDocument. The two benchmarks on Objects take a
// reference from alloc, write the object under it and get the whole file as one string from
// finish. Sample numbers and stream texts are made before the timing, while the objects and
// documents are built inside it, so their building counts. Rates come from the work of one pass
// times the number of iterations.
std::vector<float> sample_numbers() {
  std::vector<float> v;
  // Runs from -300 to about 1217, with thirds mixed in so that many values have no short decimal
  // form: i = 1 gives about -299.297.
  for (int i = 0; i < 4096; ++i) v.push_back(static_cast<float>(i) * 0.37f - 300.0f + static_cast<float>(i % 7) / 3.0f);
  return v;
}

void BM_NumberFormat(benchmark::State& state) {
  std::vector<float> numbers = sample_numbers();
  std::string out;
  for (auto _ : state) {
    // The string is reused, so later passes do not time its growth again.
    out.clear();
    for (float f : numbers) {
      append_pdf_number(out, f);
      out += ' ';
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * numbers.size()));
}
BENCHMARK(BM_NumberFormat);

// Dictionaries and arrays as pages and fonts have them, uncompressed.
void BM_Serialize(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    Objects objects(false);
    Ref root = objects.alloc();
    // The root is only a target for the Parent entries and the trailer, so a null object is
    // enough.
    objects.object(root).null();
    for (int i = 0; i < 2000; ++i) {
      Ref r = objects.alloc();
      Dict d = objects.object(r).dict();
      d.name("Type", "Page").ref("Parent", root);
      d.key("MediaBox").array().real(0).real(0).real(419.53f).real(595.28f);
      Array widths = d.key("Widths").array();
      // From 0.25 to 787.75, so each width has a fraction to write.
      for (int k = 0; k < 64; ++k) widths.real(static_cast<float>(k) * 12.5f + 0.25f);
      d.key("Title").text("Chapter title");
    }
    std::string out = objects.finish("1.7", Trailer{root, std::nullopt, std::nullopt}, 1);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Serialize)->Unit(benchmark::kMillisecond);

// Content-like streams compressed on the whole pool.
std::string content_stream(int seed) {
  std::string s;
  // The size is checked between whole text objects, so a stream ends after an ET, at or a little
  // past 16,384 bytes.
  for (int i = 0; s.size() < 16384; ++i) {
    s += "BT /F1 11 Tf 1 0 0 -1 ";
    // The seed counts only modulo 13: seeds 0 and 13 give the same text.
    append_pdf_number(s, 56.7f + static_cast<float>((i * 7 + seed) % 13));
    s += ' ';
    append_pdf_number(s, 80.0f + static_cast<float>(i) * 13.2f);
    s += " Tm <0012003400560078009A> Tj ET\n";
  }
  return s;
}

void BM_Compress(benchmark::State& state) {
  std::vector<std::string> streams;
  std::size_t raw = 0;
  for (int i = 0; i < 512; ++i) {
    streams.push_back(content_stream(i));
    raw += streams.back().size();
  }
  for (auto _ : state) {
    Objects objects(false);
    Ref root = objects.alloc();
    objects.object(root).null();
    for (const auto& s : streams) objects.stream(objects.alloc(), s, true);
    std::string out = objects.finish("1.7", Trailer{root, std::nullopt, std::nullopt},
                                     static_cast<unsigned>(state.range(0)));
    benchmark::DoNotOptimize(out.data());
  }
  // Counts the bytes before compression, so the rate is that of the input.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * raw));
}
// The argument goes to finish as its last parameter. Real time is used because work done on other
// threads would not show in the main thread's CPU time.
BENCHMARK(BM_Compress)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 320-page novel: a page's worth of drawing each, labels, an outline of
// 40 chapters with destinations, the metadata.
void BM_WriteNovel(benchmark::State& state) {
  for (auto _ : state) {
    PdfDocument doc(WriterSettings{});
    for (int i = 0; i < 320; ++i) {
      PageSettings ps{419.53f, 595.28f, std::nullopt, PageLabel{LabelStyle::Decimal, std::nullopt, 1}};
      Surface s = doc.start_page(ps);
      // Text drawing is not in the writer yet: stand in with as many paths.
      for (int k = 0; k < 120; ++k) {
        Path p;
        // The bars run from 80 down to 80 + 119 * 3.7 = 520.3, inside the page.
        p.rect(56.7f, 80.0f + static_cast<float>(k) * 3.7f, 300.5f, 0.5f);
        s.fill_path(p, FillRule::NonZero);
      }
      doc.finish_page();
    }
    std::vector<OutlineEntry> outline;
    for (std::uint32_t c = 0; c < 40; ++c) {
      // Chapters start eight pages apart, so the last one points at page index 312 of 320. The
      // named destination below uses the same position.
      outline.push_back({"Chapter " + std::to_string(c + 1), {c * 8, 0, 40}, 0});
      doc.register_named_destination("chapter-" + std::to_string(c + 1), {c * 8, 0, 40});
    }
    doc.set_outline(std::move(outline));
    Metadata m;
    m.title = "The Salt Road";
    m.authors = {"A. Writer"};
    m.language = "en";
    doc.set_metadata(m);
    auto bytes = doc.finish();
    benchmark::DoNotOptimize(bytes.ok());
  }
}
BENCHMARK(BM_WriteNovel)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
