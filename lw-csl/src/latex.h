// The LaTeX decoder as the BibLaTeX reader uses it (latex.cpp).
#pragma once

#include <string>
#include <string_view>

#include "lw-csl/entry.h"

namespace lw::csl {

// False for a malformed command (a backslash at the end, an accent without
// its letter); `out` is then unspecified.
bool decode_latex_into(std::string_view raw, RichText& out);
// The decoded characters alone; a malformed text stays as written.
std::string decode_latex_text(std::string_view raw);

}  // namespace lw::csl
