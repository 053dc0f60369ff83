// The fonts of every book compile: thirteen font files linked into the
// program, and the font book and face list the book world hands the engine.
//
//   const FontStore& store = build_font_store();
//   std::optional<size_t> i = font_book_select(*store.book, "eb garamond", variant);
//   std::optional<orvel::library::Font> face = store.font(*i);
//
// No system font is ever used. The store is built once per process, on the
// first call (threads that ask meanwhile wait and share it), and never
// changes after that. Faces refer to the linked bytes without copying them.
// A face that does not parse, or has no family name, is left out silently;
// the built-in files all parse. Face indexes follow `builtin_fonts`' order.
//
// `font_info_from_face` is the one rule by which the system describes a face
// (family without style words, variant, flags, axes, coverage);
// `trim_family_name` removes trailing style words ("Open Sans Semi Bold" →
// "Open Sans") but only after a separator ("SomethingBold" stays).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-library/text/font.h"
#include "orvel-library/text/font_book.h"
#include "support/embedded_file.h"

namespace lw::layout {

// The thirteen font files in face order: EB Garamond (regular, italic,
// bold, bold italic), Liberation Serif (the same four), Courier Prime (the
// same four), Bricolage Grotesque 96pt ExtraBold.
std::span<const support::EmbeddedFile> builtin_fonts();

struct FontStore {
  orvel::library::Rc<const orvel::library::FontBook> book;
  std::vector<orvel::library::Font> faces;  // one per entry of book->infos()

  // The face at `index`; nothing at or past the end.
  std::optional<orvel::library::Font> font(size_t index) const;
};

// The process's store, built on the first call.
const FontStore& build_font_store();
// A store of its own, built now (for measuring the build).
FontStore make_font_store();

// Nothing when the face has no family name.
std::optional<orvel::library::FontInfo> font_info_from_face(const orvel::library::FaceTables& face);

std::string trim_family_name(std::string_view name);

}  // namespace lw::layout
