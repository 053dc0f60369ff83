// The word "page" in the language and region in force: the default page
// supplement, and the word links and outline entries put before a page
// number.
#pragma once

#include <string_view>

namespace orvel::library {

class StyleChain;

std::string_view localized_page_word(const StyleChain& chain);

}  // namespace orvel::library
