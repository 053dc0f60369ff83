// What one generation of a document's citations and bibliographies gives:
// the rendered content of every citation group and the rendered reference
// list of every bibliography, each keyed by its element's location.
//
//   Rc<const BibliographyWorks> works = bibliography_works_memo(engine, span);
//   LW_TRY(const BibliographyReferences* refs,
//          lookup_bibliography_references(works->references, location, span));
//
// Contract: a generation never fails as a whole; a bibliography or group
// that could not be rendered holds its diagnostics instead. The record is
// immutable once made and shared by reference count by every asker of one
// layout iteration.
#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/location.h"
#include "orvel-library/foundations/value.h"
#include "orvel-utils/rc.h"

namespace orvel::library {

struct LocationKeyHash {
  size_t operator()(const Location& l) const noexcept {
    return static_cast<size_t>(l.hash.lo ^ (l.hash.hi * 0x9e3779b97f4a7c15ULL));
  }
};

// One rendered reference: its body, its label column (a citation number,
// say, with what the style puts in the left margin) and the location
// citations link to.
struct ReferenceEntry {
  Location location;
  Value reference;
  std::optional<Value> prefix;
};

struct BibliographyReferences {
  std::vector<ReferenceEntry> entries;  // in the style's order
  bool hanging_indent = false;
};

struct BibliographyWorks : utils::RcObject {
  std::unordered_map<Location, support::Result<BibliographyReferences, DiagList>, LocationKeyHash>
      references;
  std::unordered_map<Location, SourceResult<Value>, LocationKeyHash> citations;
};

// The references of the bibliography at `location`, borrowed from the
// works; its stored errors when its generation failed; "bibliography could
// not be located" (two hints) at `span` when the works do not know it.
SourceResult<const BibliographyReferences*> lookup_bibliography_references(
    const BibliographyWorks& works, Location location, SpanBits span);

}  // namespace orvel::library
