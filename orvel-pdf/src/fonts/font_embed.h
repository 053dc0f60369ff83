// Writes a subset font as a Type 0 font over a CIDFont with Identity-H
// encoding: two-byte codes are glyph ids, widths come from the face's
// advances, and a ToUnicode map gives each glyph the text it was drawn for.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "fonts/font_program.h"
#include "orvel-pdf/objects.h"

namespace orvel::pdf {

// Glyph id -> the text of the first cluster it was drawn for (a ligature
// holds all its characters).
using UsedGlyphs = std::map<std::uint16_t, std::string>;

// The six capital letters of a subset's name, from its glyphs.
std::string subset_tag(const UsedGlyphs& used);

struct FontEmbedding {
  Ref type0;  // allocated beforehand: pages refer to it
  const FontProgram* font = nullptr;
  const UsedGlyphs* used = nullptr;
  const std::string* program = nullptr;  // the subset's bytes
  bool cid_set = false;                  // PDF/A-1 to -3 want one
};
void write_font_embedding(Objects& objects, const FontEmbedding& e);

// The ToUnicode CMap of the glyphs; codes of one byte for a simple font.
std::string to_unicode_cmap(const UsedGlyphs& used, bool one_byte = false);

}  // namespace orvel::pdf
