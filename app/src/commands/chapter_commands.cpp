// Chapter documents: reading and saving one (an ordinary save or a
// checkpoint), listing its backup copies, putting one back, and the word
// counts of the whole book.
#include "app/commands.h"
#include "app/dispatcher.h"
#include "app/json_text.h"
#include "command_helpers.h"
#include "lw-store/backups.h"
#include "lw-store/chapter_files.h"
#include "lw-store/doc_text.h"

namespace lw::app {
namespace {

// Handles the chapter commands, working on the open book inside with_open_book and answering with
// JSON text. Arguments are read before the book is taken, so a bad one ends the command without
// touching it. Both kinds of save run through one helper and differ only in the backup policy
// handed to the store. Failures from the store pass through from_store and end the handler early,
// so a reply is built only from a finished result.
Reply load_unit(CommandContext& c) {
  LW_TRY(auto id, c.args.text("id"));
  return with_open_book(c.state, [&](store::OpenBook& book) -> Reply {
    LW_TRY(auto doc, from_store(store::read_unit_doc(book, id)));
    return compact_json(doc);
  });
}

// {"bytes":N,"backedUp":b,"savedAt":"..."}
std::string save_result_json(const store::SaveResult& r) {
  return "{\"bytes\":" + std::to_string(r.bytes) +
         ",\"backedUp\":" + (r.backed_up ? "true" : "false") +
         ",\"savedAt\":" + json_string(r.saved_at) + "}";
}

// An ordinary save backs up under the book's policy; a checkpoint always
// makes a copy (the book's keep, no minimum interval).
Reply save(CommandContext& c, bool checkpoint) {
  LW_TRY(auto id, c.args.text("id"));
  LW_TRY(auto doc, c.args.value("doc"));
  return with_open_book(c.state, [&](store::OpenBook& book) -> Reply {
    // A copy, because book is a reference: zeroing the interval on book.policy itself would turn
    // later ordinary saves into checkpoints too.
    store::BackupPolicy policy = book.policy;
    if (checkpoint) policy.min_interval = std::chrono::nanoseconds(0);
    LW_TRY(auto saved, from_store(store::save_chapter(book, id, doc, policy)));
    return save_result_json(saved);
  });
}

Reply save_unit(CommandContext& c) { return save(c, false); }
Reply save_unit_checkpoint(CommandContext& c) { return save(c, true); }

// [{"name":...,"bytes":N,"modifiedMs":N},...], newest first.
Reply list_backups(CommandContext& c) {
  LW_TRY(auto id, c.args.text("id"));
  return with_open_book(c.state, [&](store::OpenBook& book) -> Reply {
    // Backups are looked up by the unit's relative path, not its id, so the id has to be resolved
    // against the binder first.
    LW_TRY(auto rel, from_store(store::unit_rel_path(book.project.units, id)));
    std::string out = "[";
    for (const auto& e : store::list_file_backups(book.folder, rel)) {
      // The opening bracket makes the size 1 before any entry, so the first one gets no comma;
      // with no backups the answer is "[]".
      if (out.size() > 1) out += ',';
      out += "{\"name\":" + json_string(e.name) + ",\"bytes\":" + std::to_string(e.bytes) +
             ",\"modifiedMs\":" + std::to_string(e.modified_ms) + "}";
    }
    out += ']';
    return out;
  });
}

Reply restore_backup(CommandContext& c) {
  LW_TRY(auto id, c.args.text("id"));
  LW_TRY(auto name, c.args.text("name"));
  return with_open_book(c.state, [&](store::OpenBook& book) -> Reply {
    LW_TRY_VOID(from_store(store::restore_file_backup(book, id, name)));
    return null_reply();
  });
}

// {"units":[{"id":...,"words":N},...],"total":N}: every unit's document
// counted, in binder order.
Reply word_counts(CommandContext& c) {
  return with_open_book(c.state, [](store::OpenBook& book) -> Reply {
    std::string units;
    std::uint64_t total = 0;
    for (const auto& u : book.project.units) {
      // One document that can't be read fails the whole command, so a total never silently leaves
      // a unit out. Units of 120 and 80 words give a total of 200.
      LW_TRY(auto doc, from_store(store::read_unit_doc(book, u.id)));
      std::uint64_t words = store::count_doc_words(doc);
      total += words;
      // Unlike the backup list, this string starts without its bracket, so plain emptiness tells
      // whether a comma is due.
      if (!units.empty()) units += ',';
      units += "{\"id\":" + json_string(u.id) + ",\"words\":" + std::to_string(words) + "}";
    }
    return "{\"units\":[" + units + "],\"total\":" + std::to_string(total) + "}";
  });
}

}  // namespace

void register_chapter_commands(Dispatcher& d) {
  d.add("load_unit", load_unit);
  d.add("save_unit", save_unit);
  d.add("save_unit_checkpoint", save_unit_checkpoint);
  d.add("list_backups", list_backups);
  d.add("restore_backup", restore_backup);
  d.add("word_counts", word_counts);
}

}  // namespace lw::app
