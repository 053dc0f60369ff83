// Reading a command's JSON arguments: the shell's reader, shared with the
// installer.
#pragma once

#include "lw-shell/args.h"

#include "app/reply.h"

namespace lw::app {

using shell::Args;
using shell::ArgResult;
using shell::wrong_type;

}  // namespace lw::app
