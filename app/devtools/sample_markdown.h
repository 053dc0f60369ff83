// Developer tool: turns the sample book's Markdown chapters into chapter
// documents. Text inside blocks goes through the store's Markdown reader;
// this adds the book-only blocks the sample uses: a leading "> " block as
// the epigraph (later ones are quotations), "* * *" scene breaks, "# "
// headings, a picture line ![alt](file) and footnotes [^n] with their
// "[^n]: text" lines.
#pragma once

#include <functional>
#include <string>

#include "lw-json/json.h"

namespace lw::app::devtools {

// `picture_name` maps a file named in the Markdown to the book's picture name.
nlohmann::json markdown_to_doc(const std::string& markdown,
                               const std::function<std::string(const std::string&)>& picture_name);

}  // namespace lw::app::devtools
