/*
 * Decodes a WebP file into 8-bit RGB or RGBA samples with libwebp and picks up its colour profile
 * and Exif data. The header is read first, so that the size can be checked before memory is taken
 * for the pixels; the metadata is read by a separate demuxer pass once the pixels have decoded.
 */
#include <webp/decode.h>
#include <webp/demux.h>

#include "decoders.h"

namespace orvel::library::image_detail {
namespace {

// Copies the first chunk of that name. A null demuxer or an absent chunk gives an empty vector, so
// missing metadata does not fail the decoding.
std::vector<uint8_t> webp_chunk(WebPDemuxer* demux, const char* fourcc) {
  std::vector<uint8_t> out;
  WebPChunkIterator it;
  if (demux && WebPDemuxGetChunk(demux, fourcc, 1, &it)) {
    out.assign(it.chunk.bytes, it.chunk.bytes + it.chunk.size);
    WebPDemuxReleaseChunkIterator(&it);
  }
  return out;
}

const char* vp8_status_text(VP8StatusCode s) {
  switch (s) {
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
    case VP8_STATUS_SUSPENDED: return "suspended";
    case VP8_STATUS_USER_ABORT: return "user abort";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "not enough data";
    case VP8_STATUS_OK: return "ok";
  }
  return "unknown error";
}

}  // namespace

DecodeResult decode_webp(std::span<const uint8_t> data) {
  WebPBitstreamFeatures features;
  VP8StatusCode status = WebPGetFeatures(data.data(), data.size(), &features);
  if (status != VP8_STATUS_OK) return support::err(DecodeError{false, vp8_status_text(status)});
  int channels = features.has_alpha ? 4 : 3;
  // Widened to 64 bits before multiplying, so the product cannot wrap ahead of the limit check.
  uint64_t bytes = static_cast<uint64_t>(features.width) * static_cast<uint64_t>(features.height) * channels;
  if (bytes > kDecodeLimit) return support::err(DecodeError{true, {}});

  auto pixels = make_rc<DecodedRaster>();
  pixels->width = static_cast<uint32_t>(features.width);
  pixels->height = static_cast<uint32_t>(features.height);
  pixels->layout = features.has_alpha ? DecodedRaster::Layout::Rgba8 : DecodedRaster::Layout::Rgb8;
  pixels->samples.resize(static_cast<size_t>(bytes));
  // Rows are packed without padding: 100 by 50 pixels with alpha have a stride of 400 and fill
  // 20000 bytes, exactly the buffer's size.
  int stride = features.width * channels;
  uint8_t* done = features.has_alpha
                      ? WebPDecodeRGBAInto(data.data(), data.size(), pixels->samples.data(), pixels->samples.size(), stride)
                      : WebPDecodeRGBInto(data.data(), data.size(), pixels->samples.data(), pixels->samples.size(), stride);
  if (!done) return support::err(DecodeError{false, "bitstream error"});

  Decoded out;
  // Only a view: `data` has to outlive the demuxer.
  WebPData whole{data.data(), data.size()};
  WebPDemuxer* demux = WebPDemux(&whole);
  out.icc = webp_chunk(demux, "ICCP");
  out.exif = webp_chunk(demux, "EXIF");
  WebPDemuxDelete(demux);
  out.pixels = std::move(pixels);
  return out;
}

}  // namespace orvel::library::image_detail
