#include "lw-layout/profile_json.h"

#include "json_read.h"
#include "json_write.h"

namespace lw::layout {
namespace {

using detail::as_list;
using detail::Members;
using detail::Read;

constexpr bool kRequired = true;
constexpr bool kOptional = false;

Read<TrimSize> read_trim(const json::Value& v) {
  LW_TRY(Members m, Members::of(v, "trimSizes"));
  TrimSize t;
  LW_TRY_VOID(m.text("id", t.id, kRequired));
  LW_TRY_VOID(m.text("label", t.label, kOptional));
  LW_TRY_VOID(m.number("w", t.w, kRequired));
  LW_TRY_VOID(m.number("h", t.h, kRequired));
  return t;
}

Read<GutterBand> read_band(const json::Value& v) {
  LW_TRY(Members m, Members::of(v, "gutterByPages"));
  GutterBand b;
  LW_TRY_VOID(m.count("from", b.from, kRequired));
  LW_TRY_VOID(m.count("to", b.to, kRequired));
  LW_TRY_VOID(m.number("inside", b.inside, kRequired));
  return b;
}

Read<Comfortable> read_comfortable(const json::Value& v) {
  LW_TRY(Members m, Members::of(v, "comfortable"));
  Comfortable c;
  LW_TRY_VOID(m.number("outside", c.outside, kRequired));
  LW_TRY_VOID(m.number("top", c.top, kRequired));
  LW_TRY_VOID(m.number("bottom", c.bottom, kRequired));
  LW_TRY_VOID(m.number("insideExtra", c.inside_extra, kRequired));
  return c;
}

Read<Margins> read_margins(const json::Value& v) {
  LW_TRY(Members m, Members::of(v, "margins"));
  Margins r;
  LW_TRY_VOID(m.flag("mirrored", r.mirrored, kRequired));
  LW_TRY_VOID(m.number("minOutside", r.min_outside, kRequired));
  LW_TRY_VOID(m.number("minTop", r.min_top, kRequired));
  LW_TRY_VOID(m.number("minBottom", r.min_bottom, kRequired));
  LW_TRY(const json::Value* bands, m.require("gutterByPages"));
  LW_TRY(r.gutter_by_pages, as_list<GutterBand>("gutterByPages", *bands, read_band));
  LW_TRY(const json::Value* comfortable, m.require("comfortable"));
  LW_TRY(r.comfortable, read_comfortable(*comfortable));
  return r;
}

Read<PageRange> read_page_range(const json::Value& v) {
  LW_TRY(Members m, Members::of(v, "pageCount"));
  PageRange r;
  LW_TRY_VOID(m.count("min", r.min, kRequired));
  LW_TRY_VOID(m.count("max", r.max, kRequired));
  return r;
}

Read<PdfNote> read_pdf(const json::Value& v) {
  LW_TRY(Members m, Members::of(v, "pdf"));
  PdfNote r;
  LW_TRY_VOID(m.text_or_null("preferredStandard", r.preferred_standard));
  LW_TRY_VOID(m.text_or_null("note", r.note));
  return r;
}

Read<CoverRules> read_cover_rules(const json::Value& v) {
  LW_TRY(Members m, Members::of(v, "cover"));
  CoverRules r;
  LW_TRY_VOID(m.count("idealW", r.ideal_w, kRequired));
  LW_TRY_VOID(m.count("idealH", r.ideal_h, kRequired));
  LW_TRY_VOID(m.count("minW", r.min_w, kRequired));
  LW_TRY_VOID(m.count("minH", r.min_h, kRequired));
  LW_TRY_VOID(m.count("maxSide", r.max_side, kRequired));
  LW_TRY_VOID(m.number("minRatio", r.min_ratio, kRequired));
  LW_TRY_VOID(m.byte_count("softMaxBytes", r.soft_max_bytes, kRequired));
  return r;
}

Read<EbookRules> read_ebook(const json::Value& v) {
  LW_TRY(Members m, Members::of(v, "ebook"));
  LW_TRY(const json::Value* cover, m.require("cover"));
  LW_TRY(CoverRules rules, read_cover_rules(*cover));
  return EbookRules{rules};
}

Read<Paper> read_paper(const json::Value& v) {
  LW_TRY(Members m, Members::of(v, "papers"));
  Paper p;
  LW_TRY_VOID(m.text("id", p.id, kRequired));
  LW_TRY_VOID(m.text("name", p.name, kRequired));
  LW_TRY_VOID(m.number("inchPerPage", p.inch_per_page, kRequired));
  return p;
}

Read<SpineRules> read_spine(const json::Value& v) {
  LW_TRY(Members m, Members::of(v, "spine"));
  SpineRules r;
  LW_TRY_VOID(m.text("mode", r.mode, kRequired));
  if (const json::Value* papers = m.find("papers")) {
    LW_TRY(r.papers, as_list<Paper>("papers", *papers, read_paper));
  }
  LW_TRY_VOID(m.text_or_null("defaultPaper", r.default_paper));
  LW_TRY_VOID(m.count("minPagesForText", r.min_pages_for_text, kRequired));
  LW_TRY_VOID(m.number("textClearanceIn", r.text_clearance_in, kRequired));
  LW_TRY_VOID(m.number("narrowBelowIn", r.narrow_below_in, kOptional));
  LW_TRY_VOID(m.number("textClearanceNarrowIn", r.text_clearance_narrow_in, kOptional));
  return r;
}

Read<BarcodeRules> read_barcode(const json::Value& v) {
  LW_TRY(Members m, Members::of(v, "barcode"));
  BarcodeRules r;
  LW_TRY_VOID(m.number("widthIn", r.width_in, kRequired));
  LW_TRY_VOID(m.number("heightIn", r.height_in, kRequired));
  LW_TRY_VOID(m.number("marginIn", r.margin_in, kRequired));
  LW_TRY_VOID(m.text("placement", r.placement, kRequired));
  LW_TRY_VOID(m.flag("verified", r.verified, kRequired));
  return r;
}

Read<Source> read_source(const json::Value& v) {
  LW_TRY(Members m, Members::of(v, "source"));
  Source r;
  LW_TRY_VOID(m.text("url", r.url, kRequired));
  LW_TRY_VOID(m.flag("verified", r.verified, kRequired));
  LW_TRY_VOID(m.text_or_null("checkedOn", r.checked_on));
  LW_TRY_VOID(m.text_or_null("notes", r.notes));
  return r;
}

Read<PrintCoverRules> read_print_cover(const json::Value& v) {
  LW_TRY(Members m, Members::of(v, "printCover"));
  PrintCoverRules r;
  LW_TRY_VOID(m.number("bleedIn", r.bleed_in, kRequired));
  LW_TRY(const json::Value* spine, m.require("spine"));
  LW_TRY(r.spine, read_spine(*spine));
  LW_TRY_VOID(m.number("safeIn", r.safe_in, kRequired));
  LW_TRY(const json::Value* barcode, m.require("barcode"));
  LW_TRY(r.barcode, read_barcode(*barcode));
  LW_TRY(const json::Value* source, m.require("source"));
  LW_TRY(r.source, read_source(*source));
  return r;
}

// An optional record: absent or null gives none.
template <class T, class F>
Read<bool> optional_record(const Members& m, std::string_view key, std::optional<T>& out, F read) {
  const json::Value* v = m.find(key);
  if (v == nullptr || v->is_null()) return false;
  LW_TRY(out, read(*v));
  return true;
}

}  // namespace

json::Ordered source_to_json(const Source& s) {
  json::Ordered o = json::Ordered::object();
  o["url"] = s.url;
  o["verified"] = s.verified;
  o["checkedOn"] = detail::text_or_null(s.checked_on);
  o["notes"] = detail::text_or_null(s.notes);
  return o;
}

json::Ordered trim_sizes_to_json(const std::vector<TrimSize>& trims) {
  json::Ordered a = json::Ordered::array();
  for (const TrimSize& t : trims) {
    json::Ordered o = json::Ordered::object();
    o["id"] = t.id;
    o["label"] = t.label;
    o["w"] = t.w;
    o["h"] = t.h;
    a.push_back(std::move(o));
  }
  return a;
}

json::Ordered papers_to_json(const std::vector<Paper>& papers) {
  json::Ordered a = json::Ordered::array();
  for (const Paper& paper : papers) {
    json::Ordered o = json::Ordered::object();
    o["id"] = paper.id;
    o["name"] = paper.name;
    o["inchPerPage"] = paper.inch_per_page;
    a.push_back(std::move(o));
  }
  return a;
}

support::Result<Profile, std::string> profile_from_json(const json::Value& value) {
  LW_TRY(Members m, Members::of(value, "profile"));
  Profile p;
  LW_TRY_VOID(m.text("id", p.id, kRequired));
  LW_TRY_VOID(m.text("name", p.name, kRequired));
  LW_TRY_VOID(m.text("kind", p.kind, kRequired));
  LW_TRY_VOID(m.text("summary", p.summary, kOptional));
  LW_TRY(const json::Value* trims, m.require("trimSizes"));
  LW_TRY(p.trim_sizes, as_list<TrimSize>("trimSizes", *trims, read_trim));
  LW_TRY_VOID(m.text("defaultTrim", p.default_trim, kRequired));
  LW_TRY(const json::Value* margins, m.require("margins"));
  LW_TRY(p.margins, read_margins(*margins));
  LW_TRY_VOID(optional_record(m, "pageCount", p.page_count, read_page_range));
  if (const json::Value* pdf = m.find("pdf")) {
    LW_TRY(p.pdf, read_pdf(*pdf));
  }
  LW_TRY_VOID(optional_record(m, "ebook", p.ebook, read_ebook));
  LW_TRY_VOID(m.number_or_null("interiorBleedIn", p.interior_bleed_in));
  LW_TRY_VOID(optional_record(m, "printCover", p.print_cover, read_print_cover));
  LW_TRY(const json::Value* source, m.require("source"));
  LW_TRY(p.source, read_source(*source));
  return p;
}

support::Result<Profile, std::string> read_profile(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return support::err(parsed.error().text());
  return profile_from_json(*parsed);
}

json::Ordered profile_to_json(const Profile& p) {
  json::Ordered o = json::Ordered::object();
  o["id"] = p.id;
  o["name"] = p.name;
  o["kind"] = p.kind;
  o["summary"] = p.summary;
  o["trimSizes"] = trim_sizes_to_json(p.trim_sizes);
  o["defaultTrim"] = p.default_trim;

  json::Ordered margins = json::Ordered::object();
  margins["mirrored"] = p.margins.mirrored;
  margins["minOutside"] = p.margins.min_outside;
  margins["minTop"] = p.margins.min_top;
  margins["minBottom"] = p.margins.min_bottom;
  json::Ordered bands = json::Ordered::array();
  for (const GutterBand& b : p.margins.gutter_by_pages) {
    json::Ordered ob = json::Ordered::object();
    ob["from"] = b.from;
    ob["to"] = b.to;
    ob["inside"] = b.inside;
    bands.push_back(std::move(ob));
  }
  margins["gutterByPages"] = std::move(bands);
  json::Ordered comfortable = json::Ordered::object();
  comfortable["outside"] = p.margins.comfortable.outside;
  comfortable["top"] = p.margins.comfortable.top;
  comfortable["bottom"] = p.margins.comfortable.bottom;
  comfortable["insideExtra"] = p.margins.comfortable.inside_extra;
  margins["comfortable"] = std::move(comfortable);
  o["margins"] = std::move(margins);

  if (p.page_count) {
    json::Ordered range = json::Ordered::object();
    range["min"] = p.page_count->min;
    range["max"] = p.page_count->max;
    o["pageCount"] = std::move(range);
  } else {
    o["pageCount"] = nullptr;
  }

  json::Ordered pdf = json::Ordered::object();
  pdf["preferredStandard"] = detail::text_or_null(p.pdf.preferred_standard);
  pdf["note"] = detail::text_or_null(p.pdf.note);
  o["pdf"] = std::move(pdf);

  if (p.ebook) {
    const CoverRules& c = p.ebook->cover;
    json::Ordered cover = json::Ordered::object();
    cover["idealW"] = c.ideal_w;
    cover["idealH"] = c.ideal_h;
    cover["minW"] = c.min_w;
    cover["minH"] = c.min_h;
    cover["maxSide"] = c.max_side;
    cover["minRatio"] = c.min_ratio;
    cover["softMaxBytes"] = c.soft_max_bytes;
    json::Ordered ebook = json::Ordered::object();
    ebook["cover"] = std::move(cover);
    o["ebook"] = std::move(ebook);
  } else {
    o["ebook"] = nullptr;
  }

  o["interiorBleedIn"] =
      p.interior_bleed_in ? json::Ordered(*p.interior_bleed_in) : json::Ordered(nullptr);

  if (p.print_cover) {
    const PrintCoverRules& pc = *p.print_cover;
    json::Ordered spine = json::Ordered::object();
    spine["mode"] = pc.spine.mode;
    spine["papers"] = papers_to_json(pc.spine.papers);
    spine["defaultPaper"] = detail::text_or_null(pc.spine.default_paper);
    spine["minPagesForText"] = pc.spine.min_pages_for_text;
    spine["textClearanceIn"] = pc.spine.text_clearance_in;
    spine["narrowBelowIn"] = pc.spine.narrow_below_in;
    spine["textClearanceNarrowIn"] = pc.spine.text_clearance_narrow_in;
    json::Ordered barcode = json::Ordered::object();
    barcode["widthIn"] = pc.barcode.width_in;
    barcode["heightIn"] = pc.barcode.height_in;
    barcode["marginIn"] = pc.barcode.margin_in;
    barcode["placement"] = pc.barcode.placement;
    barcode["verified"] = pc.barcode.verified;
    json::Ordered cover = json::Ordered::object();
    cover["bleedIn"] = pc.bleed_in;
    cover["spine"] = std::move(spine);
    cover["safeIn"] = pc.safe_in;
    cover["barcode"] = std::move(barcode);
    cover["source"] = source_to_json(pc.source);
    o["printCover"] = std::move(cover);
  } else {
    o["printCover"] = nullptr;
  }

  o["source"] = source_to_json(p.source);
  return o;
}

}  // namespace lw::layout
