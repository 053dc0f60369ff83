// bury_text, list_graveyard, get_grave_entry, remove_grave_entry,
// restore_grave_entry
#include "app/commands.h"
#include "command_helpers.h"
#include "lw-json/json.h"
#include "lw-store/graveyard.h"

namespace lw::app {

namespace {

using store::OpenBook;

// Keeps cut text in the book's graveyard and lets it be listed, read, removed and put back. The
// handlers only read arguments and convert records; the store does the work while on_book or
// store_reply holds the open book. Lists and burials answer with summaries, while reading or
// removing an entry answers with the full record.
Reply bury_text(CommandContext& ctx) {
  LW_TRY(std::string from_id, ctx.args.text("fromId"));
  LW_TRY(std::string from_title, ctx.args.text("fromTitle"));
  LW_TRY(std::string text, ctx.args.text("text"));
  // A missing selection is the store's own refusal, not an argument error.
  const nlohmann::json content = ctx.args.optional_value("content");
  return store_reply(
      ctx,
      [&](OpenBook& book) {
        return store::bury_text_worker(book, from_id, from_title, text, content);
      },
      store::grave_summary_to_json);
}

Reply list_graveyard(CommandContext& ctx) {
  return on_book(ctx, [&](OpenBook& book) -> Reply {
    LW_TRY(auto file, from_store(store::load_graveyard(book)));
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    // Walked backwards, so entries stored as a, b, c are answered as c, b, a.
    for (auto it = file.entries.rbegin(); it != file.entries.rend(); ++it) {
      out.push_back(store::grave_summary_to_json(store::grave_summary(*it)));
    }
    return json_reply(out);
  });
}

Reply get_grave_entry(CommandContext& ctx) {
  LW_TRY(std::string id, ctx.args.text("id"));
  return store_reply(
      ctx, [&](OpenBook& book) { return store::find_grave_entry(book, id); },
      store::grave_entry_to_json);
}

Reply remove_grave_entry(CommandContext& ctx) {
  LW_TRY(std::string id, ctx.args.text("id"));
  // The reply carries the removed entry in full, in the record form that restore_grave_entry takes
  // as its "entry" argument.
  return store_reply(
      ctx, [&](OpenBook& book) { return store::delete_grave_entry(book, id); },
      store::grave_entry_to_json);
}

Reply restore_grave_entry(CommandContext& ctx) {
  // The whole entry comes from the caller, not just an id, because a removed one can no longer be
  // looked up.
  LW_TRY(auto entry, record_arg(ctx, "entry", store::grave_entry_from_json));
  return store_reply(ctx, [&](OpenBook& book) { return store::put_back_grave_entry(book, entry); });
}

}  // namespace

void register_graveyard_commands(Dispatcher& d) {
  d.add("bury_text", bury_text);
  d.add("list_graveyard", list_graveyard);
  d.add("get_grave_entry", get_grave_entry);
  d.add("remove_grave_entry", remove_grave_entry);
  d.add("restore_grave_entry", restore_grave_entry);
}

}  // namespace lw::app
