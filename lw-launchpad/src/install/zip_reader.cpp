/*
 * Reads a ZIP archive held in one block of memory. ZipArchive::open searches for the end record
 * from the back, takes the ZIP64 values when a locator precedes it, and turns the central
 * directory into records. entry follows a record to its local header and gives a ZipEntryReader
 * over the entry's bytes, which read hands out piece by piece while it sums their CRC. Entry data
 * is not copied up front, so the block must outlive the archive and its readers; a reader also
 * points at its record, so that has to stay in place too.
 */
#include "lw-launchpad/zip_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "lw-text/unicode.h"

namespace lw::launchpad {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Signatures are written as the little-endian numbers u32 gives: the bytes 50 4B 05 06 read as
// 0x06054b50.
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
// These sizes cover the fixed part of each structure; names, extra fields and comments follow it
// and are counted separately.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::uint16_t kExtraZip64 = 0x0001;
constexpr std::uint16_t kExtraAes = 0x9901;
constexpr std::uint16_t kFlagEncrypted = 1u << 0;
constexpr std::uint16_t kFlagUtf8 = 1u << 11;

// The readers take the low byte first, so 34 12 gives 0x1234. None of them checks its range: the
// caller must have made sure that the bytes exist.
std::uint16_t u16(Bytes b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t u32(Bytes b, std::size_t at) {
  // Widened before the shift, because a byte of 0x80 or more shifted by 24 does not fit a signed
  // int.
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint64_t u64(Bytes b, std::size_t at) {
  return static_cast<std::uint64_t>(u32(b, at)) | (static_cast<std::uint64_t>(u32(b, at + 4)) << 32);
}

// True when [offset, offset + length) lies inside a block of `size` bytes.
bool fits(std::uint64_t offset, std::uint64_t length, std::size_t size) {
  // Written without offset + length, which could wrap: with size 100, offset 90 and a length of
  // 2^64 - 1 the sum would be 89, while here the length is compared with 10. The first test keeps
  // the subtraction from going below zero.
  return offset <= size && length <= size - offset;
}

// Code page 437's upper half as Unicode; the lower half is ASCII.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

std::string decode_name(Bytes raw, bool utf8) {
  // Most names are ASCII, the same in both encodings.
  if (std::all_of(raw.begin(), raw.end(), [](std::uint8_t c) { return c < 0x80; }))
    return std::string(reinterpret_cast<const char*>(raw.data()), raw.size());
  std::string out;
  out.reserve(raw.size());
  if (utf8) {
    // Ill-formed UTF-8 becomes U+FFFD rather than a refusal.
    std::string_view s(reinterpret_cast<const char*>(raw.data()), raw.size());
    for (std::size_t pos = 0; pos < s.size();) text::append_utf8(out, text::next_scalar(s, pos));
    return out;
  }
  // Without the UTF-8 flag each byte is one code page 437 character: 0x81 is looked up at index 1
  // and becomes U+00FC.
  for (std::uint8_t c : raw) {
    if (c < 0x80)
      out.push_back(static_cast<char>(c));
    else
      text::append_utf8(out, kCp437High[c - 0x80]);
  }
  return out;
}

std::string invalid(const char* what) { return std::string("invalid Zip archive: ") + what; }

// Reads the extra fields of a central header: the ZIP64 sizes and offset
// (present only for the values whose 32-bit field is all ones, in this
// order) and the AES marker.
support::Result<void, std::string> read_extra(Bytes extra, ZipRecord& r, bool want_size,
                                              bool want_csize, bool want_offset) {
  std::size_t at = 0;
  // at never passes the end, so the subtraction cannot wrap. Fewer than four bytes left over
  // cannot hold an id and a length and are ignored.
  while (extra.size() - at >= 4) {
    std::uint16_t id = u16(extra, at);
    std::uint16_t len = u16(extra, at + 2);
    at += 4;
    if (len > extra.size() - at) return support::err(invalid("extra field runs past its header"));
    Bytes field = extra.subspan(at, len);
    if (id == kExtraZip64) {
      std::size_t p = 0;
      // Takes the next eight bytes and moves on. Values that were not wanted have no slot: with
      // only size and offset wanted, size is at 0 and offset at 8.
      auto take = [&](std::uint64_t& v) -> bool {
        if (field.size() - p < 8) return false;
        v = u64(field, p);
        p += 8;
        return true;
      };
      if ((want_size && !take(r.size)) || (want_csize && !take(r.compressed_size)) ||
          (want_offset && !take(r.local_offset)))
        return support::err(invalid("ZIP64 extra field too short"));
      // Marks the wanted values as found. A later ZIP64 field then changes nothing, and a flag
      // still set after the loop means the field was absent.
      want_size = want_csize = want_offset = false;
    } else if (id == kExtraAes) {
      // Only noted here, so the archive can still be opened and listed; entry refuses such a
      // record.
      r.aes = true;
    }
    at += len;
  }
  if (want_size || want_csize || want_offset)
    return support::err(invalid("ZIP64 extra field missing"));
  return {};
}

}  // namespace

bool ZipRecord::is_folder() const {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

std::optional<std::uint32_t> ZipRecord::unix_mode() const {
  // The high byte of made_by names the system that wrote the entry, 3 being Unix. The mode is then
  // the upper half of the attributes: 0x81A40000 gives 0x81A4, octal 100644.
  if ((made_by >> 8) != 3) return std::nullopt;
  return external_attributes >> 16;
}

support::Result<ZipArchive, std::string> ZipArchive::open(Bytes block) {
  const std::size_t n = block.size();
  if (n < kEndSize) return support::err(invalid("Could not find central directory end"));
  // The end record is the last 22 bytes plus a comment of at most 65,535.
  std::size_t end = std::numeric_limits<std::size_t>::max();
  // A block of 100,000 bytes is searched down to 34,443; one of 100 bytes down to 0.
  const std::size_t lowest = n - kEndSize > 0xFFFF ? n - kEndSize - 0xFFFF : 0;
  // Starting one too high and decrementing inside the test lets position 0 be tried without the
  // unsigned index wrapping. Going backwards, the signature nearest the end of the block wins.
  for (std::size_t at = n - kEndSize + 1; at-- > lowest;) {
    if (u32(block, at) == kEndSignature) {
      end = at;
      break;
    }
  }
  if (end == std::numeric_limits<std::size_t>::max())
    return support::err(invalid("Could not find central directory end"));

  std::uint64_t disk = u16(block, end + 4);
  std::uint64_t cd_disk = u16(block, end + 6);
  std::uint64_t entries_here = u16(block, end + 8);
  std::uint64_t entries = u16(block, end + 10);
  std::uint64_t cd_size = u32(block, end + 12);
  std::uint64_t cd_offset = u32(block, end + 16);

  // The locator has a fixed place right before the end record, so one look is enough; the size
  // test keeps end - 20 from wrapping.
  if (end >= kLocatorSize && u32(block, end - kLocatorSize) == kZip64LocatorSignature) {
    const std::size_t loc = end - kLocatorSize;
    std::uint64_t z64_disk = u32(block, loc + 4);
    std::uint64_t z64_offset = u64(block, loc + 8);
    std::uint64_t disks = u32(block, loc + 16);
    if (z64_disk != 0 || disks > 1) return support::err(std::string("unsupported Zip archive: Support for multi-disk files is not implemented"));
    // loc serves as the block size here, so the ZIP64 record has to end before its locator begins.
    if (!fits(z64_offset, kZip64EndSize, loc) || u32(block, z64_offset) != kZip64EndSignature)
      return support::err(invalid("Could not find ZIP64 central directory end"));
    // All six values are replaced, whether or not their short forms were at the maximum.
    disk = u32(block, z64_offset + 16);
    cd_disk = u32(block, z64_offset + 20);
    entries_here = u64(block, z64_offset + 24);
    entries = u64(block, z64_offset + 32);
    cd_size = u64(block, z64_offset + 40);
    cd_offset = u64(block, z64_offset + 48);
  }
  if (disk != 0 || cd_disk != 0 || entries_here != entries)
    return support::err(std::string("unsupported Zip archive: Support for multi-disk files is not implemented"));
  if (!fits(cd_offset, cd_size, n)) return support::err(invalid("Invalid central directory size or offset"));
  // Each header takes at least 46 bytes, so a directory of 100 bytes holds two at most. Checked
  // before reserve, this bounds the memory a false count could ask for.
  if (entries > cd_size / kCentralSize) return support::err(invalid("Invalid number of entries"));

  ZipArchive archive;
  archive.block_ = block;
  archive.records_.reserve(static_cast<std::size_t>(entries));
  const Bytes cd = block.subspan(static_cast<std::size_t>(cd_offset), static_cast<std::size_t>(cd_size));
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < entries; ++i) {
    if (cd.size() - at < kCentralSize || u32(cd, at) != kCentralSignature)
      return support::err(invalid("Invalid Central Directory header"));
    ZipRecord r;
    r.made_by = u16(cd, at + 4);
    r.flags = u16(cd, at + 8);
    r.method = u16(cd, at + 10);
    r.crc32 = u32(cd, at + 16);
    r.compressed_size = u32(cd, at + 20);
    r.size = u32(cd, at + 24);
    const std::size_t name_len = u16(cd, at + 28);
    const std::size_t extra_len = u16(cd, at + 30);
    const std::size_t comment_len = u16(cd, at + 32);
    const std::uint16_t entry_disk = u16(cd, at + 34);
    r.external_attributes = u32(cd, at + 38);
    r.local_offset = u32(cd, at + 42);
    // Checked before the slices below are cut. Each length is at most 65,535, so their sum cannot
    // overflow.
    if (cd.size() - at - kCentralSize < name_len + extra_len + comment_len)
      return support::err(invalid("Invalid Central Directory header"));
    const std::size_t name_at = at + kCentralSize;
    r.name = decode_name(cd.subspan(name_at, name_len), (r.flags & kFlagUtf8) != 0);
    // All ones in a 32-bit field says that the real value is in the ZIP64 extra field; read_extra
    // overwrites just those members.
    auto extra = read_extra(cd.subspan(name_at + name_len, extra_len), r,
                            r.size == 0xFFFFFFFF, r.compressed_size == 0xFFFFFFFF,
                            r.local_offset == 0xFFFFFFFF);
    if (!extra) return support::err(std::move(extra).error());
    (void)entry_disk;  // one disk only, checked above
    archive.records_.push_back(std::move(r));
    at = name_at + name_len + extra_len + comment_len;
  }
  return archive;
}

support::Result<ZipEntryReader, std::string> ZipArchive::entry(std::size_t index) const {
  const ZipRecord& r = record(index);
  const std::size_t n = block_.size();
  if (!fits(r.local_offset, kLocalSize, n)) return support::err(std::string("i/o error"));
  const auto local = static_cast<std::size_t>(r.local_offset);
  if (u32(block_, local) != kLocalSignature) return support::err(invalid("Invalid local file header"));
  // Name and extra lengths come from the local header, since its extra field may differ from the
  // central one. The compressed size comes from the central record, because a local header may
  // leave it at zero when the sizes follow the data.
  const std::uint64_t data_at =
      r.local_offset + kLocalSize + u16(block_, local + 26) + u16(block_, local + 28);
  if (!fits(data_at, r.compressed_size, n)) return support::err(std::string("i/o error"));
  if (r.flags & kFlagEncrypted)
    return support::err(std::string("unsupported Zip archive: Password required to decrypt file"));
  if (r.aes) return support::err(std::string("provided password is incorrect"));
  if (r.method != 0 && r.method != 8)
    return support::err(std::string("unsupported Zip archive: Compression method not supported"));
  ZipEntryReader reader(r, block_.subspan(static_cast<std::size_t>(data_at),
                                          static_cast<std::size_t>(r.compressed_size)));
  if (r.method == 8) {
    // Kept on the heap so that its address survives a move of the reader: zlib's state points back
    // to its z_stream.
    reader.inflate_ = std::make_unique<z_stream>();
    // Zeroed fields select zlib's default allocator and leave avail_in at 0, which makes the first
    // read supply input.
    std::memset(reader.inflate_.get(), 0, sizeof(z_stream));
    // Negative window bits: raw Deflate, as ZIP stores it, without a zlib header.
    support::expect(inflateInit2(reader.inflate_.get(), -15) == Z_OK, "zlib's inflate can start");
  }
  return reader;
}

ZipEntryReader::ZipEntryReader(const ZipRecord& record, Bytes data)
    : record_(&record), data_(data), crc_(static_cast<std::uint32_t>(::crc32(0, nullptr, 0))) {}

// Moving the pointer leaves the source with none, so its destructor does not end the stream a
// second time.
ZipEntryReader::ZipEntryReader(ZipEntryReader&& o) noexcept
    : record_(o.record_),
      data_(o.data_),
      consumed_(o.consumed_),
      inflate_(std::move(o.inflate_)),
      crc_(o.crc_),
      ended_(o.ended_),
      done_(o.done_) {}

ZipEntryReader& ZipEntryReader::operator=(ZipEntryReader&& o) noexcept {
  if (this != &o) {
    // The stream held so far must be ended before its pointer is replaced. The self-assignment
    // test above keeps the reader from ending the stream it is about to keep.
    if (inflate_) inflateEnd(inflate_.get());
    record_ = o.record_;
    data_ = o.data_;
    consumed_ = o.consumed_;
    inflate_ = std::move(o.inflate_);
    crc_ = o.crc_;
    ended_ = o.ended_;
    done_ = o.done_;
  }
  return *this;
}

ZipEntryReader::~ZipEntryReader() {
  // The unique_ptr frees only the z_stream itself; what zlib allocated behind it needs inflateEnd.
  if (inflate_) inflateEnd(inflate_.get());
}

support::Result<std::size_t, std::string> ZipEntryReader::read(std::span<std::uint8_t> out) {
  // An empty buffer gives 0 as well, so 0 means the end only when there was room for a byte.
  if (done_ || out.empty()) return std::size_t{0};
  // The checksum is compared on the read that finds the end, after every
  // byte has been handed out, so a mismatch leaves the caller with all the data.
  if (ended_) {
    done_ = true;
    if (crc_ != record_->crc32) return support::err(std::string("Invalid checksum"));
    return std::size_t{0};
  }
  // zlib counts in uInt; a larger buffer is filled over several calls.
  constexpr std::size_t kMaxChunk = 1u << 30;
  std::size_t placed = 0;
  bool at_end = false;
  if (!inflate_) {
    placed = std::min(out.size(), data_.size() - consumed_);
    std::memcpy(out.data(), data_.data() + consumed_, placed);
    consumed_ += placed;
    // True at once for an empty stored entry, and otherwise on the call that copies the last byte.
    at_end = consumed_ == data_.size();
  } else {
    z_stream& z = *inflate_;
    const std::size_t want = std::min(out.size(), kMaxChunk);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(want);
    while (z.avail_out > 0) {
      // Input is supplied only when the last piece is used up. consumed_ counts bytes given to
      // zlib, not bytes decoded; what zlib has yet to take stays in avail_in across calls.
      if (z.avail_in == 0) {
        const std::size_t left = data_.size() - consumed_;
        const std::size_t chunk = std::min(left, kMaxChunk);
        z.next_in = const_cast<Bytef*>(data_.data() + consumed_);
        z.avail_in = static_cast<uInt>(chunk);
        consumed_ += chunk;
      }
      const uInt before_in = z.avail_in;
      const uInt before_out = z.avail_out;
      const int rc = ::inflate(&z, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        at_end = true;
        break;
      }
      if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
        return support::err(std::string("corrupt deflate stream"));
      const bool no_progress = z.avail_in == before_in && z.avail_out == before_out;
      // With all input given and room left in the buffer, inflate would have reported the end if
      // there were one, so the stream was cut short. A buffer just filled with progress made is no
      // error: the next read decides.
      if (z.avail_in == 0 && consumed_ == data_.size() && (no_progress || z.avail_out > 0))
        return support::err(std::string("incomplete deflate stream"));
      if (no_progress && rc == Z_BUF_ERROR && z.avail_in > 0)
        return support::err(std::string("corrupt deflate stream"));
    }
    // With 4,096 wanted and 1,000 still free, 3,096 bytes were placed.
    placed = want - z.avail_out;
  }
  // crc32_z counts in size_t, so a stored piece larger than uInt is summed in one call.
  crc_ = static_cast<std::uint32_t>(::crc32_z(crc_, out.data(), placed));
  ended_ = at_end;
  // The end was found without a byte to hand out. Returning 0 now would tell the caller the entry
  // is complete before its checksum was compared, so the second call, which goes no deeper, makes
  // that comparison at once.
  if (ended_ && placed == 0) return read(out);
  return placed;
}

}  // namespace lw::launchpad
