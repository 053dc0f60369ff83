// JSON text as the bridge reads and writes it: the shell's, shared with the
// installer.
#pragma once

#include "lw-shell/json_text.h"

namespace lw::app {

using shell::compact_json;
using shell::json_string;
using shell::parse_json_strict;

}  // namespace lw::app
