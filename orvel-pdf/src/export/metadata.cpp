/*
 * Gathers the metadata for the exported PDF from the document info, the export options and the
 * given language, and decides from the options whether the export is tagged.
 */
#include <algorithm>
#include <array>
#include <string_view>

#include "orvel-pdf/export_steps.h"
#include "orvel-utils/version.h"

namespace orvel::pdf {

namespace {
constexpr std::array<std::string_view, 11> kRightToLeft = {"ar", "dv", "fa", "he", "ks", "pa",
                                                           "ps", "sd", "ug", "ur", "yi"};
}  // namespace

bool export_is_tagged(const PdfExportOptions& options) {
  // A standard that requires tags wins over a tagged option that is off.
  return options.tagged || tagging_required(options.standards);
}

Metadata build_pdf_metadata(const ExportContext& ctx, const std::optional<std::string>& lang,
                            const std::optional<std::string>& region) {
  const DocumentInfo& info = ctx.document->info;
  const PdfExportOptions& options = *ctx.options;
  Metadata m;
  m.title = info.title;
  m.subject = info.description;
  m.authors = info.authors;
  m.keywords = info.keywords;
  switch (options.creator.kind) {
    case Creator::None: break;
    case Creator::Auto: m.creator = "Orvel " + std::string(utils::engine_version().text); break;
    case Creator::Text: m.creator = options.creator.text; break;
  }
  if (lang) {
    // A region counts only together with a language: "de" and "AT" give "de-AT".
    m.language = region ? *lang + "-" + *region : *lang;
    // The direction is looked up by language alone, with an exact match, so a region does not
    // affect it.
    m.right_to_left = std::find(kRightToLeft.begin(), kRightToLeft.end(), *lang) != kRightToLeft.end();
  } else {
    // right_to_left keeps its default here.
    m.language = "en";
  }
  m.date = pdf_date_from_datetime(info, options);
  m.identifier = options.identifier;
  return m;
}

}  // namespace orvel::pdf
