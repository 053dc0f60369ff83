// One generation of a document's citations and bibliographies, from the
// bibliographies and citation groups in document order: each citation is
// assigned to a bibliography, each bibliography is one processor run, and
// the rendered output becomes content.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <span>
#include <utility>
#include <vector>

#include "orvel-library/bib/csl_style.h"
#include "orvel-library/bib/works.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/text/lang.h"

namespace orvel::library {

struct CitationSubgroup {
  Value group;
  Rc<CslStyle> style;
  std::vector<Value> citations;  // the `CiteElem`s, in group order
};

struct AssignedBibliography {
  Value element;
  std::vector<CitationSubgroup> subgroups;
};

// Chooses the subgroup's style (the first citation's own, else the
// bibliography's, else the default) and appends it; gives the bibliography
// and subgroup indices.
std::pair<size_t, size_t> push_citation_subgroup(std::vector<AssignedBibliography>& bibliographies,
                                                 size_t index, const Value& group,
                                                 std::vector<Value> citations);

// The works of `elements` (every `BibliographyElem` and `CiteGroup` of the
// document, in document order). Never fails as a whole.
BibliographyWorks generate_bibliography_works(EngineContext& engine, std::span<const Value> elements);

// Where a run's references are: (bibliography index, key) to the
// reference's location.
using CitationLinks = std::map<std::pair<size_t, std::string>, Location>;

// The supplement of citation i of a subgroup, when it is content.
std::optional<Value> citation_supplement(const std::vector<Value>& citations, uint32_t i);
// The reference citation i links to: the one of its own bibliography.
std::optional<Location> citation_link_target(const CitationLinks& links, size_t bibliography,
                                             const std::vector<Value>& citations, uint32_t i);

// "CSL style "TITLE" is not suitable for bibliographies", or without the
// title for a style read from a file or bytes.
Str csl_style_not_for_bibliographies_error(const CslStyleValue& style);

// A location of its own for the n-th thing derived from `location`.
Location location_variant(Location location, uint64_t n);

// "en", or "en-US" with a region.
std::string locale_code(const Lang& lang, const OptRegion& region);

}  // namespace orvel::library
