/*
 * Builds the author-facing report on a finished manuscript, in English and Spanish. Each helper
 * yields one check item, an optional one that is none when there is nothing to say, or, in
 * identity, appends to the list directly. manuscript_checks calls them in a fixed order and then
 * fills the summary around the list from the profile, the page facts and the manuscript data. The
 * input is only read, so the helpers depend on one another for nothing but their place in the
 * list.
 */
#include "lw-layout/manuscript_checks.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "check_texts.h"
#include "lw-text/unicode.h"

namespace lw::layout {

namespace {

using detail::item;
using detail::num;
using detail::tr;

constexpr double kLetterW = 8.5;
constexpr double kLetterH = 11;
constexpr double kLetterTolerance = 0.005;  // inches a page may differ from US Letter

// Counts pages, not faulty sides: a page wrong in both width and height adds one. With no pages at
// all the count stays 0 and the item is "ok".
CheckItem letter_pages(const std::vector<PageFacts>& pages) {
  std::uint64_t wrong = 0;
  for (const PageFacts& p : pages)
    if (std::fabs(p.w - kLetterW) > kLetterTolerance || std::fabs(p.h - kLetterH) > kLetterTolerance)
      ++wrong;
  if (wrong > 0)
    return item("page-size", "error",
                tr("Some pages are the wrong size", "Algunas páginas tienen un tamaño incorrecto"),
                tr(num(wrong) + " pages are not 8.5 \u00d7 11 in.",
                   num(wrong) + " páginas no miden 8.5 \u00d7 11 pulgadas."));
  const std::string n = num(pages.size());
  // The margins in this sentence are fixed wording; the loop above measures width and height only.
  // The text has to change together with the margins set in manuscript_checks.
  return item("page-size", "ok",
              tr("Every page is US Letter", "Todas las páginas son tamaño Carta de EE. UU."),
              tr("All " + n + " pages are 8.5 \u00d7 11 in, with one-inch margins all round.",
                 "Las " + n +
                     " páginas miden 8.5 \u00d7 11 pulgadas, con márgenes de una pulgada por "
                     "todos lados."));
}

// Takes no input and is "ok" each time: it tells the author which format is applied instead of
// testing the pages. A change to that format needs both languages edited here.
CheckItem format_note() {
  return item("manuscript-format", "ok",
              tr("Standard manuscript format", "Formato estándar de manuscrito"),
              tr("12-point type, double-spaced, a half-inch paragraph indent, the running head at "
                 "the top right from page 2, and # between scenes.",
                 "Letra de 12 puntos, doble espacio, sangría de media pulgada en los párrafos, el "
                 "encabezado arriba a la derecha desde la página 2 y # entre escenas."));
}

// Blind submission leaves the author and contact off the pages, so their
// absence is no fault then.
void identity(const ManuscriptCheckInput& in, std::vector<CheckItem>& out) {
  if (in.settings.blind) {
    out.push_back(item("blind", "info", tr("Blind submission", "Envío anónimo"),
                       tr("Your name, contact details and byline are left off every page. The "
                          "word count stays.",
                          "Tu nombre, tus datos de contacto y la firma se omiten en todas las "
                          "páginas. El conteo de palabras se queda.")));
    // Leaving here keeps the two warnings below out of a blind report, where a missing name or
    // contact is intended.
    return;
  }
  // Trimmed first, so an author made of blanks counts as missing, in line with
  // manuscript_book_data, which trims the author before using it as the byline. This test and the
  // contact test are independent, so a report can carry both warnings.
  if (text::trim_white_space(in.author).empty())
    out.push_back(item("no-author", "warning",
                       tr("The manuscript has no author name",
                          "El manuscrito no tiene nombre de autor"),
                       tr("The byline and the running head use the author in File > Book "
                          "details. Add it there, or switch on blind submission.",
                          "La firma y el encabezado usan el autor de Archivo > Detalles del "
                          "libro. Agrégalo ahí, o activa el envío anónimo.")));
  if (text::trim_white_space(in.settings.contact).empty())
    out.push_back(item("no-contact", "warning",
                       tr("Add your contact details", "Agrega tus datos de contacto"),
                       tr("Agents and editors expect your name, address, phone and email in the "
                          "top left of the first page. Type them in the box on the left.",
                          "Los agentes y editores esperan tu nombre, dirección, teléfono y correo "
                          "arriba a la izquierda de la primera página. Escríbelos en el cuadro de "
                          "la izquierda.")));
}

// Expects the titles of the body units that produced no blocks, and gives no item when there are
// none.
std::optional<CheckItem> empty_manuscript_units(const std::vector<std::string>& titles) {
  if (titles.empty()) return std::nullopt;
  // At most three titles are named, which keeps the sentence short: with five empty chapters A to
  // E it reads "A, B, C have no text."
  const std::size_t listed = std::min<std::size_t>(titles.size(), 3);
  std::string names;
  for (std::size_t i = 0; i < listed; ++i) names += (i ? ", " : "") + titles[i];
  // Testing `listed` is enough to pick the verb, because it is 1 only when exactly one title came
  // in.
  const bool one = listed == 1;
  return item("empty-chapters", "warning",
              tr("Some chapters are empty", "Algunos capítulos están vacíos"),
              tr(names + (one ? " has" : " have") + " no text.",
                 names + (one ? " no tiene" : " no tienen") + " texto."));
}

// `uses` is the number of picture uses gathered while the units were converted to blocks. Zero
// gives no item; 1 selects the singular in both languages, and larger counts the plural.
std::optional<CheckItem> pictures_left_out(std::uint64_t uses) {
  if (uses == 0) return std::nullopt;
  const bool one = uses == 1;
  return item("pictures-left-out", "info",
              tr("Pictures are not part of a manuscript",
                 "Las imágenes no forman parte de un manuscrito"),
              tr(num(uses) + (one ? " picture was" : " pictures were") +
                     " left out, as is usual when you send a manuscript.",
                 num(uses) + (one ? " imagen se omitió" : " imágenes se omitieron") +
                     ", como es habitual al enviar un manuscrito."));
}

// The rounded text is the one the first page prints, English in every language.
CheckItem word_count(std::uint64_t words) {
  // Calls the same function that fills words_text in the book data, so the report quotes the
  // printed phrase exactly. For 12345 words it says "about 12,300 words" and then gives the exact
  // count.
  const std::string printed = word_count_text(words);
  return item("word-count", "info",
              tr("Word count on the first page", "Conteo de palabras en la primera página"),
              tr("It says " + printed +
                     ". It is rounded the way manuscripts round it; the exact count is " +
                     num(words) + ".",
                 "Dice " + printed +
                     ". Está redondeado como se redondea en los manuscritos; el conteo exacto es " +
                     num(words) + "."));
}

// Shown only while the profile's source is unverified. The same flag is also copied into the
// summary as source_verified.
std::optional<CheckItem> rules_unconfirmed(const Profile& profile) {
  if (profile.source.verified) return std::nullopt;
  return item("unverified", "info",
              tr("These format rules aren't confirmed yet",
                 "Estas reglas de formato aún no están confirmadas"),
              tr("Check the publication's own guidelines before you send.",
                 "Revisa las pautas de la propia publicación antes de enviar."));
}

CheckItem guidelines() {
  return item("guidelines", "info",
              tr("Check the publication's own rules", "Revisa las reglas de la propia publicación"),
              tr("A magazine or agent's own guidelines always come first. If they ask for "
                 "something different, change it there.",
                 "Las pautas de una revista o de un agente siempre van primero. Si piden algo "
                 "distinto, cámbialo ahí."));
}

}  // namespace

// The order of the calls is the order of the items in the summary: the page and format results
// first, then warnings and notes that depend on the input, and the general advice last.
LayoutSummary manuscript_checks(const ManuscriptCheckInput& in) {
  std::vector<CheckItem> checks;
  checks.push_back(letter_pages(in.pages));
  checks.push_back(format_note());
  identity(in, checks);
  // An empty optional adds nothing, so the length of the list varies; code that needs a particular
  // check can't rely on its index.
  if (auto c = empty_manuscript_units(in.data.empty_units)) checks.push_back(std::move(*c));
  if (auto c = pictures_left_out(in.data.picture_uses)) checks.push_back(std::move(*c));
  checks.push_back(word_count(in.data.words));
  if (auto c = rules_unconfirmed(in.profile)) checks.push_back(std::move(*c));
  checks.push_back(guidelines());

  LayoutSummary s;
  s.profile_id = in.profile.id;
  s.profile_name = in.profile.name;
  // The trim is the Letter constant, not a measured size, so it stays 8.5 by 11 even when
  // letter_pages reports wrong pages.
  s.trim_w = kLetterW;
  s.trim_h = kLetterH;
  s.pages = static_cast<std::uint32_t>(in.pages.size());
  s.words = in.data.words;
  // One inch on all four sides. The note below and the sentences in letter_pages repeat this
  // figure in words, so they must be changed along with it.
  s.margins = {1, 1, 1, 1};
  s.margin_note = tr(
      "One-inch margins on every side, 12-point type, double-spaced: the standard manuscript "
      "format.",
      "Márgenes de una pulgada por todos lados, letra de 12 puntos y doble espacio: el formato "
      "estándar de manuscrito.");
  // The list is moved out, so any further check has to be pushed before this line.
  s.checks = std::move(checks);
  s.passes = 1;
  s.layout_ms = in.layout_ms;
  s.source_url = in.profile.source.url;
  s.source_verified = in.profile.source.verified;
  s.checked_on = in.profile.source.checked_on;
  return s;
}

}  // namespace lw::layout
