/*
 * Builds the description by which a font face is chosen: family, style, weight, stretch, flags,
 * variation axes and the characters it covers. font_info_from_face first looks for an exception by
 * PostScript name, and each part that the exception leaves empty is read from the face's own
 * tables. Missing tables lead to defaults, but a face with no family name from either place gives
 * no result.
 */
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lw-layout/font_store.h"
#include "lw-text/case_folding.h"
#include "orvel-library/text/font_name.h"
#include "orvel-library/text/font_tables.h"

namespace lw::layout {
namespace {

using orvel::library::CmapSubtable;
using orvel::library::CodePointRange;
using orvel::library::FaceTables;
using orvel::library::FontInfo;
using orvel::library::FontStyle;
using orvel::library::font_tag;

// Identifiers in the font's name table, as OpenType numbers them.
constexpr uint16_t kFamilyName = 1, kFullName = 4, kPostScriptName = 6;

// Parts of a face's description that replace what its tables say, keyed by
// PostScript name.
struct FontException {
  std::string_view postscript;
  // An empty optional means that the font's own value stands; only the filled ones replace it.
  std::optional<std::string_view> family;
  std::optional<FontStyle> style;
  std::optional<uint16_t> weight, stretch;
};

// The only static Bricolage instance on offer is the variable font's
// default (opsz 96, wght 800) under the family "Bricolage Grotesque
// ExtraBold"; the page specifications ask for "Bricolage Grotesque 96pt".
constexpr std::array<FontException, 1> kFontExceptions = {{
    {"BricolageGrotesque-ExtraBold", "Bricolage Grotesque 96pt", {}, {}, {}},
}};

// The pointer leads into a constant table, so it stays valid; null means that the face has no
// exception or no PostScript name.
const FontException* find_exception(const std::optional<std::string>& postscript) {
  if (!postscript) return nullptr;
  for (const FontException& e : kFontExceptions)
    if (e.postscript == *postscript) return &e;
  return nullptr;
}

// Flags and names both count, so a face without an OS/2 table is still italic if its full name
// says so. Bit 9, for oblique, has a meaning only from OS/2 version 4 on, hence the version test.
// Italic wins when both apply.
FontStyle style_of(const FaceTables& face, const orvel::library::Os2Table& os2, bool has_os2) {
  const std::string full = lw::text::ascii_lower(find_font_name(face, kFullName).value_or(""));
  const bool italic = (has_os2 && (os2.fs_selection & 1u)) || full.find("italic") != std::string::npos;
  const bool oblique = (has_os2 && os2.version >= 4 && (os2.fs_selection & (1u << 9))) ||
                       full.find("oblique") != std::string::npos ||
                       full.find("slanted") != std::string::npos;
  return italic ? FontStyle::Italic : oblique ? FontStyle::Oblique : FontStyle::Normal;
}

// Width classes 1 to 9 become thousandths of the normal width: class 3 gives 750, or 75 percent,
// and class 5 gives 1000. A class outside that range, such as 0, counts as normal.
uint16_t stretch_of(uint16_t width_class) {
  static constexpr std::array<uint16_t, 9> kStretch = {500, 625, 750, 875, 1000, 1125, 1250, 1500, 2000};
  return width_class >= 1 && width_class <= 9 ? kStretch[width_class - 1] : 1000;
}

// Accepts platform 0 and the two Windows Unicode encodings: 1 for the basic plane and 10 for the
// full range. Other subtables map codes that aren't Unicode and would give false coverage.
bool is_unicode_map(const CmapSubtable& s) {
  return s.platform == 0 || (s.platform == 3 && s.encoding == 1) ||
         (s.platform == 3 && s.encoding == 10 && (s.format == 12 || s.format == 13));
}

// Gathers the ranges of each Unicode subtable, since one may hold characters that another lacks.
// The same range can therefore be collected twice.
orvel::library::Coverage coverage_of(const FaceTables& face) {
  const orvel::library::TableData cmap = face.table(font_tag("cmap"));
  std::vector<CodePointRange> ranges;
  for (const CmapSubtable& s : orvel::library::read_cmap_subtables(cmap)) {
    if (!is_unicode_map(s)) continue;
    std::vector<CodePointRange> r = orvel::library::read_cmap_ranges(cmap, s);
    ranges.insert(ranges.end(), r.begin(), r.end());
  }
  return orvel::library::Coverage::from_ranges(std::move(ranges));
}

}  // namespace

std::optional<FontInfo> font_info_from_face(const FaceTables& face) {
  const FontException* exception = find_exception(find_font_name(face, kPostScriptName));
  FontInfo info;
  // An exception's family is used as it stands, without trimming, and makes the name table's
  // family unnecessary.
  if (exception && exception->family) {
    info.family = *exception->family;
  } else {
    std::optional<std::string> family = find_font_name(face, kFamilyName);
    if (!family) return std::nullopt;
    info.family = trim_family_name(*family);
  }

  const orvel::library::TableData os2_table = face.table(font_tag("OS/2"));
  // read_os2 also runs on an empty table, so this flag is what tells real values from absent ones
  // below.
  const bool has_os2 = !os2_table.empty();
  const orvel::library::Os2Table os2 = orvel::library::read_os2(os2_table);
  info.variant.style = exception && exception->style ? *exception->style : style_of(face, os2, has_os2);
  // Kept within 100 to 900, so a class of 950 becomes 900. Without the table the weight is 400,
  // the regular one.
  info.variant.weight = exception && exception->weight ? *exception->weight
                        : has_os2 ? std::clamp<uint16_t>(os2.weight_class, 100, 900)
                                  : 400;
  info.variant.stretch = exception && exception->stretch ? *exception->stretch
                         : has_os2 ? stretch_of(os2.width_class)
                                   : 1000;

  if (orvel::library::read_post(face.table(font_tag("post"))).fixed_pitch)
    info.flags |= orvel::library::kFontMonospace;
  // PANOSE family kind 2 is Latin text; serif styles 2..10 have serifs.
  if (os2.length > 44 && os2.panose_family_kind == 2 && os2.panose_serif_style >= 2 &&
      os2.panose_serif_style <= 10)
    info.flags |= orvel::library::kFontSerif;
  if (face.has_table(font_tag("MATH"))) info.flags |= orvel::library::kFontMath;
  if (face.has_table(font_tag("fvar"))) {
    info.flags |= orvel::library::kFontVariable;
    info.axes = orvel::library::read_fvar_axes(face.table(font_tag("fvar")));
    // Some fonts declare a default outside their own range.
    for (orvel::library::VariationAxis& axis : info.axes) {
      // Widens the range to take in the default: an axis from 200 to 800 with a default of 100
      // becomes 100 to 800.
      axis.min = std::min(axis.min, axis.def);
      axis.max = std::max(axis.max, axis.def);
    }
  }
  info.coverage = coverage_of(face);
  return info;
}

}  // namespace lw::layout
