// One entry of a face's naming table, decoded to UTF-8.
//
//   std::optional<std::string> family = find_font_name(tables, 1);
//
// Records are walked in table order and the first one with the asked name
// id that decodes wins, whatever its language: Unicode-platform records and
// Windows records of encodings 0 and 1 are UTF-16 big-endian, Macintosh Roman
// records go through the current Mac OS Roman character set; other
// encodings do not decode. The walk gives up at the first record whose
// platform is above 4 or whose string lies outside the string storage, so a
// damaged table yields nothing rather than a name read from stray bytes.
// The ids callers use: 1 family, 4 full name, 6 PostScript name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orvel-library/text/font_tables.h"

namespace orvel::library {

std::optional<std::string> find_font_name(TableData name_table, uint16_t name_id);
std::optional<std::string> find_font_name(const FaceTables& face, uint16_t name_id);

}  // namespace orvel::library
