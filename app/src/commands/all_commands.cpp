/*
 * Fills one dispatcher by calling each command group's own registration function, so a group added
 * to the program also needs its call here.
 */
#include "app/commands.h"

namespace lw::app {

void register_all_commands(Dispatcher& dispatcher) {
  register_book_commands(dispatcher);
  register_binder_commands(dispatcher);
  register_chapter_commands(dispatcher);
  register_picture_commands(dispatcher);
  register_format_commands(dispatcher);
  register_profile_commands(dispatcher);
  register_export_commands(dispatcher);
  register_cover_commands(dispatcher);
  // This overload passes empty LayoutHooks, which keeps the real page compile and picture reading.
  register_book_layout_commands(dispatcher);
  register_cover_output_commands(dispatcher);
  register_cover_design_commands(dispatcher);
  register_note_commands(dispatcher);
  register_graveyard_commands(dispatcher);
  register_version_commands(dispatcher);
  register_markdown_commands(dispatcher);
}

}  // namespace lw::app
