/*
 * Cleans a title: control characters become spaces first, so collapsing the white space then
 * merges them with their neighbours.
 */
#include "lw-store/title_text.h"

#include "lw-text/unicode.h"

namespace lw::store {

std::string clean_title(std::string_view title) {
  std::string blanked;
  blanked.reserve(title.size());
  for (std::size_t pos = 0; pos < title.size();) {
    const char32_t c = text::next_scalar(title, pos);
    text::append_utf8(blanked, c < 0x20 || (c >= 0x7F && c <= 0x9F) ? U' ' : c);
  }
  return text::collapse_white_space(blanked);
}

}  // namespace lw::store
