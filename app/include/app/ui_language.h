// The interface language of the texts the core composes for the author
// (check texts, advice notes): English until the front end says otherwise.
#pragma once

#include <string_view>

namespace lw::app {

// Spanish when the lower-cased code has at least two characters and begins
// with "es"; English otherwise.
void set_ui_language(std::string_view code);
bool ui_language_is_spanish();

}  // namespace lw::app
