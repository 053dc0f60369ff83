// A ZIP reader over a block held in memory, read in place: the end record
// (with its ZIP64 forms) and the central directory are read once at open;
// an entry's data streams through zlib's raw inflate with its CRC-32 checked
// at the end. Every offset is checked against the block, so a damaged block
// gives an error text, never a read outside it.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/result.h"

namespace lw::launchpad {

// What the central directory says of one entry.
struct ZipRecord {
  std::string name;  // UTF-8, decoded from code page 437 unless flag bit 11 is set
  std::uint16_t made_by = 0;  // host in the high byte (3 = Unix)
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;  // uncompressed
  std::uint64_t local_offset = 0;
  std::uint32_t external_attributes = 0;
  bool aes = false;  // carries the AES extra field

  bool is_folder() const;
  // The Unix mode in the external attributes when the entry was made on Unix.
  std::optional<std::uint32_t> unix_mode() const;
};

// A sequential reader of one entry's decompressed data; it borrows the
// archive's block.
class ZipEntryReader {
 public:
  ZipEntryReader(ZipEntryReader&&) noexcept;
  ZipEntryReader& operator=(ZipEntryReader&&) noexcept;
  ~ZipEntryReader();

  const ZipRecord& record() const { return *record_; }

  // Places up to `out.size()` bytes; 0 at the end. At the end the CRC-32 is
  // compared: "Invalid checksum" on a mismatch. Deflate faults give
  // "corrupt deflate stream" or "incomplete deflate stream".
  support::Result<std::size_t, std::string> read(std::span<std::uint8_t> out);

 private:
  friend class ZipArchive;
  ZipEntryReader(const ZipRecord& record, std::span<const std::uint8_t> data);

  const ZipRecord* record_;
  std::span<const std::uint8_t> data_;  // the stored bytes
  std::size_t consumed_ = 0;            // of data_, for stored entries
  std::unique_ptr<z_stream> inflate_;   // for deflated entries
  std::uint32_t crc_ = 0;
  bool ended_ = false;  // all data handed out
  bool done_ = false;   // the end reported
};

class ZipArchive {
 public:
  // Reads the end record and the central directory; refuses multi-disk
  // archives and anything that does not hold together within the block.
  static support::Result<ZipArchive, std::string> open(std::span<const std::uint8_t> block);

  std::size_t size() const { return records_.size(); }
  const ZipRecord& record(std::size_t index) const {
    support::expect(index < records_.size(), "an entry index lies below the entry count");
    return records_[index];
  }

  // Checks entry `index`'s local header and gives a reader of its data.
  // Texts: "invalid Zip archive: Invalid local file header", "i/o error" (the
  // header or data runs past the block), "unsupported Zip archive: Password
  // required to decrypt file", "provided password is incorrect" (AES data on
  // an entry not marked encrypted), "unsupported Zip archive: Compression
  // method not supported".
  support::Result<ZipEntryReader, std::string> entry(std::size_t index) const;

 private:
  std::span<const std::uint8_t> block_;
  std::vector<ZipRecord> records_;
};

}  // namespace lw::launchpad
