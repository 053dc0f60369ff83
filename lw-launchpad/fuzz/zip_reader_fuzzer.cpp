// The ZIP reader over arbitrary blocks: opening, every entry opened and read
// to its end. Errors must be the reader's listed texts; nothing may read
// outside the block.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "lw-launchpad/zip_reader.h"
#include "support/expect.h"

namespace {

bool listed_entry_text(const std::string& t) {
  static const std::set<std::string> texts = {
      "invalid Zip archive: Invalid local file header",
      "i/o error",
      "unsupported Zip archive: Password required to decrypt file",
      "provided password is incorrect",
      "unsupported Zip archive: Compression method not supported",
  };
  return texts.count(t) != 0;
}

bool listed_read_text(const std::string& t) {
  return t == "Invalid checksum" || t == "corrupt deflate stream" ||
         t == "incomplete deflate stream";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using lw::launchpad::ZipArchive;
  auto archive = ZipArchive::open(std::span(data, size));
  if (!archive) return 0;
  // A small block can inflate to gigabytes; the output is capped.
  constexpr std::size_t kCap = 64u << 20;
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (std::size_t i = 0; i < archive->size(); ++i) {
    auto entry = archive->entry(i);
    if (!entry) {
      support::expect(listed_entry_text(entry.error()), "an entry error is a listed text");
      continue;
    }
    std::size_t out = 0;
    while (out < kCap) {
      auto got = entry->read(buffer);
      if (!got) {
        support::expect(listed_read_text(got.error()), "a read error is a listed text");
        break;
      }
      if (*got == 0) break;
      support::expect(*got <= buffer.size(), "a read places at most the buffer");
      out += *got;
    }
  }
  return 0;
}
