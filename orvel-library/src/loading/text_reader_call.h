// The call of a reader whose format is text (toml, xml): the source argument
// and nothing else, the file or bytes loaded and taken as UTF-8, then parsed
// by `read`; a parse failure is reported at its place in the loaded text as
// "<summary> (<detail>)".
#pragma once

#include <string_view>

#include "orvel-library/foundations/native.h"
#include "orvel-library/loading/data_read_error.h"
#include "support/result.h"

namespace orvel::library {

using TextReader = support::Result<Value, DataReadError> (*)(std::string_view text);

SourceResult<Value> call_text_reader(Call& call, Args& args, TextReader read,
                                     std::string_view summary);

}  // namespace orvel::library
