/*
 * Works out an image's format, either from the extension of its path or from its leading bytes.
 * The byte route tries fixed signatures at offset zero first, and searches the first 2048 bytes
 * for SVG or PDF text only when none fits. Both routes give nullopt when nothing matches, and
 * neither checks that the rest of the picture can be decoded.
 */
#include "orvel-library/visualize/image/detect.h"

#include <algorithm>
#include <cstring>

namespace orvel::library {
namespace {

bool starts_with(std::span<const uint8_t> data, std::string_view prefix) {
  return data.size() >= prefix.size() && std::memcmp(data.data(), prefix.data(), prefix.size()) == 0;
}

bool contains(std::span<const uint8_t> data, std::string_view needle) {
  // As text, so the search runs on the library's memchr-driven scan; a
  // byte-by-byte search over 2 KiB took twice as long.
  std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  return text.find(needle) != std::string_view::npos;
}

}  // namespace

std::optional<ImageFormat> image_format_from_extension(std::string_view path) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
  // name.
  std::string_view name = path.substr(path.find_last_of('/') + 1);
  size_t dot = name.find_last_of('.');
  // A dot in front only marks a hidden file: ".png" has no extension, "a.b.png" has png. Case
  // counts below, so "PNG" gives nullopt.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string_view ext = name.substr(dot + 1);
  if (ext == "png") return ImageFormat::of(ExchangeFormat::Png);
  if (ext == "jpg" || ext == "jpeg") return ImageFormat::of(ExchangeFormat::Jpg);
  if (ext == "gif") return ImageFormat::of(ExchangeFormat::Gif);
  if (ext == "webp") return ImageFormat::of(ExchangeFormat::Webp);
  if (ext == "svg" || ext == "svgz") return ImageFormat::of(VectorFormat::Svg);
  if (ext == "pdf") return ImageFormat::of(VectorFormat::Pdf);
  return std::nullopt;
}

std::optional<ExchangeFormat> raster_format_from_signature(std::span<const uint8_t> data) {
  if (starts_with(data, "\x89PNG\r\n\x1a\n")) return ExchangeFormat::Png;
  if (starts_with(data, "\xFF\xD8\xFF")) return ExchangeFormat::Jpg;
  if (starts_with(data, "GIF89a") || starts_with(data, "GIF87a")) return ExchangeFormat::Gif;
  // RIFF holds other kinds of file too; its size fills bytes 4 to 7, so the tag at offset 8
  // decides.
  if (starts_with(data, "RIFF") && data.size() >= 12 && std::memcmp(data.data() + 8, "WEBP", 4) == 0)
    return ExchangeFormat::Webp;
  return std::nullopt;
}

std::optional<ImageFormat> image_format_from_data(std::span<const uint8_t> data) {
  if (auto raster = raster_format_from_signature(data)) return ImageFormat::of(*raster);
  if (starts_with(data, "\x1f\x8b")) return ImageFormat::of(VectorFormat::Svg);
  std::span<const uint8_t> head = data.first(std::min<size_t>(data.size(), 2048));
  if (contains(head, "http://www.w3.org/2000/svg")) return ImageFormat::of(VectorFormat::Svg);
  if (contains(head, "%PDF-")) return ImageFormat::of(VectorFormat::Pdf);
  return std::nullopt;
}

}  // namespace orvel::library
