// Seams of the book layout commands for tests: the engine's compile of each
// pass and the reading of a picture can be replaced. Empty members keep the
// real behaviour.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "lw-layout/build_book.h"
#include "lw-store/store_error.h"

namespace lw::app {

class Dispatcher;

struct LayoutHooks {
  // In place of compiling the interior template over a pass's spec.
  layout::PassCompiler compile;
  // In place of reading a picture of the book's assets folder.
  std::function<store::StoreResult<std::string>(const std::filesystem::path& folder,
                                                std::string_view name)>
      read_picture;
};

// layout_book, layout_status, render_page and export_pdf with these seams.
void register_book_layout_commands(Dispatcher& dispatcher, LayoutHooks hooks);

}  // namespace lw::app
