// A ZIP writer for fixtures: every archive the tests, the fuzzer's seeds and
// the benchmarks read is made here in code, including deliberately damaged
// ones (each field can be overridden after the honest values are computed).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lw::launchpad::testing {

struct ZipWriterEntry {
  std::string name{};  // stored bytes of the name, as given
  std::vector<std::uint8_t> data{};
  std::uint16_t method = 8;  // 0 stored, 8 deflate; anything else is written as stored bytes
  std::optional<std::uint32_t> unix_mode{};  // made on Unix with this mode, else on MS-DOS
  std::uint16_t flags = 0;
  std::vector<std::uint8_t> central_extra{};  // extra fields added to the central header
  // Damage, applied after the honest values are computed.
  std::optional<std::vector<std::uint8_t>> stored_bytes{};  // in place of the compressed data
  std::optional<std::uint32_t> crc32{};
  std::optional<std::uint64_t> size{};  // the recorded uncompressed size
  std::optional<std::uint64_t> local_offset{};  // recorded in the central header
  bool bad_local_signature = false;
};

struct ZipWriterOptions {
  bool zip64 = false;        // ZIP64 end record, locator and extra fields for every entry
  std::uint16_t disk = 0;    // this disk's number in the end record
  std::string comment{};
};

std::vector<std::uint8_t> write_zip(const std::vector<ZipWriterEntry>& entries,
                                    const ZipWriterOptions& options = {});

// Bytes of a text.
std::vector<std::uint8_t> bytes_of(std::string_view text);

}  // namespace lw::launchpad::testing
