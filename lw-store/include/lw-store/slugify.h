// File-name slugs of titles: chapter files, book folders, exported files.
#pragma once

#include <string>
#include <string_view>

namespace lw::store {

// ASCII letters lower-cased and digits kept; every run of other characters
// (punctuation, blanks, letters outside ASCII) becomes one "-", none at the
// start or end; at most 40 characters; "untitled" when nothing is left.
std::string slugify(std::string_view title);

}  // namespace lw::store
