// SVG pictures: any bytes, as given and gzip-compressed, through the loader
// with a book of two faces (Liberation Serif and Mono) for their text. No
// crash, no hang, and memory bounded by the input limits; memoization is off
// so that the caches do not grow with the run.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "../tests/visualize/gzip_bytes.h"
#include "orvel-library/text/font.h"
#include "orvel-library/text/font_book.h"
#include "orvel-library/visualize/image/svg/svg_load.h"
#include "orvel-utils/memo.h"
#include "support/test_paths.h"

using namespace orvel::library;

namespace {

std::optional<Font> face(const char* file, const char* family) {
  std::ifstream in(support::test_dir("/fixtures/fonts/") + file, std::ios::binary);
  auto data = byte_vector(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  FontInfo info;
  info.family = family;
  info.coverage = Coverage::from_ranges({{0x20, 0x7E}});
  return Font::load(data, 0, info);
}

class TwoFaces final : public World {
 public:
  TwoFaces() : serif_(face("LiberationSerif-Regular.ttf", "Liberation Serif")),
               mono_(face("LiberationMono-Regular.ttf", "Liberation Mono")) {
    std::vector<FontInfo> infos;
    if (serif_) infos.push_back(serif_->info());
    if (mono_) infos.push_back(mono_->info());
    book_ = FontBook::build(std::move(infos));
  }
  SourceAnswer source(orvel::syntax::FileId) const override {
    return support::err(FileError{FileError::Kind::NotFound, "/", {}, {}});
  }
  const FontBook& font_book() const override { return *book_; }
  std::optional<Font> font(size_t i) const override { return i == 0 ? serif_ : i == 1 ? mono_ : std::nullopt; }

 private:
  std::optional<Font> serif_, mono_;
  Rc<const FontBook> book_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TwoFaces world;
  orvel::utils::set_memoization_enabled(false);
  orvel::utils::Tracked<World> tracked(world);
  Str families[] = {Str("liberation serif")};
  auto plain = byte_vector(std::vector<uint8_t>(data, data + size));
  (void)load_svg_with_fonts_cached(plain, families, std::nullopt, tracked);
  std::string packed =
      orvel::library::testing::gzip_bytes(std::string_view(reinterpret_cast<const char*>(data), size), 1);
  (void)load_svg_cached(byte_vector(std::vector<uint8_t>(packed.begin(), packed.end())));
  return 0;
}
