// Working out an image's format when it is not stated: from the file
// name's extension (compared byte for byte, so only lower case matches),
// then from the data's first bytes. Raw pixel formats are never detected.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "orvel-library/visualize/image/image.h"

namespace orvel::library {

// From the text after the last dot of the path's file name (none for a
// name without a dot or with only a leading one).
std::optional<ImageFormat> image_format_from_extension(std::string_view path);
std::optional<ExchangeFormat> raster_format_from_signature(std::span<const uint8_t> data);
// A raster signature, else gzip data as compressed SVG, else the SVG
// namespace or "%PDF-" within the first 2,048 bytes.
std::optional<ImageFormat> image_format_from_data(std::span<const uint8_t> data);

}  // namespace orvel::library
