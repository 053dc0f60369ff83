// Titles (of the book, of its units) and the author's name are one line of
// text: what the author typed is cleaned before it is stored.
#pragma once

#include <string>
#include <string_view>

namespace lw::store {

// Every control character (U+0000 to U+001F, U+007F to U+009F) becomes a
// blank, runs of white space become one blank, and the ends are trimmed.
std::string clean_title(std::string_view title);

}  // namespace lw::store
