// list_snapshots, get_snapshot, save_snapshot, rename_snapshot,
// restore_snapshot, delete_snapshot, restore_deleted_snapshot
#include "app/commands.h"
#include "command_helpers.h"
#include "lw-json/json.h"
#include "lw-store/versions.h"

namespace lw::app {

namespace {

using store::OpenBook;

// Lists version summaries in the reverse of the store's order, narrowed to one unit if "unit" is
// given. With a and c of unit u1 and b of unit u2 stored as a, b, c, asking for u1 gives c, a.
Reply list_snapshots(CommandContext& ctx) {
  LW_TRY(std::optional<std::string> unit, ctx.args.optional_text("unit"));
  return on_book(ctx, [&](OpenBook& book) -> Reply {
    const auto versions = store::list_versions(book);
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (auto it = versions.rbegin(); it != versions.rend(); ++it) {
      // Without a "unit" argument nothing is skipped; a unit that has no versions gives an empty
      // array, not a failure.
      if (unit && it->unit_id != *unit) continue;
      out.push_back(store::version_summary_to_json(store::version_summary(*it)));
    }
    return json_reply(out);
  });
}

// Gives the full snapshot, where list_snapshots gives summaries.
Reply get_snapshot(CommandContext& ctx) {
  LW_TRY(std::string id, ctx.args.text("id"));
  return store_reply(
      ctx, [&](OpenBook& book) { return store::read_version(book, id); }, store::snapshot_to_json);
}

// Both arguments are read before the book is taken, so a request that lacks one never reaches the
// store.
Reply save_snapshot(CommandContext& ctx) {
  LW_TRY(std::string unit, ctx.args.text("unit"));
  LW_TRY(std::string name, ctx.args.text("name"));
  return store_reply(
      ctx, [&](OpenBook& book) { return store::save_unit_version(book, unit, name); },
      store::version_summary_to_json);
}

// The id picks the version and stays the handle for it; the reply is the summary that the store
// gives back after the change.
Reply rename_snapshot(CommandContext& ctx) {
  LW_TRY(std::string id, ctx.args.text("id"));
  LW_TRY(std::string name, ctx.args.text("name"));
  return store_reply(
      ctx, [&](OpenBook& book) { return store::rename_version(book, id, name); },
      store::version_summary_to_json);
}

// Restores a version and reports two things from the store's result: the summary of its automatic
// version under "snapshot", and the figures of the save under "saved".
Reply restore_snapshot(CommandContext& ctx) {
  LW_TRY(std::string id, ctx.args.text("id"));
  return on_book(ctx, [&](OpenBook& book) -> Reply {
    LW_TRY(auto r, from_store(store::restore_version(book, id)));
    // Built by hand, so these three keys are part of what callers rely on.
    nlohmann::ordered_json saved = nlohmann::ordered_json::object();
    saved["bytes"] = r.saved.bytes;
    saved["backedUp"] = r.saved.backed_up;
    saved["savedAt"] = r.saved.saved_at;
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["snapshot"] = store::version_summary_to_json(r.automatic);
    out["saved"] = std::move(saved);
    return json_reply(out);
  });
}

// Replies with the full snapshot and not a summary, because restore_deleted_snapshot needs all of
// it to bring the version back.
Reply delete_snapshot(CommandContext& ctx) {
  LW_TRY(std::string id, ctx.args.text("id"));
  return store_reply(
      ctx, [&](OpenBook& book) { return store::delete_version(book, id); },
      store::snapshot_to_json);
}

// Takes back the form that delete_snapshot replied with; a "snapshot" argument that can't be read
// fails before the book is taken.
Reply restore_deleted_snapshot(CommandContext& ctx) {
  LW_TRY(auto s, record_arg(ctx, "snapshot", store::snapshot_from_json));
  return store_reply(ctx, [&](OpenBook& book) { return store::restore_deleted_version(book, s); });
}

}  // namespace

// Each name must be new to the dispatcher, across the other command groups too.
void register_version_commands(Dispatcher& d) {
  d.add("list_snapshots", list_snapshots);
  d.add("get_snapshot", get_snapshot);
  d.add("save_snapshot", save_snapshot);
  d.add("rename_snapshot", rename_snapshot);
  d.add("restore_snapshot", restore_snapshot);
  d.add("delete_snapshot", delete_snapshot);
  d.add("restore_deleted_snapshot", restore_deleted_snapshot);
}

}  // namespace lw::app
