// A value as the content it shows as, wherever the engine places a value
// into the document: markup expressions, show-rule and callback results,
// supplements and counter displays. One rule per kind, so a value shows the
// same way everywhere.
#pragma once

#include "orvel-library/foundations/value.h"

namespace orvel::library {

// none: the shared empty content; integers, floats, decimals and versions:
// a text element of their display (negatives with U+2212, no exponent);
// strings: a text element of the string; symbols: a symbol element of the
// current text; content: unchanged, with its label, location and span;
// modules: their content; everything else: inline raw text of the value's
// representation, highlighted as code ("orvc"). New content has the
// detached span. The value is moved in.
Value value_display(Value v);

// The content of a module: taken out of the record when this value holds
// the only reference, else shared.
Value module_into_content(Value module);

}  // namespace orvel::library
