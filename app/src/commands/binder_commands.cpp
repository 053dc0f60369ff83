// The binder and the book's details: adding, renaming, moving, re-levelling
// and re-kinding units, their page notes and page options, deleting a unit
// into the book's trash and putting it back, the title and author. Each
// answers with the book's whole summary.
#include "app/commands.h"
#include "app/dispatcher.h"
#include "command_helpers.h"
#include "lw-json/json.h"
#include "lw-store/binder.h"
#include "lw-store/page_notes.h"

namespace lw::app {
namespace {

// Arguments are read before the book is touched, so one that fails to read returns its failure and
// changes nothing. ReplyExtra::Id adds the new unit's id to the summary.
Reply add_unit(CommandContext& c) {
  LW_TRY(auto kind, c.args.optional_text("kind"));
  LW_TRY(auto title, c.args.text("title"));
  LW_TRY(auto after, c.args.optional_text("after"));
  nlohmann::json flags = c.args.optional_value("flags");
  return change_and_summarize(
      c.state,
      [&](store::OpenBook& book) {
        // An absent kind or after reaches the store as no value rather than as empty text. The
        // views point into the strings read above, which outlive the change.
        std::optional<std::string_view> kind_given, after_id;
        if (kind) kind_given = *kind;
        if (after) after_id = *after;
        return store::add_unit(book, kind_given, title, after_id, flags);
      },
      ReplyExtra::Id);
}

Reply rename_unit(CommandContext& c) {
  LW_TRY(auto id, c.args.text("id"));
  LW_TRY(auto title, c.args.text("title"));
  return change_and_summarize(
      c.state, [&](store::OpenBook& b) { return store::binder_rename_unit(b, id, title); });
}

Reply move_unit(CommandContext& c) {
  LW_TRY(auto id, c.args.text("id"));
  LW_TRY(auto target, c.args.u64("target"));
  return change_and_summarize(c.state, [&](store::OpenBook& b) {
    // The target is only converted here, not compared with the number of units; a position past
    // the end is for binder_move_unit to judge.
    return store::binder_move_unit(b, id, static_cast<std::size_t>(target));
  });
}

Reply set_unit_level(CommandContext& c) {
  LW_TRY(auto id, c.args.text("id"));
  // Reading as u8 bounds the number but not its meaning: the summary uses 0 for a part, 1 for a
  // chapter and 2 for a scene, so a 7 would still be passed to binder_set_level.
  LW_TRY(auto level, c.args.u8("level"));
  return change_and_summarize(
      c.state, [&](store::OpenBook& b) { return store::binder_set_level(b, id, level); });
}

Reply set_unit_kind(CommandContext& c) {
  LW_TRY(auto id, c.args.text("id"));
  LW_TRY(auto kind, c.args.text("kind"));
  return change_and_summarize(
      c.state, [&](store::OpenBook& b) { return store::binder_set_kind(b, id, kind); });
}

Reply set_unit_meta(CommandContext& c) {
  LW_TRY(auto id, c.args.text("id"));
  // The notes are required but their shape is not examined here; they go to save_page_notes as
  // read.
  LW_TRY(auto meta, c.args.value("meta"));
  return change_and_summarize(
      c.state, [&](store::OpenBook& b) { return store::save_page_notes(b, id, meta); });
}

Reply set_unit_flags(CommandContext& c) {
  LW_TRY(auto id, c.args.text("id"));
  LW_TRY(auto flags, c.args.value("flags"));
  return change_and_summarize(
      c.state, [&](store::OpenBook& b) { return store::binder_set_flags(b, id, flags); });
}

// The reply's "trashed" text says where the unit was put aside. The front end has to keep it,
// because restore_unit takes that text and not the unit's id.
Reply remove_unit(CommandContext& c) {
  LW_TRY(auto id, c.args.text("id"));
  return change_and_summarize(
      c.state, [&](store::OpenBook& b) { return store::remove_unit(b, id); }, ReplyExtra::Trashed);
}

Reply restore_unit(CommandContext& c) {
  LW_TRY(auto trashed, c.args.text("trashed"));
  return change_and_summarize(c.state,
                              [&](store::OpenBook& b) { return store::restore_unit(b, trashed); });
}

Reply rename_book(CommandContext& c) {
  LW_TRY(auto title, c.args.text("title"));
  return change_and_summarize(c.state, [&](store::OpenBook& b) {
    // set_book_meta takes title and author together, so the present author is passed back to keep
    // it. It is copied first so that the argument does not refer to the book's own field while
    // that is being set.
    std::string author = b.project.meta.author;
    return store::set_book_meta(b, title, author);
  });
}

Reply set_book_details(CommandContext& c) {
  LW_TRY(auto title, c.args.text("title"));
  LW_TRY(auto author, c.args.text("author"));
  return change_and_summarize(
      c.state, [&](store::OpenBook& b) { return store::set_book_meta(b, title, author); });
}

}  // namespace

// The quoted names are what requests ask for, so changing one breaks its callers. These handlers
// use add rather than add_async because they return a finished reply, not a job to run later.
void register_binder_commands(Dispatcher& d) {
  d.add("add_unit", add_unit);
  d.add("rename_unit", rename_unit);
  d.add("move_unit", move_unit);
  d.add("set_unit_level", set_unit_level);
  d.add("set_unit_kind", set_unit_kind);
  d.add("set_unit_meta", set_unit_meta);
  d.add("set_unit_flags", set_unit_flags);
  d.add("remove_unit", remove_unit);
  d.add("restore_unit", restore_unit);
  d.add("rename_book", rename_book);
  d.add("set_book_details", set_book_details);
}

}  // namespace lw::app
