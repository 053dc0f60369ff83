// Registration of the bridge commands. Each group of commands lives in its
// own file, src/commands/<group>_commands.cpp, with one registration
// function declared here and called from register_all_commands.
#pragma once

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
// cover_geometry
void register_cover_commands(Dispatcher& dispatcher);
// get_cover_design, save_cover_design, save_cover_image
void register_cover_design_commands(Dispatcher& dispatcher);

}  // namespace lw::app
