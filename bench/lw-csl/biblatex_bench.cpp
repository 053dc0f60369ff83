// Speed of the BibLaTeX reader over a 1,000-entry file of about 400 KB:
// articles with accents, protected words, math and page ranges, books and
// chapters linked by crossref.
#include <benchmark/benchmark.h>

#include <string>

#include "lw-csl/biblatex.h"

namespace {

// Builds one BibLaTeX text in memory and times read_biblatex over the whole of it. The text starts
// with the jphys string that the articles name, and each book comes directly before the chapter
// that refers to it.
std::string thousand_entries() {
  std::string out = "@string{jphys = {Journal of Physical Things}}\n";
  // Runs until both limits are met: at least 1000 rounds and at least 400,000 bytes. Every fourth
  // round writes two entries, so 1000 rounds give 750 articles, 250 books and 250 chapters.
  for (int i = 0; out.size() < 400000 || i < 1000; ++i) {
    std::string n = std::to_string(i);
    if (i % 4 == 3) {
      out += "@book{book" + n + ", title = {Collected {P}apers on the {DNA} of Mice, Volume " + n +
             "}, editor = {van der Berg, Jr., Anna and M\\\"uller, J\\\"org}, publisher = {Springer},"
             " location = {Berlin}, date = {2019-05/2020}, isbn = {978-3-16-148410-0}, series = {Lecture Notes}}\n";
      out += "@inbook{chap" + n + ", crossref = {book" + n + "}, title = {On the \\emph{Stability} of $x^2$ Orbits},"
             " author = {Ludwig van Beethoven and Donald E. Knuth and others}, pages = {321--328},"
             " abstract = {We study things at length, with care, and with many words that take up space in the file.}}\n";
    } else {
      // jphys and mar stand without braces, so they are string names for the reader to resolve,
      // not literal text.
      out += "@article{art" + n + ", title = {A Study of {NMR} Spectra in \\'{E}cole Samples --- Part " + n +
             "}, author = {Doe, Jane and Roe, Richard and Smith, John and Lovelace, Ada}, journaltitle = jphys,"
             " volume = {" + n + "}, number = {4}, pages = {100--120}, year = 2021, month = mar,"
             " doi = {10.1000/xyz" + n + "}, url = {https://example.org/articles/" + n + "},"
             " keywords = {spectra, samples, physics}, note = {Accepted for publication after review}}\n";
    }
  }
  return out;
}

void BM_ReadBiblatex(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count.
  static const std::string text = thousand_entries();
  for (auto _ : state) {
    auto library = lw::csl::read_biblatex(text);
    benchmark::DoNotOptimize(library.ok());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadBiblatex)->Unit(benchmark::kMillisecond);

}  // namespace
