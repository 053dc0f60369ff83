/*
 * Decodes a PNG held in memory with libpng into 8-bit or 16-bit samples of one to four channels,
 * along with its ICC profile and Exif data. decode_png owns the sample vector and a zeroed PngRun,
 * which serves run_png and the libpng callbacks as shared state. An error records its message
 * there and jumps back into run_png, which releases libpng's structs. decode_png then builds the
 * picture or the error and frees the metadata copies either way.
 */
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "decoders.h"

namespace orvel::library::image_detail {
namespace {

// Everything the C side fills; plain data only, so a longjmp out of libpng
// skips nothing that needs destroying.
struct PngRun {
  const uint8_t* data;
  size_t size;
  // Offset of the next unread byte; png_read_fn keeps it from passing size.
  size_t pos;
  char message[256];
  bool too_large;
  uint32_t width, height;
  int channels, depth;
  std::vector<uint8_t>* samples;  // the caller's, filled in place
  uint8_t* icc;                   // malloc'd
  size_t icc_len;
  uint8_t* exif;  // malloc'd
  size_t exif_len;
  png_bytep* rows;  // malloc'd, freed here: kept out of locals set after setjmp
};

// libpng requires that this never returns. The message is copied first, cut to fit the buffer,
// because the jump carries no text.
void png_error_fn(png_structp png, png_const_charp msg) {
  auto* run = static_cast<PngRun*>(png_get_error_ptr(png));
  std::snprintf(run->message, sizeof run->message, "%s", msg);
  png_longjmp(png, 1);
}

void png_warning_fn(png_structp, png_const_charp) {}

void png_read_fn(png_structp png, png_bytep out, size_t n) {
  auto* run = static_cast<PngRun*>(png_get_io_ptr(png));
  // Subtracting avoids the overflow that pos + n could have. With size 100 and pos 90, a request
  // for 16 bytes finds 10 left and fails.
  if (run->size - run->pos < n) png_error(png, "unexpected end of file");
  std::memcpy(out, run->data + run->pos, n);
  run->pos += n;
}

// Asks for at least one byte, so a null result means the allocation failed and not that the input
// was empty.
uint8_t* copy_out(const uint8_t* p, size_t n) {
  auto* out = static_cast<uint8_t*>(std::malloc(n ? n : 1));
  if (out && n) std::memcpy(out, p, n);
  return out;
}

// Returns false with `message` (or `too_large`) set.
bool run_png(PngRun* run) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, run, png_error_fn, png_warning_fn);
  if (!png) {
    std::snprintf(run->message, sizeof run->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // Errors raised by the calls below land here. The row table is reached through run, so its
  // current value survives the jump.
  if (!info || setjmp(png_jmpbuf(png))) {
    std::free(run->rows);
    run->rows = nullptr;
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_set_read_fn(png, run, png_read_fn);
  // Our own limit decides; libpng's default width and height caps would
  // refuse some pictures that fit it.
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_read_info(png, info);

  int color = png_get_color_type(png, info);
  int depth = png_get_bit_depth(png, info);
  // These expansions leave only whole-byte samples in the layouts png_layout knows: a 2-bit
  // palette picture with tRNS comes out as 8-bit RGBA.
  if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  png_set_interlace_handling(png);
  // Must follow the transforms and precede the queries below, which would otherwise describe the
  // file's format and not the output rows.
  png_read_update_info(png, info);

  run->width = png_get_image_width(png, info);
  run->height = png_get_image_height(png, info);
  run->channels = png_get_channels(png, info);
  run->depth = png_get_bit_depth(png, info);
  uint64_t row_bytes = png_get_rowbytes(png, info);
  // Measured on expanded rows: a 1000 by 1000 palette picture without tRNS counts as 3,000,000
  // bytes, whatever its depth in the file.
  if (static_cast<uint64_t>(run->height) * row_bytes > kDecodeLimit) {
    run->too_large = true;
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }

  bool room = allocate_samples(*run->samples, row_bytes * run->height) != nullptr;
  run->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * (run->height + 1)));
  if (!room || !run->rows) png_error(png, "out of memory");
  // The rows point straight into the sample vector, so it must not be resized until the image is
  // read.
  for (uint32_t y = 0; y < run->height; ++y) run->rows[y] = run->samples->data() + y * row_bytes;
  png_read_image(png, run->rows);
  // Reads the chunks after the pixels, so an eXIf chunk placed there is found below. An error in
  // them still fails the decode.
  png_read_end(png, info);

  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profile_len = 0;
  // The profile belongs to info and dies with it, so it is copied before the structs are
  // destroyed. The Exif bytes below are too.
  if (png_get_iCCP(png, info, &name, &compression, &profile, &profile_len) && profile_len > 0) {
    run->icc = copy_out(profile, profile_len);
    run->icc_len = profile_len;
  }
  png_bytep exif = nullptr;
  png_uint_32 exif_len = 0;
  if (png_get_eXIf_1(png, info, &exif_len, &exif) && exif_len > 0) {
    run->exif = copy_out(exif, exif_len);
    run->exif_len = exif_len;
  }
  std::free(run->rows);
  run->rows = nullptr;
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

DecodedRaster::Layout png_layout(int channels, int depth) {
  using L = DecodedRaster::Layout;
  bool wide = depth == 16;
  switch (channels) {
    case 1: return wide ? L::Gray16 : L::Gray8;
    case 2: return wide ? L::GrayAlpha16 : L::GrayAlpha8;
    case 3: return wide ? L::Rgb16 : L::Rgb8;
    default: return wide ? L::Rgba16 : L::Rgba8;
  }
}

}  // namespace

DecodeResult decode_png(std::span<const uint8_t> data) {
  std::vector<uint8_t> samples;
  PngRun run{};
  run.samples = &samples;
  run.data = data.data();
  run.size = data.size();
  bool ok = run_png(&run);
  Decoded out;
  if (ok) {
    auto pixels = make_rc<DecodedRaster>();
    pixels->width = run.width;
    pixels->height = run.height;
    pixels->layout = png_layout(run.channels, run.depth);
    pixels->samples = std::move(samples);
    out.pixels = std::move(pixels);
    // A copy that could not be allocated is null here, and the picture is returned without that
    // metadata.
    if (run.icc) out.icc.assign(run.icc, run.icc + run.icc_len);
    if (run.exif) out.exif.assign(run.exif, run.exif + run.exif_len);
  }
  std::free(run.icc);
  std::free(run.exif);
  if (!ok) return support::err(DecodeError{run.too_large, run.message});
  return out;
}

}  // namespace orvel::library::image_detail
