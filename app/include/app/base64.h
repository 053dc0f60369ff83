// Standard Base64 (RFC 4648, with padding) for the raw bodies of the bridge:
// the engine's one codec.
#pragma once

#include "orvel-utils/base64.h"

namespace lw::app {

using orvel::utils::base64_decode;
using orvel::utils::base64_encode;

}  // namespace lw::app
