// The callable symbols of math: accents and opening delimiters.
#pragma once

#include <optional>
#include <string_view>

namespace orvel::library {

struct FunctionRecord;

// The combining mark of an accent when the text is the mark or one of its
// accepted forms.
std::optional<char32_t> lookup_accent_variant(std::string_view text);
// The accent function of a mark, and the left/right function of an opening
// delimiter (nullptr when the character opens no pair); built once.
const FunctionRecord* accent_function(char32_t mark);
const FunctionRecord* delimiter_function(char32_t open);
// The one character of a text, or nothing.
std::optional<char32_t> single_char(std::string_view text);

}  // namespace orvel::library
