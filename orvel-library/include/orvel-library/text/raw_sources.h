// The `theme` and `syntaxes` arguments of raw text: taking them out of an
// argument list and loading what they name when the element or its set rule
// is made. Parsing is memoized on the content hash of the bytes, failures
// included, and each call places a failure anew at its own source.
#pragma once

#include <optional>

#include "orvel-library/text/load_path.h"
#include "orvel-library/text/raw.h"

namespace orvel::library {

// path, string, bytes, none or auto: what a theme accepts.
CastInfo raw_theme_input();

// Every named "theme", each cast on its own (the last one wins): auto, none,
// or a source (State::Set with `source` filled, nothing loaded yet), with
// the span of the value.
SourceResult<std::optional<Spanned<RawThemeChoice>>> take_raw_theme_arg(Args& args);
// Reads the source at its span and parses it: the State::Set choice with
// the loaded theme.
SourceResult<RawThemeChoice> load_raw_theme_cached(EngineContext& engine,
                                                   const Spanned<LoadSource>& source);

// Every named "syntaxes" (the last one wins), cast to sources.
SourceResult<std::optional<Spanned<OneOrMultiple>>> take_raw_syntaxes_arg(Args& args);
SourceResult<RawSyntaxes> load_raw_syntaxes(EngineContext& engine,
                                            const Spanned<OneOrMultiple>& sources);
// One definition; memoized on the bytes' content hash.
support::Result<Rc<RawSyntax>, Diagnostic> load_raw_syntaxes_cached(const LoadedData& loaded);

}  // namespace orvel::library
