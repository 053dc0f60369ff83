// Stand-in element records for the registry's rows whose element type does
// not exist yet: one per type name, alive for the process, so a row keeps
// its place and its key until the real element replaces it. No content of
// such a record ever exists, so nothing finds these rows.
#pragma once

#include <string_view>

#include "orvel-library/foundations/element.h"

namespace orvel {

// The same record for the same type name on every call; `name` is the
// element's language name. Safe to call from several threads.
const library::ElementRecord& pending_element_record(std::string_view name,
                                                     std::string_view type_name);

}  // namespace orvel
