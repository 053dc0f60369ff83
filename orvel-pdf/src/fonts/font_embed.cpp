/*
 * Writes the objects that embed a font subset in a PDF: a Type0 font, its CID font, the
 * descriptor, the font program and a ToUnicode map, plus a CIDSet if asked for.
 * write_font_embedding drives this, with subset_tag for the font name and to_unicode_cmap for the
 * map from glyphs back to text. The used glyphs feed the tag, the widths, the map and the CIDSet;
 * the width runs and the CIDSet size rely on them being sorted by glyph id.
 */
#include "fonts/font_embed.h"

#include <cmath>

#include "orvel-utils/hash.h"

namespace orvel::pdf {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Writes four digits for the low 16 bits, so a larger code point has to be split beforehand.
void hex16(std::string& out, std::uint32_t v) {
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 15];
}

// UTF-8 to UTF-16BE hex digits; a malformed byte becomes U+FFFD.
void utf16_hex(std::string& out, std::string_view utf8) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto b = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp = 0xFFFD;
    // The high bits of the lead byte give the sequence length; 0 marks a byte that cannot start
    // one, such as a stray continuation byte.
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > utf8.size()) {
      ++i;
    } else {
      // The mask keeps the lead byte's payload bits: for three bytes, 0x7F >> 3 is 0x0F.
      cp = n == 1 ? b : b & (0x7F >> n);
      bool ok = true;
      for (std::size_t k = 1; k < n; ++k) {
        auto c = static_cast<unsigned char>(utf8[i + k]);
        ok = ok && (c >> 6) == 2;
        cp = (cp << 6) | (c & 0x3F);
      }
      if (!ok) cp = 0xFFFD;
      // After a bad sequence only one byte is consumed, so a valid character right behind it is
      // still read.
      i += ok ? n : 1;
    }
    if (cp >= 0x10000) {
      // Makes a surrogate pair: U+1F600 leaves 0xF600, which gives D83D and DE00.
      cp -= 0x10000;
      hex16(out, 0xD800 + (cp >> 10));
      hex16(out, 0xDC00 + (cp & 0x3FF));
    } else {
      hex16(out, cp);
    }
  }
}

// Scales to 1000 units per em: 1024 units at 2048 per em give 500.
std::int64_t pdf_units(double font_units, double upem) { return std::llround(font_units * 1000.0 / upem); }

}  // namespace

// Hashes the glyph count and ids, not their text, so the same glyph set gives the same six
// letters.
std::string subset_tag(const UsedGlyphs& used) {
  utils::Hasher h;
  h.write_len(used.size());
  for (const auto& [glyph, text] : used) h.write_u64(glyph);
  utils::Hash128 hash = h.finish();
  std::string tag;
  std::uint64_t v = hash.lo;
  for (int i = 0; i < 6; ++i, v /= 26) tag += static_cast<char>('A' + v % 26);
  return tag;
}

std::string to_unicode_cmap(const UsedGlyphs& used, bool one_byte) {
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n";
  out += one_byte ? "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                  : "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  std::vector<const std::pair<const std::uint16_t, std::string>*> mapped;
  for (const auto& entry : used) {
    // A glyph without text gets no entry in the map.
    if (!entry.second.empty()) mapped.push_back(&entry);
  }
  // A bfchar block holds at most 100 entries.
  for (std::size_t start = 0; start < mapped.size(); start += 100) {
    // 250 mapped glyphs give blocks of 100, 100 and 50.
    std::size_t n = std::min<std::size_t>(100, mapped.size() - start);
    out += std::to_string(n) + " beginbfchar\n";
    for (std::size_t i = start; i < start + n; ++i) {
      out += '<';
      if (one_byte) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        // Only the low 8 bits are written, matching the one-byte codespace range above.
        out += kHex[(mapped[i]->first >> 4) & 15];
        out += kHex[mapped[i]->first & 15];
      } else {
        hex16(out, mapped[i]->first);
      }
      out += "> <";
      utf16_hex(out, mapped[i]->second);
      out += ">\n";
    }
    out += "endbfchar\n";
  }
  out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

void write_font_embedding(Objects& objects, const FontEmbedding& e) {
  const FontProgram& f = *e.font;
  const double upem = f.units_per_em();
  std::string base = subset_tag(*e.used) + "+" + f.postscript_name();
  bool cff = f.outlines() == FontProgram::Outlines::Cff;

  // Reserved up front because the dictionaries refer to objects that are written after them.
  Ref cid = objects.alloc(), descriptor = objects.alloc(), file = objects.alloc(), unicode = objects.alloc();
  {
    Dict d = objects.object(e.type0).dict();
    d.name("Type", "Font").name("Subtype", "Type0").name("BaseFont", base).name("Encoding", "Identity-H");
    d.key("DescendantFonts").array().ref(cid);
    d.ref("ToUnicode", unicode);
  }
  {
    Dict d = objects.object(cid).dict();
    d.name("Type", "Font").name("Subtype", cff ? "CIDFontType0" : "CIDFontType2").name("BaseFont", base);
    {
      Dict info = d.key("CIDSystemInfo").dict();
      info.key("Registry").string("Adobe");
      info.key("Ordering").string("Identity");
      info.integer("Supplement", 0);
    }
    d.ref("FontDescriptor", descriptor);
    // This key belongs to TrueType-based CID fonts only; Identity makes each CID the glyph id
    // itself.
    if (!cff) d.name("CIDToGIDMap", "Identity");
    std::int64_t default_width = 1000;
    d.integer("DW", default_width);
    // Runs of consecutive glyph ids share one width array.
    Array w = d.key("W").array();
    auto it = e.used->begin();
    while (it != e.used->end()) {
      std::uint16_t first = it->first;
      w.integer(first);
      Array run = w.push().array();
      // Glyphs 3, 4, 5 and 9 give 3 [three widths] 9 [one width]. next is wider than a glyph id,
      // so it does not wrap after 65535.
      std::uint32_t next = first;
      while (it != e.used->end() && it->first == next) {
        run.integer(pdf_units(f.advance(it->first), upem));
        ++it;
        ++next;
      }
    }
  }
  const FontProgram::Descriptor& v = f.descriptor();
  Ref cid_set{};
  // Allocated before the descriptor is written, which refers to it, though the stream itself comes
  // last.
  if (e.cid_set) cid_set = objects.alloc();
  {
    Dict d = objects.object(descriptor).dict();
    d.name("Type", "FontDescriptor").name("FontName", base);
    d.key("FontFamily").text(f.family());
    d.integer("Flags", v.flags);
    {
      Array bbox = d.key("FontBBox").array();
      for (std::int32_t c : v.bbox) bbox.integer(pdf_units(c, upem));
    }
    d.key("ItalicAngle").real(v.italic_angle);
    d.integer("Ascent", pdf_units(v.ascent, upem)).integer("Descent", pdf_units(v.descent, upem));
    d.integer("CapHeight", pdf_units(v.cap_height, upem)).integer("StemV", v.stem_v);
    d.ref(cff ? "FontFile3" : "FontFile2", file);
    if (e.cid_set) d.ref("CIDSet", cid_set);
  }
  {
    std::size_t length = e.program->size();
    Dict d = objects.stream(file, *e.program, true);
    if (cff) {
      d.name("Subtype", "CIDFontType0C");
    } else {
      d.integer("Length1", static_cast<std::int64_t>(length));
    }
  }
  objects.stream(unicode, to_unicode_cmap(*e.used), true);
  if (e.cid_set) {
    // One bit per glyph up to the last: glyph 17 needs 17 / 8 + 1 = 3 bytes, and an empty set
    // still gets one for glyph 0.
    std::uint16_t last = e.used->empty() ? 0 : e.used->rbegin()->first;
    std::string bits(last / 8 + 1, '\0');
    bits[0] = static_cast<char>(0x80);  // glyph 0 is always in the subset
    // The highest bit of a byte is its first glyph, so glyph 9 sets 0x80 >> 1 = 0x40 in byte 1.
    for (const auto& [glyph, text] : *e.used) bits[glyph / 8] = static_cast<char>(bits[glyph / 8] | (0x80 >> (glyph % 8)));
    objects.stream(cid_set, std::move(bits), true);
  }
}

}  // namespace orvel::pdf
