/*
 * Recognises PNG, JPEG, GIF and WebP data by its leading bytes, and checks that a picture name has
 * the exact form used for stored pictures.
 */
#include "lw-store/picture_types.h"

namespace lw::store {

std::optional<std::string_view> sniff_picture_type(std::string_view b) {
  if (b.starts_with(std::string_view("\x89PNG\r\n\x1a\n", 8))) return "png";
  if (b.starts_with("\xFF\xD8\xFF")) return "jpg";
  if (b.starts_with("GIF87a") || b.starts_with("GIF89a")) return "gif";
  // RIFF also holds other formats, such as WAV, so the tag at bytes 8 to 11 decides.
  if (b.size() >= 12 && b.starts_with("RIFF") && b.substr(8, 4) == "WEBP") return "webp";
  return std::nullopt;
}

bool is_picture_name(std::string_view name) {
  constexpr std::string_view kPrefix = "img-";
  if (!name.starts_with(kPrefix)) return false;
  name.remove_prefix(kPrefix.size());
  if (name.size() < 17 || name[16] != '.') return false;
  for (char c : name.substr(0, 16)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  const std::string_view ext = name.substr(17);
  return ext == "png" || ext == "jpg" || ext == "gif" || ext == "webp";
}

}  // namespace lw::store
