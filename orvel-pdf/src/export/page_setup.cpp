/*
 * Works out facts about single pages for the export: which are written and at which index, how
 * large they are, and what label a viewer shows for them. build_page_index_map fills
 * page_index_map and skipped_pages in the context. page_label_for needs the final count of skipped
 * pages, so the map comes first. Labels use a PDF numbering style where one fits and otherwise
 * fall back to text made by apply_page_numbering.
 */
#include <cfloat>
#include <cmath>

#include "orvel-pdf/export_steps.h"
#include "support/expect.h"

namespace orvel::pdf {

namespace {

// A point value of an engine length; beyond the float range it is infinite
// (page sizes refuse that rather than clamp, unlike drawing coordinates).
float to_points(double units) {
  double pt = units / kUnitsPerPoint;
  if (std::isnan(pt)) return 0.0f;
  if (std::fabs(pt) > static_cast<double>(FLT_MAX)) return pt < 0 ? -INFINITY : INFINITY;
  return static_cast<float>(pt);
}

double nan_to_zero(double v) { return std::isnan(v) ? 0.0 : v; }

// Takes the largest value that still fits, over and over. The subtractive pairs are in the table,
// so 1994 gives m, cm, xc, iv. Zero adds nothing, and numbers from 4000 on just repeat the m.
void append_roman(std::string& out, std::uint64_t n, bool upper) {
  static constexpr struct { std::uint64_t value; const char* digits; } kRoman[] = {
      {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
      {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
  for (const auto& r : kRoman) {
    for (; n >= r.value; n -= r.value) {
      for (const char* p = r.digits; *p; ++p) out += upper ? static_cast<char>(*p - 'a' + 'A') : *p;
    }
  }
}

// Bijective base 26: a..z, aa, ab, ...
void append_letters(std::string& out, std::uint64_t n, bool upper) {
  std::string rev;
  // Letters come out last first: 28 gives 'b' (27 % 26 = 1), then n = 27 / 26 = 1 gives 'a', and
  // reversed that is "ab". The n - 1 is needed because these digits have no zero.
  for (; n > 0; n = (n - 1) / 26) rev += static_cast<char>((upper ? 'A' : 'a') + (n - 1) % 26);
  out.append(rev.rbegin(), rev.rend());
}

}  // namespace

// Writes the same number for each piece, after that piece's prefix. Returns nullopt and drops the
// text built so far for zero in a roman or letter style, and for an unhandled counting symbol such
// as the '?' that page_numbering sets.
std::optional<std::string> apply_page_numbering(const PageNumbering& n, std::uint64_t number) {
  std::string out;
  for (const NumberingPiece& piece : n.pieces) {
    out += piece.prefix;
    switch (piece.counting) {
      case U'1': out += std::to_string(number); break;
      case U'i':
      case U'I':
        if (number == 0) return std::nullopt;
        append_roman(out, number, piece.counting == U'I');
        break;
      case U'a':
      case U'A':
        if (number == 0) return std::nullopt;
        append_letters(out, number, piece.counting == U'A');
        break;
      default:
        return std::nullopt;
    }
  }
  out += n.suffix;
  return out;
}

void build_page_index_map(ExportContext& ctx) {
  const auto& pages = ctx.document->pages;
  const auto& ranges = ctx.options->page_ranges;
  ctx.page_index_map.assign(pages.size(), std::nullopt);
  ctx.skipped_pages = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    bool exported = !ranges || std::any_of(ranges->begin(), ranges->end(),
                                           [&](const ExportPageRange& r) { return r.contains(i + 1); });
    if (exported) {
      // Subtracting the pages skipped so far closes the gaps: if pages 2, 3 and 5 are exported,
      // they get 0, 1 and 2.
      ctx.page_index_map[i] = static_cast<std::uint32_t>(i - ctx.skipped_pages);
    } else {
      ++ctx.skipped_pages;
    }
  }
}

// The page size includes the bleed, and the trim box marks the page without it: 100 pt wide with
// 10 pt of bleed left and right gives a width of 120 and a trim from 10 to 110.
PageBoxes page_boxes_for(const ExportPage& page) {
  double w = nan_to_zero(page.width + page.bleed_left + page.bleed_right);
  double h = nan_to_zero(page.height + page.bleed_top + page.bleed_bottom);
  // PDF viewers reject pages below 3 points a side.
  auto side = [](float v) { return std::isnan(v) ? 3.0f : std::max(v, 3.0f); };
  PageBoxes boxes{side(to_points(w)), side(to_points(h)), std::nullopt};
  support::expect(boxes.width != FLT_MAX && boxes.height != FLT_MAX,
                  "a page side is infinite or within the float range, never at its edge");

  if (page.bleed_left != 0 || page.bleed_top != 0 || page.bleed_right != 0 || page.bleed_bottom != 0) {
    Rect r{to_points(page.bleed_left), to_points(page.bleed_top), to_points(page.bleed_left + page.width),
           to_points(page.bleed_top + page.height)};
    bool finite = std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
    // A trim box that is infinite, reversed or too large for a float is left out, and the page
    // keeps its size.
    if (finite && r.x0 <= r.x1 && r.y0 <= r.y1 && r.x1 - r.x0 < FLT_MAX && r.y1 - r.y0 < FLT_MAX) {
      boxes.trim = r;
    }
  }
  return boxes;
}

std::optional<PageLabel> page_label_for(const ExportPage& page, std::size_t index, std::size_t skipped_pages) {
  auto start_of = [](std::uint64_t n) -> std::optional<std::uint32_t> {
    // A number beyond 32 bits leaves the start unset instead of wrapping.
    if (n > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(n);
  };
  const auto& numbering = page.numbering;
  if (!numbering || numbering->is_function || numbering->pieces.empty()) {
    // Without a numbering of its own, a page keeps its document number only
    // when pages were left out, so a reader still sees which page it is.
    if (skipped_pages == 0) return std::nullopt;
    return PageLabel{LabelStyle::Decimal, std::nullopt, start_of(index + 1)};
  }
  const NumberingPiece& first = numbering->pieces.front();
  std::optional<LabelStyle> style;
  switch (first.counting) {
    case U'1': style = LabelStyle::Decimal; break;
    case U'i': style = LabelStyle::LowerRoman; break;
    case U'I': style = LabelStyle::UpperRoman; break;
    // PDF letter labels go on from 26 with aa, bb, cc, while append_letters gives aa, ab, ac, so
    // higher numbers are written as text.
    case U'a': if (page.number < 27) style = LabelStyle::LowerAlpha; break;
    case U'A': if (page.number < 27) style = LabelStyle::UpperAlpha; break;
    default: break;
  }
  // PDF page labels have no suffix, so a numbering with one takes the text form below.
  if (numbering->suffix.empty() && style) {
    std::optional<std::string> prefix;
    if (!first.prefix.empty()) prefix = first.prefix;
    return PageLabel{style, prefix, start_of(page.number)};
  }
  std::optional<std::string> text = apply_page_numbering(*numbering, page.number);
  if (!text) return std::nullopt;
  // The finished text goes in as the prefix with no style, so no number is added to it.
  return PageLabel{std::nullopt, std::move(text), std::nullopt};
}

}  // namespace orvel::pdf
