// cover_geometry: the measurements of a wrap-around cover for the cover
// designer's guides. Needs no open book and touches no file.
#include "app/commands.h"
#include "app/dispatcher.h"
#include "lw-json/json.h"
#include "lw-layout/cover_geometry.h"
#include "lw-layout/cover_geometry_json.h"

namespace lw::app {
namespace {

Reply cover_geometry(CommandContext& c) {
  LW_TRY(json::Value raw, c.args.value("input"));
  auto input = layout::cover_input_from_json(raw);
  if (!input.ok()) return reply_error(c.args.error("input", input.error()));
  // The computation's refusals are sentences for the author, not faults:
  // answered word for word and not logged.
  auto geometry = layout::cover_geometry_core(input.value());
  if (!geometry.ok()) return reply_error(Failure(std::move(geometry).error()));
  return layout::cover_geometry_json(geometry.value());
}

}  // namespace

void register_cover_commands(Dispatcher& dispatcher) {
  dispatcher.add("cover_geometry", cover_geometry);
}

}  // namespace lw::app
