#include <gif_lib.h>

#include <cstring>

#include "decoders.h"

namespace orvel::library::image_detail {
namespace {

struct GifInput {
  std::span<const uint8_t> data;
  size_t pos = 0;
};

int gif_read(GifFileType* gif, GifByteType* out, int n) {
  auto* in = static_cast<GifInput*>(gif->UserData);
  size_t take = std::min(static_cast<size_t>(n < 0 ? 0 : n), in->data.size() - in->pos);
  // Empty input has no buffer at all, and memcpy may not see a null one.
  if (take > 0) std::memcpy(out, in->data.data() + in->pos, take);
  in->pos += take;
  return static_cast<int>(take);
}

DecodeError gif_failure(int code) {
  const char* text = GifErrorString(code);
  return {false, text ? text : "unknown error"};
}

struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    int code = 0;
    if (gif) DGifCloseFile(gif, &code);
  }
};

}  // namespace

// The first frame drawn on the logical screen, transparent where the frame
// does not cover it or names its transparent index.
DecodeResult decode_gif(std::span<const uint8_t> data) {
  GifInput in{data};
  int code = 0;
  GifCloser file{DGifOpen(&in, gif_read, &code)};
  if (!file.gif) return support::err(gif_failure(code));
  GifFileType* gif = file.gif;
  // giflib reads a zero screen width or height without complaint; the frame
  // would then be drawn onto nothing, giving a raster with no pixels.
  if (gif->SWidth <= 0 || gif->SHeight <= 0) return support::err(DecodeError{false, "zero-sized images are not allowed"});
  uint64_t screen = static_cast<uint64_t>(gif->SWidth) * static_cast<uint64_t>(gif->SHeight) * 4;
  if (screen > kGifScreenLimit) return support::err(DecodeError{true, {}});
  if (DGifSlurp(gif) != GIF_OK) return support::err(gif_failure(gif->Error));
  if (gif->ImageCount < 1) return support::err(DecodeError{false, "no image in the file"});

  const SavedImage& frame = gif->SavedImages[0];
  const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
  if (!map) return support::err(DecodeError{false, "no colour map"});
  GraphicsControlBlock gcb{};
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  DGifSavedExtensionToGCB(gif, 0, &gcb);

  auto pixels = make_rc<DecodedRaster>();
  pixels->width = static_cast<uint32_t>(gif->SWidth);
  pixels->height = static_cast<uint32_t>(gif->SHeight);
  pixels->layout = DecodedRaster::Layout::Rgba8;
  pixels->samples.assign(static_cast<size_t>(screen), 0);
  const GifImageDesc& d = frame.ImageDesc;
  for (int y = 0; y < d.Height; ++y) {
    int sy = d.Top + y;
    if (sy < 0 || sy >= gif->SHeight) continue;
    for (int x = 0; x < d.Width; ++x) {
      int sx = d.Left + x;
      if (sx < 0 || sx >= gif->SWidth) continue;
      int index = frame.RasterBits[static_cast<size_t>(y) * d.Width + x];
      if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
      const GifColorType& c = map->Colors[index];
      uint8_t* p = &pixels->samples[(static_cast<size_t>(sy) * gif->SWidth + sx) * 4];
      p[0] = c.Red;
      p[1] = c.Green;
      p[2] = c.Blue;
      p[3] = 255;
    }
  }
  Decoded out;
  out.pixels = std::move(pixels);
  return out;
}

}  // namespace orvel::library::image_detail
