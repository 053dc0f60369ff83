/*
 * Turns the font files built into the program into one FontStore that is made once and then
 * shared. make_font_store walks the files face by face, keeps the faces that load, and builds the
 * book from their infos, collected in the same order as the faces.
 */
#include <cstdint>
#include <span>
#include <vector>

#include "lw-layout/book_world.h"
#include "lw-layout/font_store.h"
#include "orvel-library/foundations/bytes.h"
#include "orvel-library/text/font_tables.h"

namespace lw::embedded {
std::span<const support::EmbeddedFile> builtin_fonts();
}

namespace lw::layout {
namespace {

using orvel::library::ByteSource;
using orvel::library::Font;
using orvel::library::FontInfo;
using orvel::library::Rc;

}  // namespace

FontStore make_font_store() {
  FontStore store;
  std::vector<FontInfo> infos;
  for (const support::EmbeddedFile& file : builtin_fonts()) {
    Rc<ByteSource> bytes = static_bytes(file.bytes);
    for (uint32_t index = 0, n = orvel::library::FaceTables::face_count(file.bytes); index < n;
         ++index) {
      std::optional<orvel::library::FaceTables> tables =
          orvel::library::FaceTables::open(bytes->bytes(), index);
      // A face that can't be read is skipped, and the rest of its file is still tried.
      if (!tables) continue;
      std::optional<FontInfo> info = font_info_from_face(*tables);
      if (!info) continue;
      std::optional<Font> face = Font::load(bytes, index, *info);
      if (!face) continue;
      // Both lists grow only after all three steps succeed, so infos[i] describes faces[i].
      infos.push_back(std::move(*info));
      store.faces.push_back(std::move(*face));
    }
  }
  store.book = orvel::library::FontBook::build(std::move(infos));
  return store;
}

std::span<const support::EmbeddedFile> builtin_fonts() { return lw::embedded::builtin_fonts(); }

// An index past the end gives nullopt, not an error.
std::optional<Font> FontStore::font(size_t index) const {
  if (index >= faces.size()) return std::nullopt;
  return faces[index];
}

const FontStore& build_font_store() {
  // A function-local static: the first caller builds, others wait for it.
  static const FontStore store = make_font_store();
  return store;
}

}  // namespace lw::layout
