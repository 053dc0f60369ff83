#include <cstdint>
#include <span>
#include <vector>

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
using orvel::library::Hash128;
using orvel::library::Rc;

// Bytes linked into the program: shared without a copy for the whole run.
class StaticBytes final : public ByteSource {
 public:
  static constexpr Hash128 kKind = {0x62797465732d7374ULL, 0x6174696300000006ULL};
  explicit StaticBytes(std::span<const unsigned char> data) : data_(data) {}
  Hash128 kind() const override { return kKind; }
  std::span<const uint8_t> bytes() const override { return data_; }

 private:
  std::span<const unsigned char> data_;
};

}  // namespace

FontStore make_font_store() {
  FontStore store;
  std::vector<FontInfo> infos;
  for (const support::EmbeddedFile& file : builtin_fonts()) {
    Rc<ByteSource> bytes = orvel::library::make_rc<StaticBytes>(file.bytes);
    for (uint32_t index = 0, n = orvel::library::FaceTables::face_count(file.bytes); index < n;
         ++index) {
      std::optional<orvel::library::FaceTables> tables =
          orvel::library::FaceTables::open(bytes->bytes(), index);
      if (!tables) continue;
      std::optional<FontInfo> info = font_info_from_face(*tables);
      if (!info) continue;
      std::optional<Font> face = Font::load(bytes, index, *info);
      if (!face) continue;
      infos.push_back(std::move(*info));
      store.faces.push_back(std::move(*face));
    }
  }
  store.book = orvel::library::FontBook::build(std::move(infos));
  return store;
}

std::span<const support::EmbeddedFile> builtin_fonts() { return lw::embedded::builtin_fonts(); }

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
