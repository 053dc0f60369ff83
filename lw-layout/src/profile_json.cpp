/*
 * Maps profiles between JSON and structs through constexpr tables that pair each member with its
 * JSON key. A Record wraps a table, and a field holding another struct or a list of them names
 * that struct's Record as a second template argument, so inner records have to be declared before
 * outer ones. Reading and writing share the tables, so a key renamed here changes both what is
 * accepted and what is produced. Text enters through read_profile, which parses it and passes the
 * value to profile_from_json; failures come back as a message in the Result.
 */
#include "lw-layout/profile_json.h"

#include "lw-json/record.h"

namespace lw::layout {
namespace {

using json::field;
using json::Need;

// kTrim serves the profile's trimSizes and trim_sizes_to_json alike, so a change here reaches both
// outputs.
constexpr json::Field<TrimSize> kTrimFields[] = {
    field<&TrimSize::id>("id"),
    field<&TrimSize::label>("label", Need::Optional),
    field<&TrimSize::w>("w"),
    field<&TrimSize::h>("h"),
};
constexpr json::Record<TrimSize> kTrim{kTrimFields};

constexpr json::Field<GutterBand> kBandFields[] = {
    field<&GutterBand::from>("from"),
    field<&GutterBand::to>("to"),
    field<&GutterBand::inside>("inside"),
};
constexpr json::Record<GutterBand> kBand{kBandFields};

constexpr json::Field<Comfortable> kComfortableFields[] = {
    field<&Comfortable::outside>("outside"),
    field<&Comfortable::top>("top"),
    field<&Comfortable::bottom>("bottom"),
    field<&Comfortable::inside_extra>("insideExtra"),
};
constexpr json::Record<Comfortable> kComfortable{kComfortableFields};

// This table sets no minimum length for gutterByPages. The need for at least one band belongs to
// print profiles and is enforced in gutter_band_for, which also reads the first and last entries
// as the lowest and highest ranges.
constexpr json::Field<Margins> kProfileMarginsFields[] = {
    field<&Margins::mirrored>("mirrored"),
    field<&Margins::min_outside>("minOutside"),
    field<&Margins::min_top>("minTop"),
    field<&Margins::min_bottom>("minBottom"),
    field<&Margins::gutter_by_pages, &kBand>("gutterByPages"),
    field<&Margins::comfortable, &kComfortable>("comfortable"),
};
constexpr json::Record<Margins> kProfileMargins{kProfileMarginsFields};

constexpr json::Field<PageRange> kPageRangeFields[] = {
    field<&PageRange::min>("min"),
    field<&PageRange::max>("max"),
};
constexpr json::Record<PageRange> kPageRange{kPageRangeFields};

constexpr json::Field<PdfNote> kPdfFields[] = {
    field<&PdfNote::preferred_standard>("preferredStandard", Need::Optional),
    field<&PdfNote::note>("note", Need::Optional),
};
constexpr json::Record<PdfNote> kPdf{kPdfFields};

constexpr json::Field<CoverRules> kCoverRulesFields[] = {
    field<&CoverRules::ideal_w>("idealW"),
    field<&CoverRules::ideal_h>("idealH"),
    field<&CoverRules::min_w>("minW"),
    field<&CoverRules::min_h>("minH"),
    field<&CoverRules::max_side>("maxSide"),
    field<&CoverRules::min_ratio>("minRatio"),
    field<&CoverRules::soft_max_bytes>("softMaxBytes"),
};
constexpr json::Record<CoverRules> kCoverRules{kCoverRulesFields};

// With a single field, the cover rules sit one level down in the document, as in
// {"ebook":{"cover":{"idealW":...}}}.
constexpr json::Field<EbookRules> kEbookFields[] = {
    field<&EbookRules::cover, &kCoverRules>("cover"),
};
constexpr json::Record<EbookRules> kEbook{kEbookFields};

constexpr json::Field<Paper> kPaperFields[] = {
    field<&Paper::id>("id"),
    field<&Paper::name>("name"),
    field<&Paper::inch_per_page>("inchPerPage"),
};
constexpr json::Record<Paper> kPaper{kPaperFields};

// The paper list, the default paper and the two narrow-spine values are each declared optional on
// their own. Nothing here ties defaultPaper to an entry in papers, or narrowBelowIn to
// textClearanceNarrowIn.
constexpr json::Field<SpineRules> kSpineFields[] = {
    field<&SpineRules::mode>("mode"),
    field<&SpineRules::papers, &kPaper>("papers", Need::Optional),
    field<&SpineRules::default_paper>("defaultPaper", Need::Optional),
    field<&SpineRules::min_pages_for_text>("minPagesForText"),
    field<&SpineRules::text_clearance_in>("textClearanceIn"),
    field<&SpineRules::narrow_below_in>("narrowBelowIn", Need::Optional),
    field<&SpineRules::text_clearance_narrow_in>("textClearanceNarrowIn", Need::Optional),
};
constexpr json::Record<SpineRules> kSpine{kSpineFields};

constexpr json::Field<BarcodeRules> kBarcodeFields[] = {
    field<&BarcodeRules::width_in>("widthIn"),   field<&BarcodeRules::height_in>("heightIn"),
    field<&BarcodeRules::margin_in>("marginIn"), field<&BarcodeRules::placement>("placement"),
    field<&BarcodeRules::verified>("verified"),
};
constexpr json::Record<BarcodeRules> kBarcode{kBarcodeFields};

// Used at two depths, for the profile itself and for its print cover rules, and also by
// source_to_json.
constexpr json::Field<Source> kSourceFields[] = {
    field<&Source::url>("url"),
    field<&Source::verified>("verified"),
    field<&Source::checked_on>("checkedOn", Need::Optional),
    field<&Source::notes>("notes", Need::Optional),
};
constexpr json::Record<Source> kSource{kSourceFields};

constexpr json::Field<PrintCoverRules> kPrintCoverFields[] = {
    field<&PrintCoverRules::bleed_in>("bleedIn"),
    field<&PrintCoverRules::spine, &kSpine>("spine"),
    field<&PrintCoverRules::safe_in>("safeIn"),
    field<&PrintCoverRules::barcode, &kBarcode>("barcode"),
    field<&PrintCoverRules::source, &kSource>("source"),
};
constexpr json::Record<PrintCoverRules> kPrintCover{kPrintCoverFields};

// Unknown keys are skipped at every depth: a newer document may add rules.
constexpr json::Field<Profile> kProfileFields[] = {
    field<&Profile::id>("id"),
    field<&Profile::name>("name"),
    field<&Profile::kind>("kind"),
    field<&Profile::summary>("summary", Need::Optional),
    field<&Profile::trim_sizes, &kTrim>("trimSizes"),
    field<&Profile::default_trim>("defaultTrim"),
    field<&Profile::margins, &kProfileMargins>("margins"),
    field<&Profile::page_count, &kPageRange>("pageCount", Need::Optional),
    field<&Profile::pdf, &kPdf>("pdf", Need::Optional),
    field<&Profile::ebook, &kEbook>("ebook", Need::Optional),
    field<&Profile::interior_bleed_in>("interiorBleedIn", Need::Optional),
    field<&Profile::print_cover, &kPrintCover>("printCover", Need::Optional),
    field<&Profile::source, &kSource>("source"),
};
constexpr json::Record<Profile> kProfile{kProfileFields};

}  // namespace

json::Ordered source_to_json(const Source& s) { return json::write_record(s, kSource); }

json::Ordered trim_sizes_to_json(const std::vector<TrimSize>& trims) {
  // Starting from an explicit array makes an empty list come out as [].
  json::Ordered a = json::Ordered::array();
  for (const TrimSize& t : trims) a.push_back(json::write_record(t, kTrim));
  return a;
}

json::Ordered papers_to_json(const std::vector<Paper>& papers) {
  json::Ordered a = json::Ordered::array();
  for (const Paper& paper : papers) a.push_back(json::write_record(paper, kPaper));
  return a;
}

support::Result<Profile, std::string> profile_from_json(const json::Value& value) {
  return json::read_record(value, kProfile);
}

// Fails in two ways with the same error type: text that is not JSON gives the parser's message,
// and JSON that does not fit kProfile gives the one from read_record. The built-in profiles are
// read through here too, and there a failure breaks an expectation instead of reaching the caller.
support::Result<Profile, std::string> read_profile(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return support::err(parsed.error().text());
  return profile_from_json(*parsed);
}

// Keys that were skipped on reading are not in the Profile, so a newer document read and written
// again comes out without them.
json::Ordered profile_to_json(const Profile& p) { return json::write_record(p, kProfile); }

}  // namespace lw::layout
