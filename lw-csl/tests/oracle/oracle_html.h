// The HTML both processors write, brought to one canonical form so that
// only what a reader sees is compared: entities decoded, formatting tags
// resolved into the formatting in force at each character (a "normal" span
// inside italics is upright) and written again per run in one fixed order
// as <i>, <b>, <sc>, <u>, <sup>, <sub>; links reduced to their text; the
// display blocks kept as "[left-margin]"…"[/]" marks; the entry's own block
// and the whitespace between blocks dropped.
#pragma once

#include <string>
#include <string_view>

#include "lw-csl/run.h"

namespace lw::csl::oracle {

std::string canonical_html(std::string_view html);

// A bibliography entry of our run in the reference processor's form: with
// `second-field-align` the first field in a left-margin block and the rest
// in a right-inline block.
std::string bibliography_html(const BibliographyItem& item);

}  // namespace lw::csl::oracle
