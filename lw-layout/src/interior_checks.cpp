/*
 * Judges a finished book interior against its printer profile and returns a summary with a list of
 * check items and a note on the inside margin. interior_checks first derives shared figures such
 * as the page count, the bleed and the required gutter, then calls small functions that look at
 * one matter at a time. Those with nothing to report return nullopt, which add drops, while
 * typographic_hints appends to the list itself. Items appear in the order of the calls, and the
 * texts are given in English and Spanish side by side.
 */
#include "lw-layout/interior_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "check_texts.h"
#include "lw-layout/interface_language.h"
#include "support/expect.h"

namespace lw::layout {

namespace {

// Slack for the margin comparisons, so a margin that equals its minimum except for floating-point
// rounding is not reported.
constexpr double kEpsilon = 1e-9;
constexpr double kSizeTolerance = 0.005;  // inches a page may differ from the expected size

using detail::item;
using detail::num;
using detail::tr;

// Everything the steps below share, computed once.
struct Derived {
  std::uint32_t n = 0;
  // Inches of bleed in use; zero when the profile offers none or the setting is off.
  double bleed = 0;
  double page_w = 0;
  double page_h = 0;
  // Least inside margin for this page count, in inches; stays zero for a custom profile.
  double required = 0;
  double extra = 0;
};

Derived derive(const InteriorCheckInput& in) {
  Derived d;
  d.n = static_cast<std::uint32_t>(in.pages.size());
  // Both are needed: the setting asks for bleed, and the profile supplies its size.
  if (in.profile.interior_bleed_in && in.settings.bleed) d.bleed = *in.profile.interior_bleed_in;
  d.page_w = in.trim.w + d.bleed;  // bleed on the outside edge only
  // Top and bottom are both cut, so the height gains the bleed twice: a 6 by 9 trim with 0.125 of
  // bleed makes a page of 6.125 by 9.25.
  d.page_h = in.trim.h + 2 * d.bleed;
  // The gutter lookup needs at least one band. A custom profile skips it, so its band list may be
  // empty.
  if (in.profile.kind != "custom") {
    support::expect(!in.profile.margins.gutter_by_pages.empty(), "a print profile has gutter bands");
    d.required = gutter_band_for(d.n, in.profile.margins.gutter_by_pages);
  }
  d.extra = in.profile.margins.comfortable.inside_extra;
  return d;
}

std::string by(const std::string& a, const std::string& b) { return a + " \u00d7 " + b; }

// Compares each page with the expected size and returns an item either way. With an expected width
// of 6.125, a page 6.129 wide passes and one 6.131 wide is counted as wrong.
CheckItem page_size(const InteriorCheckInput& in, const Derived& d) {
  std::uint64_t wrong = 0;
  for (const PageFacts& p : in.pages)
    if (std::fabs(p.w - d.page_w) > kSizeTolerance || std::fabs(p.h - d.page_h) > kSizeTolerance)
      ++wrong;
  const std::string page = by(format_inches(d.page_w), format_inches(d.page_h));
  const std::string trim = by(format_inches(in.trim.w), format_inches(in.trim.h));
  if (wrong > 0)
    return item("page-size", "error",
                tr("Some pages are the wrong size", "Algunas páginas tienen un tamaño incorrecto"),
                tr(num(wrong) + " pages are not " + page + ".",
                   num(wrong) + " páginas no miden " + page + "."));
  std::string title =
      tr("Every page is the right size", "Todas las páginas tienen el tamaño correcto");
  if (d.bleed > 0) {
    const std::string bleed = format_inches(d.bleed);
    return item("page-size", "ok", std::move(title),
                tr("All " + num(d.n) + " pages are exactly " + page + ": the " + trim +
                       " trim plus " + bleed + " of bleed on the top, bottom and outside edges.",
                   "Las " + num(d.n) + " páginas miden exactamente " + page + ": el corte de " +
                       trim + " más " + bleed + " de sangrado arriba, abajo y en el borde exterior."));
  }
  return item("page-size", "ok", std::move(title),
              tr("All " + num(d.n) + " pages are exactly " + trim + ".",
                 "Las " + num(d.n) + " páginas miden exactamente " + trim + "."));
}

// Reports a fixed result and looks at no data, so it must be kept in step with how the PDF writer
// stores fonts.
CheckItem fonts() {
  return item("fonts", "ok", tr("Every font is embedded", "Todas las fuentes están incrustadas"),
              tr("The fonts are stored inside the PDF, so it prints the same everywhere.",
                 "Las fuentes se guardan dentro del PDF, así que se imprime igual en todas partes."));
}

// Names at most three chapters and counts the rest. For five titles, One to Five, the text starts
// "One, Two, Three and 2 more have no text".
std::optional<CheckItem> empty_chapters(const std::vector<std::string>& titles) {
  if (titles.empty()) return std::nullopt;
  const std::size_t k = titles.size();
  std::string names;
  for (std::size_t i = 0; i < std::min<std::size_t>(k, 3); ++i) {
    if (i) names += ", ";
    names += titles[i];
  }
  const std::string more = k > 3 ? tr(" and " + num(k - 3) + " more", " y " + num(k - 3) + " más")
                                 : std::string();
  // The Spanish verb carries the negation, while the English one leaves it to "no text" in the
  // sentence below, so verb and sentence must be changed together.
  const std::string verb = k == 1 ? tr("has", "no tiene") : tr("have", "no tienen");
  return item("empty-chapters", "warning",
              tr("Some chapters are empty", "Algunos capítulos están vacíos"),
              tr(names + more + " " + verb +
                     " no text, so they print as a title on an otherwise blank page.",
                 names + more + " " + verb +
                     " texto, así que se imprimen como un título en una página, por lo demás, en "
                     "blanco."));
}

std::optional<CheckItem> contents(std::uint64_t entries) {
  if (entries == 0) return std::nullopt;
  const std::string word = entries == 1 ? tr("page", "página") : tr("pages", "páginas");
  return item("contents", "ok",
              tr("Contents page is in the book", "La página de contenido está en el libro"),
              tr("It lists " + num(entries) + " " + word +
                     " with the page each one starts on. The numbers are read from the finished "
                     "pages, so they are always right.",
                 "Enumera " + num(entries) + " " + word +
                     " con la página en que empieza cada una. Los números se leen de las páginas "
                     "terminadas, así que siempre son correctos."));
}

// Explains the inside margin for the summary; it is a note and not a check, so it passes no
// judgement. The text names the page range when the band has a real end and leaves it out
// otherwise.
std::string margin_note(const InteriorCheckInput& in, const Derived& d, const std::string& printer) {
  const std::string inside = format_inches(in.margins.inside);
  const std::string required = format_inches(d.required);
  const std::string extra = format_inches(d.extra);
  for (const GutterBand& band : in.profile.margins.gutter_by_pages) {
    // Both ends of a band are inclusive: a band of 24 to 150 covers a book of 24 pages and one of
    // 150.
    if (band.from > d.n || d.n > band.to) continue;
    // An open-ended band has no last page to print, so the loop stops and the general text below
    // is used. The same text serves when no band holds the page count.
    if (band.to >= kOpenEndedBand) break;
    const std::string range = num(band.from) + "\u2013" + num(band.to);
    return tr("The inside margin is " + inside + ". " + printer + " asks for at least " + required +
                  " for books of " + range + " pages, and we add " + extra +
                  " so words don't disappear into the binding.",
              "El margen interior es de " + inside + ". " + printer + " pide al menos " + required +
                  " para libros de " + range + " páginas, y agregamos " + extra +
                  " para que las palabras no se pierdan en el encuadernado.");
  }
  return tr("The inside margin is " + inside + ". " + printer + " asks for at least " + required +
                " next to the binding, and we add " + extra + " so words don't disappear into it.",
            "El margen interior es de " + inside + ". " + printer + " pide al menos " + required +
                " junto al encuadernado, y agregamos " + extra +
                " para que las palabras no se pierdan en él.");
}

// Tests all four margins before answering, so a single error lists every shortfall. A margin may
// equal its minimum.
CheckItem margins(const InteriorCheckInput& in, const Derived& d, const std::string& printer) {
  const PageMargins& m = in.margins;
  const Margins& rules = in.profile.margins;
  std::vector<std::string> problems;
  // The caller does the comparison; margin and minimum are used for the text alone. An inside
  // margin of 0.3 against 0.375 adds "inside 0.3 in (needs 0.375 in)".
  const auto need = [&](bool short_of, std::string en_name, std::string es_name, double margin,
                        double minimum) {
    if (!short_of) return;
    problems.push_back(tr(en_name + " " + format_inches(margin) + " (needs " +
                              format_inches(minimum) + ")",
                          es_name + " " + format_inches(margin) + " (necesita " +
                              format_inches(minimum) + ")"));
  };
  // The inside minimum depends on the page count, while the other three come straight from the
  // profile.
  need(d.required > m.inside + kEpsilon, "inside", "interior", m.inside, d.required);
  need(rules.min_outside > m.outside + kEpsilon, "outside", "exterior", m.outside,
       rules.min_outside);
  need(rules.min_top > m.top + kEpsilon, "top", "superior", m.top, rules.min_top);
  need(rules.min_bottom > m.bottom + kEpsilon, "bottom", "inferior", m.bottom, rules.min_bottom);
  if (!problems.empty()) {
    std::string detail;
    for (const std::string& p : problems) detail += (detail.empty() ? "" : "; ") + p;
    return item("margins", "error",
                tr("Margins are too small for " + printer,
                   "Los márgenes son demasiado pequeños para " + printer),
                std::move(detail));
  }
  const std::string inside = format_inches(m.inside), outside = format_inches(m.outside),
                    top = format_inches(m.top), bottom = format_inches(m.bottom);
  return item("margins", "ok",
              tr("Margins meet " + printer + "'s rules",
                 "Los márgenes cumplen las reglas de " + printer),
              tr("Inside " + inside + ", outside " + outside + ", top " + top + ", bottom " +
                     bottom + ".",
                 "Interior " + inside + ", exterior " + outside + ", superior " + top +
                     ", inferior " + bottom + "."));
}

// Both limits are inclusive: with limits of 24 and 800, books of 24 and 800 pages pass, while 23
// and 801 are errors. A profile without page_count sets no limits, so there is no item.
std::optional<CheckItem> page_count(const InteriorCheckInput& in, const Derived& d,
                                    const std::string& printer) {
  if (!in.profile.page_count) return std::nullopt;
  const std::string min = num(in.profile.page_count->min), max = num(in.profile.page_count->max);
  const std::string n = num(d.n);
  if (d.n < in.profile.page_count->min)
    return item("page-count", "error",
                tr("The book is too short for this printer",
                   "El libro es demasiado corto para esta imprenta"),
                tr(printer + " needs at least " + min + " pages and this book has " + n + ".",
                   printer + " necesita al menos " + min + " páginas y este libro tiene " + n + "."));
  if (d.n > in.profile.page_count->max)
    return item("page-count", "error",
                tr("The book is too long for this printer",
                   "El libro es demasiado largo para esta imprenta"),
                tr(printer + " allows at most " + max + " pages and this book has " + n +
                       ". A smaller font or a bigger page size would help.",
                   printer + " permite como máximo " + max + " páginas y este libro tiene " + n +
                       ". Una letra más pequeña o una página más grande ayudaría."));
  return item("page-count", "ok", tr("Page count is allowed", "El número de páginas es válido"),
              tr(n + " pages is between " + min + " and " + max + ".",
                 n + " páginas está entre " + min + " y " + max + "."));
}

// Made from the first band that ends at most two pages past the count, whether
// or not a wider band follows it.
std::optional<CheckItem> near_boundary(const InteriorCheckInput& in, const Derived& d) {
  for (const GutterBand& band : in.profile.margins.gutter_by_pages) {
    // Skips bands that end before this count, have no end, or end three or more pages on. A band
    // ending at 150 is taken for 148, 149 and 150 pages but not for 147, since 147 + 3 = 150. The
    // sum is done in 64 bits so that it can't wrap for a very large count.
    if (band.to < d.n || band.to >= kOpenEndedBand || band.to >= std::uint64_t{d.n} + 3) continue;
    // The band's last page still has the old margin, so the step comes one page later. At 148
    // pages with a band ending at 150, next is 151 and away is 150 - 148 + 1 = 3. The subtraction
    // can't go below zero, because bands ending before the count were skipped.
    const std::string next = num(std::uint64_t{band.to} + 1), away = num(band.to - d.n + 1);
    const std::string n = num(d.n);
    return item("near-boundary", "info",
                tr("Close to a margin boundary", "Cerca de un límite de margen"),
                tr("At " + next + " pages the inside margin steps up. " + n + " pages is only " +
                       away + " away, so a few more pages would make the margin wider.",
                   "A las " + next + " páginas el margen interior aumenta. " + n +
                       " páginas está a solo " + away +
                       " de distancia, así que unas pocas páginas más harían el margen más ancho."));
  }
  return std::nullopt;
}

std::optional<CheckItem> pdf_standard(const Profile& profile) {
  if (!profile.pdf.note) return std::nullopt;
  const std::string& note = *profile.pdf.note;
  // One known opening has a Spanish translation here; any other note is shown unchanged in both
  // languages. Rewording the profile's note so that it no longer starts this way loses the
  // translation.
  std::string spanish = note;
  if (note.starts_with("IngramSpark prefers PDF/X"))
    spanish =
        "IngramSpark prefiere PDF/X-1a o PDF/X-3. Larkwell Studio crea un PDF estándar con todas "
        "las fuentes incrustadas, que no es PDF/X.";
  return item("pdf-standard", "warning", tr("Not a PDF/X file", "No es un archivo PDF/X"),
              tr(note, std::move(spanish)));
}

// Tied to one profile id, so another printer with the same habit would have to be added here. It
// is only information, because the missing page is added for the user.
std::optional<CheckItem> even_pages(const Profile& profile, const Derived& d) {
  if (profile.id != "ingramspark-paperback" || d.n % 2 == 0) return std::nullopt;
  return item("even-pages", "info", tr("Odd number of pages", "Número impar de páginas"),
              tr("IngramSpark stores books with an even page count and adds a blank page for you.",
                 "IngramSpark guarda los libros con un número par de páginas y agrega una página "
                 "en blanco por ti."));
}

// Depends on the profile's source alone, so a custom profile can get this item too.
std::optional<CheckItem> unverified(const Profile& profile, const std::string& printer) {
  if (profile.source.verified) return std::nullopt;
  return item("unverified", "info",
              tr("These printer numbers aren't confirmed yet",
                 "Estos números de la imprenta aún no están confirmados"),
              tr("The numbers for " + printer +
                     " come from a guide, not the printer's own page. Check them before you order.",
                 "Los números de " + printer +
                     " vienen de una guía, no de la página de la imprenta. Compruébalos antes de "
                     "hacer tu pedido."));
}

std::optional<CheckItem> pictures_missing(const std::vector<PictureUse>& pictures) {
  const auto m = static_cast<std::uint64_t>(
      std::count_if(pictures.begin(), pictures.end(), [](const PictureUse& p) { return p.missing; }));
  if (m == 0) return std::nullopt;
  // Noun and verb are chosen as one phrase, because both change with the number in each language.
  const std::string phrase =
      m == 1 ? tr("picture was", "imagen se omitió") : tr("pictures were", "imágenes se omitieron");
  return item("pictures-missing", "error",
              tr("Some pictures could not be found", "No se encontraron algunas imágenes"),
              tr(num(m) + " " + phrase +
                     " left out because the file is missing from the book's pictures. Put the "
                     "picture back in the chapter.",
                 num(m) + " " + phrase +
                     " porque el archivo no está entre las imágenes del libro. Vuelve a poner la "
                     "imagen en el capítulo."));
}

// Works out each picture's print resolution from its pixel width and printed width, and warns if
// one is below 300. Take a 6 by 9 trim whose side margins add up to 1.25 and whose top and bottom
// add up to 1.5: the text area is 4.75 by 7.5. A picture of 1200 by 1800 pixels at width 100 would
// print 4.75 wide, the height limit cuts that to 7.5 * 0.8 * 1200 / 1800 = 4, and 1200 / 4 = 300
// is just enough.
std::optional<CheckItem> pictures_dpi(const InteriorCheckInput& in) {
  const double text_w = in.trim.w - in.margins.inside - in.margins.outside;
  const double text_h = in.trim.h - in.margins.top - in.margins.bottom;
  std::uint64_t c = 0, lo = 0;
  double lowest = std::numeric_limits<double>::infinity();
  for (const PictureUse& p : in.data.pictures) {
    // A missing picture is not printed, and without a pixel width there is no resolution to work
    // out, so neither enters the count.
    if (p.missing || p.px_w == 0) continue;
    double printed = p.width * text_w / 100;
    if (p.px_h > 0) {
      // The widest the picture can be when its height may take up 80 percent of the text height.
      // The layout must size pictures by the same share, or the resolution reported will not match
      // the page.
      const double limit = text_h * 0.8 * p.px_w / p.px_h;
      if (!std::isnan(limit)) printed = std::min(printed, limit);
    }
    // Margins that leave no text area make the width zero or negative; the floor of 0.01 inch
    // keeps the division below positive.
    printed = std::max(printed, 0.01);
    const double dpi = p.px_w / printed;
    ++c;
    if (dpi < 300) ++lo;
    lowest = std::min(lowest, dpi);
  }
  // When every picture was skipped, nothing is claimed about sharpness.
  if (c == 0) return std::nullopt;
  if (lo == 0)
    return item("pictures-dpi", "ok",
                tr("Pictures are sharp enough to print",
                   "Las imágenes tienen nitidez suficiente para imprimirse"),
                tr("All " + num(c) + (c == 1 ? " picture is" : " pictures are") +
                       " at least 300 dots per inch.",
                   (c == 1 ? "La " : "Las ") + num(c) +
                       (c == 1 ? " imagen tiene" : " imágenes tienen") +
                       " al menos 300 puntos por pulgada."));
  const double rounded = std::round(lowest);  // halves away from zero
  // Converting a double that the integer type can't hold is undefined, so the value is limited
  // first, here to the largest 32-bit unsigned number.
  const auto clamped = static_cast<std::uint64_t>(std::clamp(rounded, 0.0, 4294967295.0));
  const std::string low = num(clamped);
  return item(
      "pictures-dpi", "warning",
      tr("Some pictures are low resolution", "Algunas imágenes tienen baja resolución"),
      tr(num(lo) + " of " + num(c) + (c == 1 ? " picture is" : " pictures are") +
             " below 300 dots per inch at the size " + (lo == 1 ? "it is" : "they are") +
             " printed (the lowest is about " + low +
             "). That can look soft or blocky on paper. A larger original, or a smaller size on "
             "the page, would help.",
         num(lo) + " de " + num(c) + (c == 1 ? " imagen está" : " imágenes están") +
             " por debajo de 300 puntos por pulgada al tamaño en que " +
             (lo == 1 ? "se imprime" : "se imprimen") + " (la más baja ronda los " + low +
             "). Eso puede verse borroso o pixelado en papel. Un original más grande, o un tamaño "
             "menor en la página, ayudaría."));
}

// Reports on pictures that fill the page in one of three ways: ok when bleed is in use, a warning
// when the profile offers bleed but it is off, and information when the profile has no bleed size,
// since switching it on would then change nothing.
std::optional<CheckItem> full_page_pictures(const InteriorCheckInput& in, const Derived& d,
                                            const std::string& printer) {
  const auto f = static_cast<std::uint64_t>(
      std::count_if(in.data.pictures.begin(), in.data.pictures.end(),
                    [](const PictureUse& p) { return p.fill && !p.missing; }));
  if (f == 0) return std::nullopt;
  const bool one = f == 1;
  if (d.bleed != 0)
    return item("fill-bleed", "ok",
                tr("Full-page pictures reach past the cut",
                   "Las imágenes de página completa llegan más allá del corte"),
                tr(num(f) + (one ? " picture is" : " pictures are") + " printed with " +
                       format_inches(d.bleed) + " of bleed.",
                   num(f) + (one ? " imagen se imprime" : " imágenes se imprimen") + " con " +
                       format_inches(d.bleed) + " de sangrado."));
  std::string title = tr("A picture fills the whole page, with no bleed",
                         "Una imagen llena toda la página, sin sangrado");
  const std::string en_set = num(f) + (one ? " picture is" : " pictures are");
  const std::string es_set =
      num(f) + (one ? " imagen está configurada" : " imágenes están configuradas");
  if (in.profile.interior_bleed_in)
    return item(
        "fill-no-bleed", "warning", std::move(title),
        tr(en_set +
               " set to fill the page. Printers cut a little off the edges, so a picture that "
               "stops exactly at the page edge can show a thin white line. Switch on \"Add "
               "bleed\" so it reaches past the cut.",
           es_set +
               " para llenar la página. Las imprentas cortan un poco en los bordes, así que una "
               "imagen que termina justo en el borde puede mostrar una línea blanca delgada. "
               "Activa «Agregar sangrado» para que llegue más allá del corte."));
  return item("fill-no-bleed", "info", std::move(title),
              tr(en_set + " set to fill the page, but " + printer +
                     " gives no bleed size here, so the picture stops at the page edge and may "
                     "show a thin white line after trimming.",
                 es_set + " para llenar la página, pero " + printer +
                     " no da aquí un tamaño de sangrado, así que la imagen termina en el borde y "
                     "puede mostrar una línea blanca delgada después del corte."));
}

// Lists the blank pages and chooses between a calm note and a warning. Two blanks in a row or a
// blank last page lead to the warning; other blanks are expected where chapters start on
// right-hand pages.
std::optional<CheckItem> blank_pages(const std::vector<PageFacts>& pages) {
  std::vector<std::uint64_t> blank;
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (pages[i].blank) blank.push_back(i + 1);
  if (blank.empty()) return std::nullopt;
  std::string list;
  for (std::size_t i = 0; i < std::min<std::size_t>(blank.size(), 8); ++i)
    list += (i ? ", " : "") + num(blank[i]);
  // The list stops after eight numbers, and a ninth blank page adds the dots.
  if (blank.size() >= 9) list += ", ...";
  bool pair = false;
  // The numbers are in rising order, so pages that follow each other are next to each other in the
  // list: 4, 5, 20 has a pair and 4, 6, 20 has none.
  for (std::size_t i = 1; i < blank.size(); ++i) pair = pair || blank[i] == blank[i - 1] + 1;
  std::string reason;
  // A pair takes precedence over the last page: blanks on pages 19 and 20 of a 20-page book give
  // the first reason only.
  if (pair)
    reason = tr("Two blank pages in a row usually mean a front page and a chapter both start on a "
                "right-hand page.",
                "Dos páginas en blanco seguidas suelen significar que una página inicial y un "
                "capítulo empiezan, los dos, en una página derecha.");
  else if (blank.back() == pages.size())
    reason = tr("The last page is blank.", "La última página está en blanco.");
  if (reason.empty()) {
    const bool one = blank.size() == 1;
    return item("blank-pages", "info",
                tr(num(blank.size()) + (one ? " blank page" : " blank pages"),
                   num(blank.size()) + (one ? " página en blanco" : " páginas en blanco")),
                tr("Pages " + list +
                       ". A chapter that starts on a right-hand page leaves the page before it "
                       "blank. That is normal in a printed book.",
                   "Páginas " + list +
                       ". Un capítulo que empieza en una página derecha deja en blanco la página "
                       "anterior. Eso es normal en un libro impreso."));
  }
  return item("blank-pages", "warning",
              tr("Blank pages you may not expect", "Páginas en blanco que quizá no esperabas"),
              tr("Blank pages: " + list + ". " + reason + " Check those pages in the preview.",
                 "Páginas en blanco: " + list + ". " + reason +
                     " Revisa esas páginas en la vista previa."));
}

// Looks at the settings alone and not at the pages, so a hint appears even if the book has no spot
// where it applies. The tests are independent, and all three hints may be added.
void typographic_hints(const FormatSettings& s, std::vector<CheckItem>& out) {
  if (!s.keep_lines)
    out.push_back(item("keep-lines", "info",
                       tr("Single stranded lines are allowed", "Se permiten líneas sueltas"),
                       tr("A paragraph's first or last line can end up alone at the bottom or top "
                          "of a page, which looks untidy in a book.",
                          "La primera o la última línea de un párrafo puede quedar sola abajo o "
                          "arriba de una página, lo que se ve desordenado en un libro.")));
  // resolve_settings lets this pair of settings through, so the mismatch is explained here.
  if (s.chapter_opener == "numeral" && !s.chapter_numbers)
    out.push_back(item("opener-needs-numbers", "info",
                       tr("The big chapter number is not showing",
                          "No se ve el número grande del capítulo"),
                       tr("Chapters open with the plain centred title until \"Chapter 1\" above "
                          "each title is switched on.",
                          "Los capítulos empiezan con el título centrado sencillo hasta que "
                          "actives «Capítulo 1» sobre cada título.")));
  if (s.scene_break == "space")
    out.push_back(item("scene-space", "info",
                       tr("Scene breaks are only blank space",
                          "Los saltos de escena son solo espacio en blanco"),
                       tr("A scene break that lands at the very top or bottom of a page can't be "
                          "seen there. A small mark between scenes avoids that.",
                          "Un salto de escena que cae justo arriba o abajo de una página no se ve "
                          "ahí. Una pequeña marca entre escenas lo evita.")));
}

// Lets a check return nullopt for nothing to report, without a test at each call.
void add(std::vector<CheckItem>& out, std::optional<CheckItem> check) {
  if (check) out.push_back(std::move(*check));
}

}  // namespace

std::string format_inches(double inches) {
  char buffer[64];
  // glibc rounds the exact binary value, so an exact tie goes to the even digit.
  std::snprintf(buffer, sizeof buffer, "%.3f", inches);
  std::string text = buffer;
  while (!text.empty() && text.back() == '0') text.pop_back();
  while (!text.empty() && text.back() == '.') text.pop_back();
  return text + " in";
}

LayoutSummary interior_checks(const InteriorCheckInput& in) {
  const Derived d = derive(in);
  const std::string printer = profile_display_name(in.profile);
  std::vector<CheckItem> checks;
  checks.push_back(page_size(in, d));
  checks.push_back(fonts());
  add(checks, empty_chapters(in.data.empty_units));
  add(checks, contents(in.data.contents_entries));
  std::string note;
  // A custom profile has no printer limits to hold the book against, and derive left its required
  // gutter at zero, so margin_note and the printer checks are skipped.
  if (in.profile.kind == "custom") {
    note = tr("These are the margins you chose. No printer rules are checked for a custom size.",
              "Estos son los márgenes que elegiste. No se revisan reglas de imprenta para un "
              "tamaño personalizado.");
  } else {
    note = margin_note(in, d, printer);
    checks.push_back(margins(in, d, printer));
    add(checks, page_count(in, d, printer));
    add(checks, near_boundary(in, d));
    add(checks, pdf_standard(in.profile));
    add(checks, even_pages(in.profile, d));
  }
  // From here on the checks run for a custom profile as well.
  add(checks, unverified(in.profile, printer));
  add(checks, pictures_missing(in.data.pictures));
  add(checks, pictures_dpi(in));
  add(checks, full_page_pictures(in, d, printer));
  add(checks, blank_pages(in.pages));
  typographic_hints(in.settings, checks);

  LayoutSummary s;
  s.profile_id = in.profile.id;
  // The summary takes the profile's own name, while the check texts use the display name held in
  // printer.
  s.profile_name = in.profile.name;
  s.trim_w = in.trim.w;
  s.trim_h = in.trim.h;
  s.pages = d.n;
  s.words = in.data.words;
  s.margins = in.margins;
  s.margin_note = std::move(note);
  s.checks = std::move(checks);
  s.passes = in.passes;
  s.layout_ms = in.layout_ms;
  s.source_url = in.profile.source.url;
  s.source_verified = in.profile.source.verified;
  s.checked_on = in.profile.source.checked_on;
  return s;
}

}  // namespace lw::layout
