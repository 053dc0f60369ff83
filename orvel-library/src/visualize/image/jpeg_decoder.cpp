/*
 * Decodes a JPEG held in memory with libjpeg into 8-bit gray or RGB samples, and hands back the
 * ICC profile and Exif block found beside them. libjpeg reports errors by a longjmp back into
 * run_jpeg, so decode_jpeg owns whatever must be released and lends run_jpeg pointers to it.
 * run_jpeg reads the header, picks the output colours, checks the size against kDecodeLimit,
 * copies the metadata and only then decodes rows. decode_jpeg then frees the malloc'd blocks on
 * success and failure alike.
 */
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "decoders.h"

namespace orvel::library::image_detail {
namespace {

struct JpegError {
  // Must stay the first member: jpeg_error_exit casts libjpeg's pointer to it back to the whole
  // JpegError.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// Plain data only: a longjmp out of libjpeg skips nothing that needs
// destroying.
struct JpegRun {
  const uint8_t* data;
  size_t size;
  char message[JMSG_LENGTH_MAX];
  bool too_large;
  uint32_t width, height;
  int channels;                   // 1 gray, 3 RGB; CMYK is converted before it leaves
  std::vector<uint8_t>* samples;  // the caller's, filled in place
  uint8_t* icc;                   // malloc'd by libjpeg
  unsigned icc_len;
  uint8_t* exif;  // malloc'd
  size_t exif_len;
};

// libjpeg requires that this never returns. The message is formatted after the jump, while cinfo
// still holds the error code.
void jpeg_error_exit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

// Replaces the default that prints to stderr. Warnings about damaged data are dropped, and
// decoding goes on.
void jpeg_silent(j_common_ptr, int) {}

// CMYK and YCCK pictures to RGB. Adobe's encoder writes the inks inverted,
// so its samples are already 255 - ink.
void cmyk_rows_to_rgb(const uint8_t* in, uint8_t* out, size_t pixels, bool adobe) {
  // From here c, m, y and k hold 255 - ink, so each product is the light left by both inks. Adding
  // 127 rounds to the nearest: c = 200 and k = 128 give (25600 + 127) / 255 = 100.
  for (size_t i = 0; i < pixels; ++i) {
    unsigned c = in[4 * i], m = in[4 * i + 1], y = in[4 * i + 2], k = in[4 * i + 3];
    if (!adobe) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    out[3 * i] = static_cast<uint8_t>((c * k + 127) / 255);
    out[3 * i + 1] = static_cast<uint8_t>((m * k + 127) / 255);
    out[3 * i + 2] = static_cast<uint8_t>((y * k + 127) / 255);
  }
}

bool run_jpeg(JpegRun* run, jpeg_decompress_struct* cinfo, JpegError* err, uint8_t** row) {
  cinfo->err = jpeg_std_error(&err->mgr);
  err->mgr.error_exit = jpeg_error_exit;
  err->mgr.emit_message = jpeg_silent;
  // Set before jpeg_create_decompress, which can itself raise an error. The caller zeroed cinfo,
  // so destroying it is valid even if creation stopped early.
  if (setjmp(err->jump)) {
    (*cinfo->err->format_message)(reinterpret_cast<j_common_ptr>(cinfo), run->message);
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, run->data, static_cast<unsigned long>(run->size));
  // libjpeg discards these markers unless asked to keep them before the header is read. The Exif
  // block sits in APP1, the ICC profile in APP2.
  jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(cinfo, TRUE);

  // libjpeg turns YCCK into CMYK but neither into RGB, so both leave it with four channels and
  // cmyk_rows_to_rgb does the rest.
  bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  if (cmyk)
    cinfo->out_color_space = JCS_CMYK;
  else if (cinfo->num_components == 1)
    cinfo->out_color_space = JCS_GRAYSCALE;
  else
    cinfo->out_color_space = JCS_RGB;
  jpeg_calc_output_dimensions(cinfo);
  run->width = cinfo->output_width;
  run->height = cinfo->output_height;
  int in_channels = cinfo->output_components;
  run->channels = cmyk ? 3 : in_channels;
  // Counts the decoder's channels, not the stored ones: a 1000 by 1000 CMYK picture counts as
  // 4,000,000 bytes though 3,000,000 are kept.
  uint64_t bytes = static_cast<uint64_t>(run->width) * run->height * static_cast<uint64_t>(in_channels);
  if (bytes > kDecodeLimit) {
    run->too_large = true;
    jpeg_destroy_decompress(cinfo);
    return false;
  }

  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
    // APP1 also carries other data such as XMP, hence the prefix test. The first Exif block wins,
    // and its six prefix bytes are left out of the copy.
    if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0 &&
        !run->exif) {
      run->exif_len = m->data_length - 6;
      run->exif = static_cast<uint8_t*>(std::malloc(run->exif_len));
      if (run->exif) std::memcpy(run->exif, m->data + 6, run->exif_len);
    }
  }
  JOCTET* icc = nullptr;
  unsigned icc_len = 0;
  if (jpeg_read_icc_profile(cinfo, &icc, &icc_len)) {
    run->icc = icc;
    run->icc_len = icc_len;
  }

  jpeg_start_decompress(cinfo);
  size_t out_row = static_cast<size_t>(run->width) * run->channels;
  size_t in_row = static_cast<size_t>(run->width) * in_channels;
  bool room = allocate_samples(*run->samples, out_row * run->height) != nullptr;
  *row = static_cast<uint8_t*>(std::malloc(in_row + 1));
  // Raises the failure as a libjpeg error, so it takes the same jump and cleanup as the library's
  // own.
  if (!room || !*row) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  while (cinfo->output_scanline < cinfo->output_height) {
    // Computed before the read, which advances output_scanline. CMYK rows go through the spare
    // buffer because four bytes a pixel would overrun a three-byte row.
    uint8_t* dest = run->samples->data() + cinfo->output_scanline * out_row;
    JSAMPROW target = cmyk ? *row : dest;
    jpeg_read_scanlines(cinfo, &target, 1);
    if (cmyk) cmyk_rows_to_rgb(*row, dest, run->width, cinfo->saw_Adobe_marker);
  }
  jpeg_finish_decompress(cinfo);
  jpeg_destroy_decompress(cinfo);
  return true;
}

}  // namespace

DecodeResult decode_jpeg(std::span<const uint8_t> data) {
  std::vector<uint8_t> samples;
  // Zeroed, so icc and exif are null unless filled and the frees below hold on every path.
  JpegRun run{};
  run.samples = &samples;
  run.data = data.data();
  run.size = data.size();
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  uint8_t* row = nullptr;
  bool ok = run_jpeg(&run, &cinfo, &err, &row);
  std::free(row);
  Decoded out;
  if (ok) {
    auto pixels = make_rc<DecodedRaster>();
    pixels->width = run.width;
    pixels->height = run.height;
    pixels->layout = run.channels == 1 ? DecodedRaster::Layout::Gray8 : DecodedRaster::Layout::Rgb8;
    pixels->samples = std::move(samples);
    out.pixels = std::move(pixels);
    if (run.icc) out.icc.assign(run.icc, run.icc + run.icc_len);
    if (run.exif) out.exif.assign(run.exif, run.exif + run.exif_len);
  }
  std::free(run.icc);
  std::free(run.exif);
  if (!ok) return support::err(DecodeError{run.too_large, run.message});
  return out;
}

}  // namespace orvel::library::image_detail
