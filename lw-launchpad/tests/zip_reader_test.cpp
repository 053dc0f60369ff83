// The ZIP reader over fixtures made by the test writer, honest and damaged.
#include <gtest/gtest.h>

#include "lw-launchpad/zip_reader.h"
#include "zip_writer.h"

namespace lw::launchpad {
namespace {
using testing::bytes_of;
using testing::write_zip;
using testing::ZipWriterEntry;
using testing::ZipWriterOptions;

// A small generator with a fixed start gives the same bytes on each run, all from the letters a to
// g. The multiplication relies on unsigned wrap-around.
std::vector<std::uint8_t> pattern(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  std::uint32_t x = 12345;
  for (auto& b : v) {
    x = x * 1103515245 + 12345;
    b = static_cast<std::uint8_t>((x >> 16) % 7 + 'a');  // compressible, not trivially
  }
  return v;
}

// Reads an entry to its end through a buffer of `chunk` bytes.
support::Result<std::vector<std::uint8_t>, std::string> read_all(const ZipArchive& zip,
                                                                  std::size_t i,
                                                                  std::size_t chunk = 4096) {
  auto entry = zip.entry(i);
  if (!entry) return support::err(entry.error());
  std::vector<std::uint8_t> out, buf(chunk);
  for (;;) {
    auto got = entry->read(buf);
    if (!got) return support::err(got.error());
    // A read of zero bytes marks the end of the entry. A failed checksum arrives as an error in
    // its place, so reading on until zero is what completes the check.
    if (*got == 0) return out;
    out.insert(out.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(*got));
  }
}

// The same four entries are read with and without ZIP64 and with and without an archive comment,
// since a comment moves the end record away from the end of the block.
TEST(ZipReader, ReadsStoredDeflatedAndZip64Archives) {
  const auto big = pattern(700'000);
  for (bool zip64 : {false, true}) {
    for (std::string comment : {"", "a comment"}) {
      auto block = write_zip({{.name = "a.txt", .data = bytes_of("hello"), .method = 0},
                              {.name = "big.bin", .data = big, .method = 8},
                              {.name = "empty", .data = {}, .method = 8},
                              {.name = "docs/", .data = {}, .method = 0}},
                             ZipWriterOptions{.zip64 = zip64, .comment = comment});
      auto zip = ZipArchive::open(block);
      ASSERT_TRUE(zip.ok()) << zip.error();
      ASSERT_EQ(zip->size(), 4u);
      EXPECT_EQ(zip->record(1).name, "big.bin");
      EXPECT_EQ(zip->record(1).size, big.size());
      EXPECT_TRUE(zip->record(3).is_folder());
      EXPECT_FALSE(zip->record(0).is_folder());
      EXPECT_EQ(read_all(*zip, 0).value(), bytes_of("hello"));
      // The buffer sizes bracket the decoder's work: 256 KiB needs at least three reads for the
      // 700,000 bytes, while 997 divides evenly into no power of two.
      EXPECT_EQ(read_all(*zip, 1, 256 * 1024).value(), big);
      EXPECT_EQ(read_all(*zip, 1, 997).value(), big);  // reads that end mid-block
      EXPECT_TRUE(read_all(*zip, 2).value().empty());
    }
  }
}

// Flag bit 11 declares a name to be UTF-8. Without it the bytes 0x81 and 0xE1 are looked up in
// code page 437; with it, an ill-formed byte becomes the replacement character U+FFFD and the
// archive still opens.
TEST(ZipReader, DecodesNamesByTheirFlag) {
  auto block = write_zip({{.name = "\x81\xe1.txt", .data = {}},                   // code page 437
                          {.name = "\xc3\xbc.txt", .data = {}, .flags = 1u << 11},  // UTF-8
                          {.name = "\xff.txt", .data = {}, .flags = 1u << 11}});     // ill-formed
  auto zip = ZipArchive::open(block).value();
  EXPECT_EQ(zip.record(0).name, "\xc3\xbc\xc3\x9f.txt");  // üß
  EXPECT_EQ(zip.record(1).name, "\xc3\xbc.txt");
  EXPECT_EQ(zip.record(2).name, "\xef\xbf\xbd.txt");
}

// The mode comes back whole, file type bits included. An entry made on MS-DOS yields no value,
// which keeps it distinct from a mode of zero.
TEST(ZipReader, ReportsTheUnixModeOnlyForUnixEntries) {
  auto block = write_zip({{.name = "run", .data = {}, .unix_mode = 0100755}, {.name = "dos", .data = {}}});
  auto zip = ZipArchive::open(block).value();
  EXPECT_EQ(zip.record(0).unix_mode(), 0100755u);
  EXPECT_EQ(zip.record(1).unix_mode(), std::nullopt);
}

TEST(ZipReader, RefusesBlocksThatDoNotHoldTogether) {
  auto good = write_zip({{.name = "a", .data = bytes_of("x")}});
  // Without a comment the end record is the last 22 bytes, so this cut leaves only 17 of them.
  const std::vector<std::uint8_t> cut(good.begin(), good.end() - 5);
  auto past = good;
  // The block ends with the four-byte directory offset and the two-byte comment length, so this is
  // the offset's low byte. Setting it to 127 is enough, as the whole block is shorter than that.
  past[past.size() - 6] = 0x7F;  // central directory offset far past the block
  // All of these must fail in open() itself, before an entry is asked for. The last one's extra
  // field announces eight bytes of data and is followed by none.
  std::vector<std::vector<std::uint8_t>> blocks = {
      {},
      bytes_of("this is not an archive at all, not even close to one"),
      cut,
      past,
      write_zip({{.name = "a", .data = {}}}, ZipWriterOptions{.disk = 1}),
      write_zip({{.name = "a", .data = {}}}, ZipWriterOptions{.zip64 = true, .disk = 1}),
      write_zip({{.name = "a", .data = {}, .central_extra = {0x01, 0x00, 0x08, 0x00}}},
                ZipWriterOptions{.zip64 = false}),  // an extra field past its header's end
  };
  for (std::size_t i = 0; i < blocks.size(); ++i)
    EXPECT_FALSE(ZipArchive::open(blocks[i]).ok()) << "block " << i;
  // An archive without entries is just an end record, and is valid.
  EXPECT_EQ(ZipArchive::open(write_zip({})).value().size(), 0u);
}

// Here the directory is sound enough for open() to succeed, and the fault shows only when the
// entry is opened. The offset of 1 << 20 lies far beyond a block of about a hundred bytes, and
// flag bit 0 marks an entry as encrypted. The texts are compared whole, so any change of wording
// in the reader breaks this test.
TEST(ZipReader, EntryOpenTexts) {
  struct Case {
    ZipWriterEntry entry;
    const char* text;
  } cases[] = {
      {{.name = "a", .data = bytes_of("x"), .bad_local_signature = true},
       "invalid Zip archive: Invalid local file header"},
      {{.name = "a", .data = bytes_of("x"), .local_offset = 1u << 20}, "i/o error"},
      {{.name = "a", .data = bytes_of("x"), .flags = 1}, "unsupported Zip archive: Password required to decrypt file"},
      {{.name = "a", .data = bytes_of("x"), .central_extra = {0x01, 0x99, 0x00, 0x00}},
       "provided password is incorrect"},
      {{.name = "a", .data = bytes_of("x"), .method = 12},
       "unsupported Zip archive: Compression method not supported"},
  };
  for (const auto& c : cases) {
    const auto block = write_zip({c.entry});
    auto zip = ZipArchive::open(block).value();
    auto entry = zip.entry(0);
    ASSERT_FALSE(entry.ok()) << c.text;
    EXPECT_EQ(entry.error(), c.text);
  }
}

TEST(ZipReader, ReadTextsAndTheChecksumAtTheEnd) {
  const auto data = pattern(100'000);
  auto deflated = write_zip({{.name = "a", .data = data}});
  auto zip_ok = ZipArchive::open(deflated).value();
  const auto compressed = zip_ok.record(0).compressed_size;
  // The data starts at byte 31: a local header of 30 fixed bytes, then the one-byte name "a", with
  // no extra field between them.
  std::vector<std::uint8_t> stream(deflated.begin() + 31, deflated.begin() + 31 + static_cast<std::ptrdiff_t>(compressed));
  // Half of a valid stream decodes properly until its input runs out, which separates "incomplete"
  // from "corrupt". The writer records the shortened length, so the archive itself stays
  // consistent.
  std::vector<std::uint8_t> half(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2));
  // In the row of 0xFF bytes the first three bits already announce deflate's reserved block type
  // 3, so decoding fails at the start.
  struct Case {
    ZipWriterEntry entry;
    const char* text;
  } cases[] = {
      {{.name = "a", .data = data, .method = 0, .crc32 = 1}, "Invalid checksum"},
      {{.name = "a", .data = data, .method = 8, .crc32 = 1}, "Invalid checksum"},
      {{.name = "a", .data = data, .method = 8, .stored_bytes = std::vector<std::uint8_t>(64, 0xFF)},
       "corrupt deflate stream"},
      {{.name = "a", .data = data, .method = 8, .stored_bytes = half}, "incomplete deflate stream"},
      {{.name = "a", .data = data, .method = 8, .stored_bytes = std::vector<std::uint8_t>{}},
       "incomplete deflate stream"},
  };
  for (const auto& c : cases) {
    const auto block = write_zip({c.entry});
    auto zip = ZipArchive::open(block).value();
    // These entries open without complaint; the error has to come out of a read.
    auto got = read_all(zip, 0);
    ASSERT_FALSE(got.ok()) << c.text;
    EXPECT_EQ(got.error(), c.text);
  }
  // A checksum mismatch is found only after every byte was handed out.
  const auto block = write_zip({{.name = "a", .data = data, .crc32 = 1}});
  auto zip = ZipArchive::open(block).value();
  auto entry = zip.entry(0).value();
  // The buffer of 1 MiB exceeds the 100,000 bytes of data, so the first read delivers everything
  // and the second, which would otherwise return zero, reports the mismatch. Callers must
  // therefore not treat the data as verified until that last read.
  std::vector<std::uint8_t> buf(1 << 20);
  EXPECT_EQ(entry.read(buf).value(), data.size());
  EXPECT_EQ(entry.read(buf).error(), "Invalid checksum");
}

}  // namespace
}  // namespace lw::launchpad
