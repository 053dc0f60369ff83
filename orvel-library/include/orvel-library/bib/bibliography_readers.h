// The readers behind a bibliography's sources, for the files that see the
// citation processor's headers: the project's YAML bibliography format
// (docs/bibliography-yaml.md) and the wording of BibLaTeX errors.
#pragma once

#include <span>
#include <vector>

#include "lw-csl/biblatex.h"
#include "lw-csl/entry.h"
#include "orvel-library/bib/bibliography.h"
#include "orvel-library/loading/data_read_error.h"

namespace orvel::library {

// A wrong shape fails with the field, what it must be, and the node's
// position.
support::Result<lw::csl::Library, DataReadError> read_yaml_bibliography(std::span<const uint8_t> data);

// "failed to parse BibLaTeX (DETAIL)" for the first error, at its range;
// "(something went wrong)" without a position for none.
struct BibLoadError {
  Str message;
  LoadErrorPosition position;
};
BibLoadError bib_load_error(const std::vector<lw::csl::BibError>& errors);

}  // namespace orvel::library
