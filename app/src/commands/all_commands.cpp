#include "app/commands.h"

namespace lw::app {

void register_all_commands(Dispatcher& /*dispatcher*/) {}

}  // namespace lw::app
