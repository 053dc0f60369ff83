/*
 * Works out the flat sheet of a paperback cover in inches: back, spine and front from left to
 * right, with bleed around the outside. The input is first checked against the profile's print
 * rules, then the page count is made even, the spine width is found, and the boxes, barcode and
 * spine text rules follow from that width. The first failed check ends the work with a message, so
 * a geometry is returned only when the checks have passed. Conditions that don't stop the cover
 * are gathered as notes in the requested language. Nothing is kept between calls.
 */
#include "lw-layout/cover_geometry.h"

#include <algorithm>
#include <cmath>

#include "plain_number.h"

namespace lw::layout {
namespace {

using detail::plain_number;

// Limits for each side of the trimmed page, in inches; both ends are allowed.
constexpr double kMinTrim = 2;
constexpr double kMaxTrim = 14;
// The refusal message spells this number out as text, so the two must change together.
constexpr double kMaxTypedSpine = 4;
constexpr double kThinSpine = 0.25;

// Half away from zero, as the printers' own calculators round.
double round_to(double value, double scale) { return std::round(value * scale) / scale; }

// Chooses by the language passed in, unlike tr(), which asks for the interface language at the
// moment of the call. Both texts are built before one is picked.
std::string pick(UiLanguage language, std::string english, std::string spanish) {
  return language == UiLanguage::spanish ? std::move(spanish) : std::move(english);
}

std::string count(std::uint64_t n) { return plain_number(n); }

}  // namespace

support::Result<CoverGeometry, std::string> cover_geometry_core(const CoverInput& in,
                                                                UiLanguage language) {
  // The optional stays alive to the end of the function because profile and rules below are
  // references into it.
  const std::optional<Profile> found = find_profile(in.profile);
  if (!found) return support::err(std::string("That printer isn't one this app knows."));
  const Profile& profile = *found;
  if (!profile.print_cover)
    return support::err(std::string("That choice has no cover. Pick Amazon KDP or IngramSpark."));
  const PrintCoverRules& rules = *profile.print_cover;

  // Written so that NaN fails as well.
  const auto trim_ok = [](double t) { return t >= kMinTrim && t <= kMaxTrim; };
  if (!trim_ok(in.trim_w) || !trim_ok(in.trim_h)) {
    return support::err("Page sizes between " + plain_number(kMinTrim) + " and " +
                        plain_number(kMaxTrim) + " inches are supported.");
  }
  // Needed for profiles without a pageCount, where no minimum would catch zero and the spine would
  // come out as 0 in.
  if (in.pages == 0)
    return support::err(std::string("Type the number of pages in your book first."));
  // The limits are held against the count as typed, before it is made even: with a minimum of 24,
  // a book of 23 pages is refused although it would round up to 24.
  if (profile.page_count) {
    if (in.pages < profile.page_count->min) {
      return support::err(profile.name + " needs at least " + count(profile.page_count->min) +
                          " pages and this book has " + count(in.pages) + ".");
    }
    if (in.pages > profile.page_count->max) {
      return support::err(profile.name + " allows at most " + count(profile.page_count->max) +
                          " pages and this book has " + count(in.pages) + ".");
    }
  }

  std::vector<std::string> notes;
  // In 64 bits: the largest 32-bit count is odd and has no even successor
  // that fits the answer.
  const std::uint64_t even64 = static_cast<std::uint64_t>(in.pages) + (in.pages % 2);
  // Reached by 4294967295 pages, whose even count of 4294967296 would wrap to 0 in the cast below.
  if (even64 > UINT32_MAX) {
    return support::err("A book can't have " + count(in.pages) + " pages. Check the number.");
  }
  const auto even = static_cast<std::uint32_t>(even64);
  if (even != in.pages) {
    notes.push_back(pick(language,
                         "Your " + count(in.pages) + " pages are counted as " + count(even) +
                             ": a printed book always has an even number.",
                         "Tus " + count(in.pages) + " páginas se cuentan como " + count(even) +
                             ": un libro impreso siempre tiene un número par."));
  }

  double spine = 0;
  std::string basis;
  // A typed width wins over any paper. Zero, a negative number or NaN fails this test and counts
  // as nothing typed.
  if (in.spine_in && *in.spine_in > 0) {
    if (*in.spine_in > kMaxTypedSpine) {
      return support::err(
          std::string("A spine wider than 4 inches can't be right. Check the number."));
    }
    spine = *in.spine_in;
    basis = "the width you typed";
  } else if (rules.spine.mode == "fromTemplate") {
    return support::err(
        profile.name +
        " works out the spine itself. Make the book's cover template in its Cover Template "
        "Generator, then type the spine width it gives you.");
  } else {
    // The paper is the one asked for, else the profile's default, else the first in the list. An
    // id that is given but unknown is an error and does not fall back.
    std::optional<std::string> paper_id = in.paper;
    if (!paper_id) paper_id = rules.spine.default_paper;
    if (!paper_id && !rules.spine.papers.empty()) paper_id = rules.spine.papers.front().id;
    if (!paper_id) return support::err(std::string("Choose a paper first."));
    const auto paper = std::find_if(rules.spine.papers.begin(), rules.spine.papers.end(),
                                    [&](const Paper& p) { return p.id == *paper_id; });
    if (paper == rules.spine.papers.end()) {
      return support::err(std::string("That paper isn't one this printer offers."));
    }
    // Uses the even count, since each leaf has two pages: 301 pages on 0.0025 in paper give 302 ×
    // 0.0025 = 0.755 in.
    spine = static_cast<double>(even) * paper->inch_per_page;
    basis = count(even) + " pages × " + plain_number(paper->inch_per_page) + " in a page (" +
            paper->name + ")";
  }

  // Everything below uses the rounded width, so the boxes, the full width and the reported spine
  // agree with each other.
  const double s = round_to(spine, 1e4);
  const double bleed = rules.bleed_in;
  const double safe = rules.safe_in;

  // For a 6 × 9 in trim, 0.125 in bleed and a 0.755 in spine, the sheet is 0.125 + 6 + 0.755 + 6 +
  // 0.125 = 13.005 in wide and 9.25 in high. The spine box starts at 6.125 in and the front at
  // 6.88 in. x runs to the right and y downwards.
  CoverGeometry g;
  g.full_w = round_to(bleed + in.trim_w + s + in.trim_w + bleed, 1e4);
  g.full_h = round_to(bleed + in.trim_h + bleed, 1e4);
  g.back = {bleed, bleed, in.trim_w, in.trim_h};
  g.spine = {bleed + in.trim_w, bleed, s, in.trim_h};
  g.front = {bleed + in.trim_w + s, bleed, in.trim_w, in.trim_h};
  // The safe area is taken off both sides, hence twice in the width and height.
  g.back_safe = {bleed + safe, bleed + safe, in.trim_w - 2 * safe, in.trim_h - 2 * safe};
  g.front_safe = {g.front.x + safe, bleed + safe, in.trim_w - 2 * safe, in.trim_h - 2 * safe};

  const BarcodeRules& bc = rules.barcode;
  if (bc.placement == "back-lower-right") {
    // Measured from the trimmed edges, not the sheet's. On a 6 × 9 in KDP back this gives x =
    // 0.125 + 6 - 0.25 - 2 = 3.875 and y = 0.125 + 9 - 0.25 - 1.2 = 7.675.
    g.barcode = {bleed + in.trim_w - bc.margin_in - bc.width_in,
                 bleed + in.trim_h - bc.margin_in - bc.height_in, bc.width_in, bc.height_in};
  } else {
    g.barcode = {(in.trim_w - bc.width_in) / 2 + bleed, (in.trim_h - bc.height_in) / 2 + bleed,
                 bc.width_in, bc.height_in};
  }
  // The margin counts on both sides: KDP's barcode needs 2 + 2 × 0.25 = 2.5 in of trim width. An
  // exact fit passes.
  if (bc.width_in + 2 * bc.margin_in > in.trim_w || bc.height_in + 2 * bc.margin_in > in.trim_h) {
    notes.push_back(pick(
        language,
        "This page is too small for the barcode area, so the printer will place its own barcode.",
        "Esta página es demasiado pequeña para el área del código de barras, así que la imprenta "
        "pondrá el suyo."));
  }

  const SpineRules& sr = rules.spine;
  // A threshold of 0 means the printer has no separate rule for narrow spines.
  const double clearance = sr.narrow_below_in > 0 && s < sr.narrow_below_in
                               ? sr.text_clearance_narrow_in
                               : sr.text_clearance_in;
  g.spine_text.clearance_in = clearance;
  // Compares the even count, so with a minimum of 79 a book of 79 pages counts as 80 and may have
  // spine text, while 78 may not.
  if (even < sr.min_pages_for_text) {
    g.spine_text.allowed = false;
    g.spine_text.note = pick(language,
                             profile.name + " doesn't allow text on the spine under " +
                                 count(sr.min_pages_for_text) + " pages: leave the spine plain.",
                             profile_display_name(profile, UiLanguage::spanish) +
                                 " no permite texto en el lomo con menos de " +
                                 count(sr.min_pages_for_text) + " páginas: deja el lomo liso.");
  } else {
    g.spine_text.allowed = true;
    g.spine_text.note =
        pick(language, "Keep spine text " + plain_number(clearance) + " in from each fold.",
             "Deja el texto del lomo a " + plain_number(clearance) + " in de cada doblez.");
    // Asked only where text is allowed; otherwise the note above already says to leave the spine
    // plain. 80 pages at 0.0025 in make 0.2 in and get this warning.
    if (s < kThinSpine) {
      notes.push_back(pick(language, "This spine is very thin: any text on it will be tiny.",
                           "Este lomo es muy delgado: cualquier texto en él quedará diminuto."));
    }
  }
  notes.push_back(pick(
      language,
      "If you add or remove pages after making the cover, work the spine out again: it changes "
      "with every page.",
      "Si agregas o quitas páginas después de hacer la portada, vuelve a calcular el lomo: cambia "
      "con cada página."));

  g.profile_id = profile.id;
  g.profile_name = profile.name;
  // The even count, which can be one more than the caller typed.
  g.pages = even;
  g.spine_in = s;
  // Converted from the rounded inches, at 25.4 mm to the inch: 0.755 in becomes 19.18 mm.
  g.spine_mm = round_to(s * 25.4, 1e2);
  g.spine_basis = std::move(basis);
  g.bleed_in = bleed;
  g.trim_w = in.trim_w;
  g.trim_h = in.trim_h;
  g.barcode_verified = bc.verified;
  g.notes = std::move(notes);
  // The source shown is the one for the cover rules, not the profile's own source, which covers
  // the interior.
  g.source_url = rules.source.url;
  g.source_verified = rules.source.verified;
  g.checked_on = rules.source.checked_on;
  g.source_notes = rules.source.notes;
  return g;
}

}  // namespace lw::layout
