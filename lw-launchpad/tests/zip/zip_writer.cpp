/*
 * Builds a ZIP archive in memory, one entry after another. Each entry's local header and data go
 * straight into the output while its central header collects in a second buffer, which is appended
 * once all offsets are known. The end records follow, preceded by their ZIP64 forms when asked
 * for. Sizes and checksums are computed from the entry's data first, and overrides then replace
 * single values, so an archive can be wrong in one field and consistent elsewhere.
 */
#include "zip_writer.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace lw::launchpad::testing {
namespace {

// ZIP fields are little-endian, low byte first; the wider writers build on this one. Higher bits
// are dropped silently, so 0x04034b50 passed to put32 comes out as 50 4b 03 04.
void put16(std::vector<std::uint8_t>& out, std::uint64_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint64_t v) {
  put16(out, v & 0xFFFF);
  put16(out, (v >> 16) & 0xFFFF);
}
void put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  put32(out, v & 0xFFFFFFFF);
  put32(out, v >> 32);
}
void append(std::vector<std::uint8_t>& out, const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  out.insert(out.end(), b, b + n);
}

// The negative window size of -15 asks zlib for a bare deflate stream without its header and
// trailer, which is the form ZIP stores.
std::vector<std::uint8_t> deflate_raw(const std::vector<std::uint8_t>& data) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // deflateBound gives the worst-case size, so a single call with Z_FINISH can complete the
  // stream; any result other than Z_STREAM_END is an error.
  std::vector<std::uint8_t> out(deflateBound(&z, data.size()) + 16);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::uint8_t> write_zip(const std::vector<ZipWriterEntry>& entries,
                                    const ZipWriterOptions& options) {
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> central;
  const std::uint32_t all_ones = 0xFFFFFFFF;
  for (const auto& e : entries) {
    const std::uint64_t offset = out.size();
    std::vector<std::uint8_t> stored =
        e.stored_bytes ? *e.stored_bytes : (e.method == 8 ? deflate_raw(e.data) : e.data);
    // The checksum covers the uncompressed data, even where stored_bytes replaces what is actually
    // written.
    const std::uint32_t crc = e.crc32.value_or(
        static_cast<std::uint32_t>(::crc32(0, e.data.data(), static_cast<uInt>(e.data.size()))));
    const std::uint64_t size = e.size.value_or(e.data.size());
    // The high byte names the system that made the entry, 3 for Unix, and the low byte the version
    // 2.0. The mode goes into the upper half of the external attributes: 0100755 is 0x81ED and
    // becomes 0x81ED0000.
    const std::uint16_t made_by = e.unix_mode ? (3 << 8) | 20 : 20;
    const std::uint32_t external = e.unix_mode ? (*e.unix_mode << 16) : 0;
    std::vector<std::uint8_t> zip64_extra;
    if (options.zip64) {
      // The extra field is a tag, a length of 24 and three 64-bit values, whose order is fixed:
      // size, compressed size, offset. Each stands in for a 32-bit field set to all ones in the
      // central header.
      put16(zip64_extra, 0x0001);
      put16(zip64_extra, 24);
      put64(zip64_extra, size);
      put64(zip64_extra, stored.size());
      put64(zip64_extra, e.local_offset.value_or(offset));
    }

    put32(out, e.bad_local_signature ? 0x04034b51 : 0x04034b50);
    put16(out, options.zip64 ? 45 : 20);
    put16(out, e.flags);
    put16(out, e.method);
    put16(out, 0);       // time
    put16(out, 0x21);    // 1980-01-01
    put32(out, crc);
    put32(out, options.zip64 ? all_ones : stored.size());
    put32(out, options.zip64 ? all_ones : size);
    put16(out, e.name.size());
    // The local header carries no extra field, so under ZIP64 the real sizes are found only
    // through the central directory.
    put16(out, 0);
    append(out, e.name.data(), e.name.size());
    append(out, stored.data(), stored.size());

    put32(central, 0x02014b50);
    put16(central, made_by);
    put16(central, options.zip64 ? 45 : 20);
    put16(central, e.flags);
    put16(central, e.method);
    put16(central, 0);
    put16(central, 0x21);
    put32(central, crc);
    put32(central, options.zip64 ? all_ones : stored.size());
    put32(central, options.zip64 ? all_ones : size);
    put16(central, e.name.size());
    // This length must equal the bytes of both extra fields appended below; under ZIP64 that is 28
    // plus whatever the entry adds.
    put16(central, zip64_extra.size() + e.central_extra.size());
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, external);
    put32(central, options.zip64 ? all_ones : e.local_offset.value_or(offset));
    append(central, e.name.data(), e.name.size());
    append(central, zip64_extra.data(), zip64_extra.size());
    append(central, e.central_extra.data(), e.central_extra.size());
  }
  const std::uint64_t cd_offset = out.size();
  append(out, central.data(), central.size());
  if (options.zip64) {
    const std::uint64_t z64_at = out.size();
    put32(out, 0x06064b50);
    // The record counts its size without the signature and this field itself: 56 bytes in all,
    // less 12.
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, options.disk);
    put32(out, options.disk);
    put64(out, entries.size());
    put64(out, entries.size());
    put64(out, central.size());
    put64(out, cd_offset);
    // The locator sits directly before the plain end record, where readers look for it, and points
    // back to the ZIP64 record.
    put32(out, 0x07064b50);
    put32(out, options.disk);
    put64(out, z64_at);
    put32(out, options.disk + 1);
  }
  put32(out, 0x06054b50);
  // All ones in the plain record send the reader to the ZIP64 values, so under ZIP64 the disk
  // number appears only in the records above.
  put16(out, options.zip64 ? 0xFFFF : options.disk);
  put16(out, options.zip64 ? 0xFFFF : options.disk);
  put16(out, options.zip64 ? 0xFFFF : entries.size());
  put16(out, options.zip64 ? 0xFFFF : entries.size());
  put32(out, options.zip64 ? all_ones : central.size());
  put32(out, options.zip64 ? all_ones : cd_offset);
  put16(out, options.comment.size());
  append(out, options.comment.data(), options.comment.size());
  return out;
}

}  // namespace lw::launchpad::testing
