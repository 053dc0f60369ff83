// Small pieces shared by the note, graveyard and version commands: a record
// as the reply, and a store call under the open book's lock.
#pragma once

#include <nlohmann/json.hpp>

#include "app/app_state.h"
#include "app/dispatcher.h"
#include "lw-json/json.h"

namespace lw::app {

inline Reply json_reply(const nlohmann::ordered_json& value) {
  return ok_json(json::write_compact(value));
}

inline Reply null_reply() { return ok_json("null"); }

// Runs `f(book)` with the open book held.
template <class F>
Reply on_book(CommandContext& ctx, F&& f) {
  return with_open_book(ctx.state, [&](store::OpenBook& book) -> Reply { return f(book); });
}

}  // namespace lw::app
