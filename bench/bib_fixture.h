// Bibliographies for the benchmarks: generated BibLaTeX and YAML files,
// a world that serves them from memory, bibliography elements constructed
// from them as a document's call would, citation groups, and a laid-out
// document that holds those elements in order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-library/bib/bibliography_elem.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/introspection/document_introspector.h"
#include "orvel-library/introspection/introspector.h"
#include "orvel-library/model/cite.h"
#include "orvel-library/text/space.h"
#include "orvel-syntax/span.h"
#include "orvel-utils/pico.h"
#include "files_world.h"

namespace bib_bench {

namespace lib = orvel::library;
using bench_files::bytes_of;
using bench_files::file_id;
using bench_files::FilesWorld;

// Entry `i` of a generated file: articles with accents, protected words and
// page ranges; every fourth a book, and the entry after it a chapter that
// names the book by crossref.
inline std::string biblatex_entry(std::string_view prefix, int i) {
  const std::string n = std::to_string(i);
  const std::string key = std::string(prefix) + n;
  if (i % 4 == 2)
    return "@book{" + key + ", title = {Collected {P}apers on the {DNA} of Mice, Volume " + n +
           "}, editor = {van der Berg, Jr., Anna and M\\\"uller, J\\\"org}, publisher = {Springer},"
           " location = {Berlin}, date = {2019-05/2020}, isbn = {978-3-16-148410-0}}\n";
  if (i % 4 == 3)
    return "@inbook{" + key + ", crossref = {" + std::string(prefix) + std::to_string(i - 1) +
           "}, title = {On the \\emph{Stability} of Orbits " + n +
           "}, author = {Ludwig van Beethoven and Donald E. Knuth and others}, pages = {321--328}}\n";
  return "@article{" + key + ", title = {A Study of {NMR} Spectra in \\'{E}cole Samples --- Part " + n +
         "}, author = {Doe, Jane and Roe, Richard and Smith, John and Lovelace, Ada}, journaltitle = {Journal"
         " of Physical Things}, volume = {" + n + "}, number = {4}, pages = {100--120}, year = 2021, month = mar,"
         " doi = {10.1000/xyz" + n + "}, url = {https://example.org/articles/" + n + "},"
         " note = {Accepted for publication after review}}\n";
}

inline std::string biblatex_file(std::string_view prefix, int entries) {
  std::string out;
  for (int i = 0; i < entries; ++i) out += biblatex_entry(prefix, i);
  return out;
}

// The same works in the project's YAML bibliography format, a chapter
// holding its book as its parent.
inline std::string yaml_file(std::string_view prefix, int entries) {
  std::string out;
  for (int i = 0; i < entries; ++i) {
    const std::string n = std::to_string(i);
    out += std::string(prefix) + n + ":\n";
    if (i % 4 == 2) {
      out += "  type: book\n  title: Collected Papers on the DNA of Mice, Volume " + n +
             "\n  editor:\n    - {family: Berg, given: Anna, prefix: van der, suffix: Jr.}\n"
             "    - Müller, Jörg\n  publisher: Springer\n  location: Berlin\n"
             "  date: 2019-05/2020-01\n  isbn: 978-3-16-148410-0\n";
    } else if (i % 4 == 3) {
      out += "  type: chapter\n  title: On the Stability of Orbits " + n +
             "\n  author:\n    - Beethoven, Ludwig\n    - {family: Knuth, given: Donald E.}\n"
             "  page-range: 321-328\n  parent:\n    type: book\n"
             "    title: Collected Papers on the DNA of Mice, Volume " + n +
             "\n    editor:\n      - {family: Berg, given: Anna, prefix: van der, suffix: Jr.}\n"
             "      - Müller, Jörg\n    publisher: Springer\n    location: Berlin\n"
             "    date: 2019-05/2020-01\n    isbn: 978-3-16-148410-0\n";
    } else {
      out += "  type: article-journal\n  title: A Study of NMR Spectra in École Samples — Part " + n +
             "\n"
             "  author:\n    - Doe, Jane\n    - Roe, Richard\n    - Smith, John\n    - Lovelace, Ada\n"
             "  date: 2021-03\n  volume: " + n + "\n  issue: 4\n  page-range: 100-120\n"
             "  doi: 10.1000/xyz" + n + "\n  url: https://example.org/articles/" + n +
             "\n  note: Accepted for publication after review\n"
             "  parent:\n    type: periodical\n    title: Journal of Physical Things\n";
    }
  }
  return out;
}

inline uint64_t label_id(std::string_view name) { return orvel::utils::intern_pico_string(name).id(); }

inline lib::Location location(uint64_t n) { return lib::Location{lib::Hash128{n, 0x62656e6368ULL}}; }

inline lib::Value located(lib::Value content, uint64_t n) {
  lib::make_content_unique(content)->location = location(n);
  content.set_span(n);
  return content;
}

// An engine over the files, with its calls made from /main.orv.
class BibEngine {
 public:
  BibEngine() { engine.world = &tracked_world; }

  // `bibliography(path)` at location n, derived as a shown one is; `full`
  // lists every entry, cited or not.
  lib::Value bibliography(std::string_view path, uint64_t n, bool full = false) {
    const lib::SpanBits call = orvel::syntax::Span::from_number(main_, 2).raw();
    const lib::SpanBits arg = orvel::syntax::Span::from_number(main_, 10).raw();
    lib::Args args(call, {});
    args.items.push_back(lib::Arg{std::nullopt, lib::Value::str(lib::Str(path)), arg, arg});
    auto made = lib::BibliographyElem::construct(engine, args);
    if (!made) fail("the bibliography does not load: " + made.error()[0].message.str());
    lib::Value v = located(*made, n);
    if (full) static_cast<lib::BibliographyElem&>(*lib::make_content_unique(v)).full = true;
    if (!lib::BibliographyElem::derive_fields(v, engine, lib::StyleChain()).ok())
      fail("the bibliography does not derive its fields");
    return v;
  }

  lib::Value cite(std::string_view key, uint64_t n) {
    lib::CiteElem c;
    c.key = lib::LabelKey{label_id(key)};
    lib::Value v = located(lib::make_content(std::move(c)), n);
    if (!lib::materialize_cite(v, engine, lib::StyleChain()).ok()) fail("the citation does not materialize");
    return v;
  }

  // A group of the citations of `keys`, a space between two, at location n;
  // the citations take the locations after it.
  lib::Value group(const std::vector<std::string>& keys, uint64_t n) {
    lib::CiteGroup g;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (i) g.children.items.push_back(lib::make_content(lib::SpaceElem()));
      g.children.items.push_back(cite(keys[i], n + 1 + i));
    }
    return located(lib::make_content(std::move(g)), n);
  }

  [[noreturn]] static void fail(const std::string& why) {
    std::fprintf(stderr, "bibliography benchmark: %s\n", why.c_str());
    std::abort();
  }

  FilesWorld world;
  orvel::utils::Tracked<lib::World> tracked_world{world};
  lib::EngineContext engine;

 private:
  orvel::syntax::FileId main_ = file_id("/main.orv");
};

// The elements laid out in order on one page.
inline lib::Rc<lib::DocumentIntrospector> document_of(const std::vector<lib::Value>& elements) {
  lib::DocumentIntrospector::Builder b;
  for (size_t i = 0; i < elements.size(); ++i) {
    b.start(elements[i], lib::PagedPosition{1, 0, double(i)});
    b.end(*elements[i].as_content().header->location, lib::Hash128{i + 1, 3});
  }
  b.page(std::nullopt, lib::Value::none());
  return b.finish();
}

}  // namespace bib_bench
