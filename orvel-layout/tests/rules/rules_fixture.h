// The paged rules' test engine: the interim library with the paged rules
// registered, evaluation of markup, realization into described pairs, and
// direct calls of one rule whose result is compared by its debug text.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/native_show_rules.h"
#include "orvel-library/introspection/introspector.h"

namespace orvel::layout::testing {

namespace lib = library;

// The interim library whose registry holds every paged rule.
const lib::Library& rules_library();

struct Shown {
  std::string debug;   // the content's debug text, or empty on failure
  std::string errors;  // "message | hint" lines
};

// Runs the registered paged rule of the element under `styles`. A numbered
// heading measures its number with a stand-in layout routine whose frames
// are `measured_width` units wide.
Shown show(const lib::Value& elem, const lib::Styles& styles = {}, double measured_width = 0);

// As `show`, with `introspector` answering what the rule asks of the
// document (where an element is, its page, its counter's state).
Shown show_in(const lib::Value& elem, const lib::Introspector& introspector,
              const lib::Styles& styles = {});

// What `make` returns when handed the engine `show` uses.
Shown show_made(const std::function<lib::SourceResult<lib::Value>(lib::EngineContext&)>& make);

// The content of markup, evaluated over `rules_library()`.
lib::Value eval_markup(std::string_view markup);
// The markup's content realized as a document: one described pair per
// line, then the delayed errors; numbers measure as in `show`.
std::string realize_markup(std::string_view markup, double measured_width = 0);

// A style list of one set rule, made by evaluating `#set ...` markup.
lib::Styles set_rule(std::string_view markup);

}  // namespace orvel::layout::testing
