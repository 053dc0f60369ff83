// The text direction that follows from the language where the author set
// none: eleven two-letter languages are written right to left, every other
// language (every three-letter code included) left to right. Paragraphs,
// alignment, grids, lists, math, smart quotes and outline entries all ask
// here, so they agree. Neither routine allocates.
#pragma once

#include <string_view>

#include "orvel-library/layout/dir.h"
#include "orvel-library/text/lang.h"

namespace orvel::library {

class StyleChain;

// True for ar, dv, fa, he, ks, pa, ps, sd, ug, ur and yi alone.
bool lang_is_rtl(const Lang& lang);
bool lang_is_rtl(std::string_view code);

// The innermost `dir` of the text element unless it is auto; else the
// direction of the innermost `lang`; else left to right.
Dir text_dir_in(const StyleChain& chain);

}  // namespace orvel::library
