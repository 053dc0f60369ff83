// A file whose bytes are linked into the program (see lw_embed_files in
// cmake/EmbedFiles.cmake). The bytes live for the whole process and are
// never copied; `name` is the file's base name.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace support {

struct EmbeddedFile {
  std::string_view name;
  std::span<const unsigned char> bytes;
};

}  // namespace support
