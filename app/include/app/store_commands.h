// Registration of the note, graveyard, saved-version and Markdown commands.
#pragma once

namespace lw::app {

class Dispatcher;

// list_notes, get_note, create_note, update_note, save_note_content,
// delete_note, restore_deleted_note, set_note_map, note_backlinks, book_graph
void register_note_commands(Dispatcher& dispatcher);
// bury_text, list_graveyard, get_grave_entry, remove_grave_entry,
// restore_grave_entry
void register_graveyard_commands(Dispatcher& dispatcher);
// list_snapshots, get_snapshot, save_snapshot, rename_snapshot,
// restore_snapshot, delete_snapshot, restore_deleted_snapshot
void register_version_commands(Dispatcher& dispatcher);

// export_book_markdown, export_notes_markdown, import_notes_markdown
void register_markdown_commands(Dispatcher& dispatcher);

}  // namespace lw::app
