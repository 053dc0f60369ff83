// Registration of the bridge commands. Each group of commands lives in its
// own file, src/commands/<group>_commands.cpp, with one registration
// function declared here and called from register_all_commands.
#pragma once

#include <string>

namespace lw::app {

class Dispatcher;

void register_all_commands(Dispatcher& dispatcher);

// create_project, open_project, close_project, set_ui_language
void register_book_commands(Dispatcher& dispatcher);
// add_unit, rename_unit, move_unit, set_unit_level, set_unit_kind,
// set_unit_meta, set_unit_flags, remove_unit, restore_unit, rename_book,
// set_book_details
void register_binder_commands(Dispatcher& dispatcher);
// load_unit, save_unit, save_unit_checkpoint, list_backups, restore_backup,
// word_counts
void register_chapter_commands(Dispatcher& dispatcher);
// add_picture, read_picture
void register_picture_commands(Dispatcher& dispatcher);
// get_format, set_format
void register_format_commands(Dispatcher& dispatcher);
// format_profiles, cover_printers
void register_profile_commands(Dispatcher& dispatcher);
// export_data, save_word, save_epub, show_export
void register_export_commands(Dispatcher& dispatcher);
// The same with `opener` in place of xdg-open for show_export.
void register_export_commands(Dispatcher& dispatcher, std::string opener);
// cover_geometry
void register_cover_commands(Dispatcher& dispatcher);
// layout_book, layout_status, render_page, export_pdf
void register_book_layout_commands(Dispatcher& dispatcher);
// cover_svg, cover_make_pdf
void register_cover_output_commands(Dispatcher& dispatcher);
// get_cover_design, save_cover_design, save_cover_image
void register_cover_design_commands(Dispatcher& dispatcher);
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
