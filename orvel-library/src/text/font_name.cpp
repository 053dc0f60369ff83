/*
 * Finds a string by its id in a font's name table and returns it as UTF-8. Records are tried in
 * table order, and the first one that has the id and decodes wins. A record in an unsupported
 * encoding or with broken text is passed over, while a malformed record ends the search.
 */
#include "orvel-library/text/font_name.h"

#include <unicode/ucnv.h>

#include <memory>

#include "orvel-utils/utf8.h"

namespace orvel::library {
namespace {

constexpr size_t kHeaderSize = 6;
constexpr size_t kRecordSize = 12;

std::optional<std::string> decode_utf16be(TableData s) {
  if (s.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); i += 2) {
    char32_t unit = char32_t(s[i]) << 8 | s[i + 1];
    if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;  // a lone trail
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 3 >= s.size()) return std::nullopt;
      char32_t trail = char32_t(s[i + 2]) << 8 | s[i + 3];
      if (trail < 0xDC00 || trail > 0xDFFF) return std::nullopt;
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00);
      i += 2;
    }
    utils::append_utf8(out, unit);
  }
  return out;
}

// ICU's "macintosh" converter is the current Mac OS Roman set (0xDB the euro
// sign, 0xF0 U+F8FF), which is what fonts made today mean by it.
std::optional<std::string> decode_mac_roman(TableData s) {
  std::string out;
  out.reserve(s.size());
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, void (*)(UConverter*)> conv(nullptr, ucnv_close);
  for (uint8_t b : s) {
    // ASCII bytes need no conversion, so the ICU converter is opened only at the first byte of
    // 0x80 or more.
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      continue;
    }
    if (!conv) {
      conv.reset(ucnv_open("macintosh", &status));
      if (U_FAILURE(status)) return std::nullopt;
    }
    const char in = static_cast<char>(b);
    const char* source = &in;
    UChar32 c = ucnv_getNextUChar(conv.get(), &source, &in + 1, &status);
    if (U_FAILURE(status)) return std::nullopt;
    utils::append_utf8(out, static_cast<char32_t>(c));
  }
  return out;
}

std::optional<std::string> decode(uint16_t platform, uint16_t encoding, TableData s) {
  // Platform 0 and the first two encodings of platform 3 hold big-endian UTF-16.
  if (platform == 0 || (platform == 3 && encoding <= 1)) return decode_utf16be(s);
  if (platform == 1 && encoding == 0) return decode_mac_roman(s);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> find_font_name(TableData table, uint16_t name_id) {
  const TableReader r(table);
  // Reads beyond the table give 0, so an empty table has no records and the result is nullopt.
  const uint16_t count = r.u16(2);
  const size_t storage = r.u16(4);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = kHeaderSize + i * kRecordSize;
    if (!r.has(at, kRecordSize)) return std::nullopt;
    const uint16_t platform = r.u16(at);
    // This check and the bounds checks come before the id comparison, so a bad record stops the
    // search even when it holds some other name.
    if (platform > 4) return std::nullopt;
    const size_t length = r.u16(at + 8);
    const size_t offset = storage + r.u16(at + 10);
    if (!r.has(offset, length)) return std::nullopt;
    if (r.u16(at + 6) != name_id) continue;
    if (auto name = decode(platform, r.u16(at + 2), table.subspan(offset, length))) return name;
  }
  return std::nullopt;
}

std::optional<std::string> find_font_name(const FaceTables& face, uint16_t name_id) {
  return find_font_name(face.table(font_tag("name")), name_id);
}

}  // namespace orvel::library
