// Alternate (multi-line) debug forms of elements. An element record's
// `debug` gives one line; an element whose alternate form lays that line
// out over indented lines registers a writer here, and the debug text of
// a value asked for in the alternate form uses it.
//
// Contract: writers are registered while static objects are initialized,
// before any thread starts, and only read afterwards. They are keyed by the
// element's type name (unique among elements), so registering builds no
// element record; a type name has at most one writer.
#pragma once

#include <string_view>

namespace orvel::library {

class ContentHeader;
class DebugFormatter;
struct ElementRecord;

using AlternateDebugWriter = void (*)(DebugFormatter&, const ContentHeader&);

// Returns true, so that a namespace-scope constant can register.
bool register_alternate_debug(std::string_view type_name, AlternateDebugWriter writer);
// The registered writer, or nullptr.
AlternateDebugWriter alternate_debug_writer(const ElementRecord& elem);

}  // namespace orvel::library
