// What a command answers: one JSON text, or a failure whose sentence goes
// back to the front end unchanged.
#pragma once

#include <string>
#include <string_view>

#include "lw-shell/failure.h"
#include "support/result.h"

namespace lw::app {

// Sentence of a command that stopped by an invariant failure; the same text
// answers every later use of a lock that failure left broken.
inline constexpr std::string_view kInternalFailure =
    "Something went wrong inside the app. Please restart it; your saved work is safe.";

using shell::Failure;

using Reply = support::Result<std::string, Failure>;

// A JSON text reply.
inline Reply ok_json(std::string json_text) { return Reply(std::move(json_text)); }
// A failed reply, returned (unlike support::fail, which throws).
inline Reply reply_error(Failure f) { return support::err(std::move(f)); }

}  // namespace lw::app
