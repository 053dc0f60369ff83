// list_notes, get_note, create_note, update_note, save_note_content,
// delete_note, restore_deleted_note, set_note_map, note_backlinks, book_graph
#include "app/commands.h"
#include "command_helpers.h"
#include "lw-json/json.h"
#include "lw-store/note_graph.h"
#include "lw-store/note_maps.h"
#include "lw-store/notes.h"

namespace lw::app {

namespace {

using store::OpenBook;

Reply list_notes(CommandContext& ctx) {
  return on_book(ctx, [&](OpenBook& book) -> Reply {
    // Starts as an array so that a book without notes gives [] and not null.
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& s : store::list_note_summaries(book)) {
      out.push_back(store::note_summary_to_json(s));
    }
    return json_reply(out);
  });
}

// The last argument to store_reply turns the record that the store call gives into the JSON of the
// reply.
Reply get_note(CommandContext& ctx) {
  LW_TRY(std::string id, ctx.args.text("id"));
  return store_reply(
      ctx, [&](OpenBook& book) { return store::read_note(book, id); }, store::note_to_json);
}

// Replies with the summary form, the same one list_notes uses for its entries, not the full note.
Reply create_note(CommandContext& ctx) {
  LW_TRY(std::string kind, ctx.args.text("kind"));
  LW_TRY(std::string title, ctx.args.text("title"));
  return store_reply(
      ctx, [&](OpenBook& book) { return store::create_note_file(book, kind, title); },
      store::note_summary_to_json);
}

// Changes a note's details and, when that changes its title, has the store relink the notes from
// the old title to the new one. The reply holds the note's summary and the relink count.
Reply update_note(CommandContext& ctx) {
  LW_TRY(std::string id, ctx.args.text("id"));
  LW_TRY(auto details, record_arg(ctx, "details", store::note_details_from_json));
  return on_book(ctx, [&](OpenBook& book) -> Reply {
    // Read before the update, because the old title is needed for relinking and can't be had from
    // the result of the update.
    LW_TRY(auto before, from_store(store::read_note(book, id)));
    LW_TRY(auto s, from_store(store::update_note_details(book, id, details)));
    std::uint64_t relinked = 0;
    // Compares with the title the store gives back, not the one in the request, so relinking
    // follows what the store reports. From "Anna" to "Anne" relinks; a change to other details
    // skips this and leaves the count at 0.
    if (s.title != before.title) {
      LW_TRY(auto r, from_store(store::relink_notes(book, before.title, s.title)));
      relinked = r;
    }
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["note"] = store::note_summary_to_json(s);
    out["relinked"] = relinked;
    return json_reply(out);
  });
}

// The document goes to the store as the JSON it came in; nothing here looks into it.
Reply save_note_content(CommandContext& ctx) {
  LW_TRY(std::string id, ctx.args.text("id"));
  LW_TRY(nlohmann::json doc, ctx.args.value("doc"));
  return store_reply(ctx, [&](OpenBook& book) { return store::save_note_doc(book, id, doc); });
}

// Replies with the deleted note in full, so the caller can keep it and hand it to
// restore_deleted_note.
Reply delete_note(CommandContext& ctx) {
  LW_TRY(std::string id, ctx.args.text("id"));
  return store_reply(
      ctx, [&](OpenBook& book) { return store::delete_note_file(book, id); }, store::note_to_json);
}

// Reads the whole note back from the "note" argument, so the caller must have kept it; an id alone
// isn't enough.
Reply restore_deleted_note(CommandContext& ctx) {
  LW_TRY(auto note, record_arg(ctx, "note", store::note_from_json));
  return store_reply(ctx, [&](OpenBook& book) { return store::restore_note_file(book, note); });
}

// Sets a note's map, or passes the store an empty optional when "map" is null.
Reply set_note_map(CommandContext& ctx) {
  LW_TRY(std::string id, ctx.args.text("id"));
  LW_TRY(nlohmann::json raw, ctx.args.value("map"));
  std::optional<store::NoteMap> map;
  // Null has to be sorted out before parsing, since here it means "no map" and not a malformed
  // one.
  if (!raw.is_null()) {
    auto m = store::note_map_from_json(raw);
    // A parse error is tied to the "map" argument, and the store isn't called.
    if (!m) return reply_error(ctx.args.error("map", m.error()));
    map = std::move(m).value();
  }
  return store_reply(ctx, [&](OpenBook& book) { return store::set_note_map(book, id, map); });
}

Reply note_backlinks(CommandContext& ctx) {
  LW_TRY(std::string id, ctx.args.text("id"));
  return store_reply(
      ctx, [&](OpenBook& book) { return store::note_backlinks(book, id); },
      store::backlinks_to_json);
}

Reply book_graph(CommandContext& ctx) {
  return store_reply(
      ctx, [&](OpenBook& book) { return store::book_graph(book); }, store::book_graph_to_json);
}

}  // namespace

// These names are what requests are matched against, so renaming one here changes what callers
// must send. Dispatcher::add expects each to be new.
void register_note_commands(Dispatcher& d) {
  d.add("list_notes", list_notes);
  d.add("get_note", get_note);
  d.add("create_note", create_note);
  d.add("update_note", update_note);
  d.add("save_note_content", save_note_content);
  d.add("delete_note", delete_note);
  d.add("restore_deleted_note", restore_deleted_note);
  d.add("set_note_map", set_note_map);
  d.add("note_backlinks", note_backlinks);
  d.add("book_graph", book_graph);
}

}  // namespace lw::app
