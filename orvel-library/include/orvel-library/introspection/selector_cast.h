// Making selectors from other values: a text matched literally, a regular
// expression that cannot match nothing, element functions, labels and
// locations.
#pragma once

#include <string_view>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/introspection/selector.h"

namespace orvel::library {

// A Regex selector matching `text` literally: the characters that mean
// something in a pattern are escaped, so its pattern shows the backslashes.
HintedResult<Selector> make_text_selector(std::string_view text);
// The regular expression as a selector, refused when its pattern is empty
// or when it matches the empty text.
HintedResult<Selector> check_regex_selector(const Rc<RegexRecord>& regex);
// A selector, string, symbol, function or type, label, regular expression
// or location as a selector.
HintedResult<Selector> value_to_selector(Value v);

}  // namespace orvel::library
