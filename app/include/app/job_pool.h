// The pool of threads for blocking jobs: the shell's, shared with the installer.
#pragma once

#include "lw-shell/job_pool.h"

namespace lw::app {

using shell::JobPool;

}  // namespace lw::app
