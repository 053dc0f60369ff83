// lw-pack-payload OUT PROGRAM LICENSE NOTICES
//
// Packs the archive the setup program carries: the application program, the
// licence and the third-party notices, in this order, deflated at zlib's
// default level, made on Unix (the program 0755, the texts 0644), dated
// 1980-01-01 00:00:00, without extra fields, data descriptors or comment, so
// that the same inputs always give the same bytes. The archive is written
// through a temporary file, so an interrupted build never leaves half of one.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lw-launchpad/product.h"
#include "zip_writer.h"

namespace {

// Read in one go into a block of the file's size: a sanitizer build's
// program is hundreds of megabytes.
bool read_file(const char* path, std::vector<std::uint8_t>& out) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    errno = ec.value();
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.resize(size);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
  return in.gcount() == static_cast<std::streamsize>(size);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: lw-pack-payload OUT PROGRAM LICENSE NOTICES\n");
    return 2;
  }
  using lw::launchpad::testing::ZipWriterEntry;
  struct Input {
    std::string name;
    const char* path;
    std::uint32_t mode;
  } inputs[] = {{std::string(lw::launchpad::kProgramFile), argv[2], 0100755},
                {"LICENSE.txt", argv[3], 0100644},
                {"THIRD-PARTY-NOTICES.md", argv[4], 0100644}};
  std::vector<ZipWriterEntry> entries;
  for (const auto& input : inputs) {
    ZipWriterEntry entry{.name = input.name, .unix_mode = input.mode};
    if (!read_file(input.path, entry.data)) {
      std::fprintf(stderr, "lw-pack-payload: cannot read %s: %s\n", input.path, std::strerror(errno));
      return 1;
    }
    entries.push_back(std::move(entry));
  }
  const auto zip = lw::launchpad::testing::write_zip(entries);

  const std::filesystem::path out = argv[1];
  const std::filesystem::path part = out.string() + ".part";
  {
    std::ofstream file(part, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
    if (!file.flush()) {
      std::fprintf(stderr, "lw-pack-payload: cannot write %s\n", part.c_str());
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(part, out, ec);
  if (ec) {
    std::fprintf(stderr, "lw-pack-payload: cannot write %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  return 0;
}
