// The samples of a raster picture other than a JPEG as the writer takes
// them: 8-bit gray or RGB colour and, for layouts with alpha, 8-bit alpha.
//
// Contract: a source is shared by the converted image it was made for and
// lives as long as any writer image made from it (so, when the conversion
// is cached, past the export). The alpha channel is made with the source,
// since the writer must know up front whether the picture has a soft
// mask; the colour channel is made on the writer's first request, which
// may come on a worker thread. Each channel, and its Flate form, is made
// exactly once, whichever threads ask; an 8-bit gray or RGB picture's
// decoded samples are the colour channel itself, never copied.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "orvel-library/visualize/image/image.h"
#include "orvel-pdf/objects.h"

namespace orvel::pdf {

// Bytes made once, on first request, with their Flate form made once too.
class OnceStreamData : public DeferredStreamData {
 public:
  std::string_view raw() const override;
  std::string_view flate() const override;

 protected:
  // Fills the raw bytes, or views bytes that outlive the source.
  virtual std::string_view make() const = 0;

 private:
  mutable std::once_flag raw_once_, flate_once_;
  mutable std::string_view raw_;
  mutable std::string flate_;
};

// 8-bit colour without alpha: gray for the gray layouts, RGB for the rest,
// row by row from the top. An 8-bit gray or RGB raster gives its samples.
std::string cast_color_channel(const library::DecodedRaster& pixels);
// One byte per pixel, in the same order, for layouts with alpha.
std::optional<std::string> extract_alpha_channel(const library::DecodedRaster& pixels);

class RasterPixelSource {
 public:
  explicit RasterPixelSource(library::Rc<library::RasterImage> raster);

  std::uint32_t width() const;
  std::uint32_t height() const;
  bool gray() const;
  // The raster's profile, only for 8-bit layouts (it describes the samples
  // as the file gave them).
  std::optional<std::string> icc_profile() const;
  // width * height * (1 or 3) bytes, made on first request.
  std::shared_ptr<const DeferredStreamData> color_channel() const { return color_; }
  // width * height bytes; none without alpha.
  std::shared_ptr<const DeferredStreamData> alpha_channel() const { return alpha_; }

 private:
  library::Rc<library::RasterImage> raster_;
  std::shared_ptr<const DeferredStreamData> color_, alpha_;
};

}  // namespace orvel::pdf
