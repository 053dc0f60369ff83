/*
 * Fills the table that maps an element and a target to its native show rule. Row lists fix which
 * elements are registered and in what order, and the layout and HTML libraries supply the rules
 * for them. A Registration matches the two by type name, and a row without a supplied rule gets a
 * fallback. The finished table is built once and shared for the life of the process.
 */
#include <span>
#include <string_view>
#include <vector>

#include "orvel-html/html_rules.h"
#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-library/bib/bibliography_elem.h"
#include "orvel-library/bib/csl_elems.h"
#include "orvel-library/foundations/context.h"
#include "orvel-library/html/frame_elem.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/introspection/counter_display.h"
#include "orvel-library/introspection/metadata.h"
#include "orvel-library/introspection/state.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/model/asset.h"
#include "orvel-library/model/cite.h"
#include "orvel-library/model/document.h"
#include "orvel-library/model/emph.h"
#include "orvel-library/model/enum.h"
#include "orvel-library/model/footnote_container.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/list.h"
#include "orvel-library/model/outline.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/reference.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/model/terms.h"
#include "orvel-library/pdf/attach.h"
#include "orvel-library/text/raw.h"
#include "orvel-library/text/script.h"
#include "orvel-library/text/smallcaps.h"
#include "orvel-library/text/strike.h"
#include "orvel-library/text/underline.h"
#include "orvel/native_rules.h"
#include "pending_records.h"
#include "shared_rules.h"

namespace orvel {

namespace {

using library::ElementRecord;
using library::element_record;
using library::NativeShowRuleFn;
using library::NativeShowRules;
using library::Target;

// What a row shows with when no element layout supplies its rule.
enum class Otherwise : uint8_t { Pending, Body, Empty };

struct Row {
  std::string_view name;
  std::string_view type;
  Otherwise otherwise = Otherwise::Pending;
};

// The paged rows, in registration order. "ref" is the reference rule the
// HTML rows share.
constexpr Row kPagedRows[] = {
    {"strong", "StrongElem"},
    {"emph", "EmphElem"},
    {"list", "ListElem"},
    {"enum", "EnumElem"},
    {"terms", "TermsElem"},
    {"link-marker", "LinkMarker"},
    {"link", "LinkElem"},
    {"direct-link", "DirectLinkElem"},
    {"divider", "DividerElem"},
    {"title", "TitleElem"},
    {"heading", "HeadingElem"},
    {"figure", "FigureElem"},
    {"caption", "FigureCaption"},
    {"quote", "QuoteElem"},
    {"footnote", "FootnoteElem"},
    {"entry", "FootnoteEntry"},
    {"outline", "OutlineElem"},
    {"entry", "OutlineEntry"},
    {"ref", "RefElem"},
    {"cite-group", "CiteGroup"},
    {"bibliography", "BibliographyElem"},
    {"csl-light", "CslLightElem"},
    {"csl-indent", "CslIndentElem"},
    {"table", "TableElem"},
    {"cell", "TableCell"},
    {"sub", "SubElem"},
    {"super", "SuperElem"},
    {"underline", "UnderlineElem"},
    {"overline", "OverlineElem"},
    {"strike", "StrikeElem"},
    {"highlight", "HighlightElem"},
    {"smallcaps", "SmallcapsElem"},
    {"raw", "RawElem"},
    {"line", "RawLine", Otherwise::Body},
    {"align", "AlignElem"},
    {"pad", "PadElem"},
    {"columns", "ColumnsElem"},
    {"stack", "StackElem"},
    {"grid", "GridElem"},
    {"cell", "GridCell"},
    {"move", "MoveElem"},
    {"scale", "ScaleElem"},
    {"rotate", "RotateElem"},
    {"skew", "SkewElem"},
    {"repeat", "RepeatElem"},
    {"hide", "HideElem"},
    {"layout", "LayoutElem"},
    {"image", "ImageElem"},
    {"line", "LineElem"},
    {"rect", "RectElem"},
    {"square", "SquareElem"},
    {"ellipse", "EllipseElem"},
    {"circle", "CircleElem"},
    {"polygon", "PolygonElem"},
    {"curve", "CurveElem"},
    {"equation", "EquationElem"},
    {"attach", "AttachElem", Otherwise::Empty},
    {"artifact", "ArtifactElem", Otherwise::Body},
    {"pdf-marker-tag", "PdfMarkerTag", Otherwise::Body},
};

// The HTML rows; their rules come with the HTML model.
constexpr Row kHtmlRows[] = {
    {"par", "ParElem"},
    {"strong", "StrongElem"},
    {"emph", "EmphElem"},
    {"list", "ListElem"},
    {"enum", "EnumElem"},
    {"terms", "TermsElem"},
    {"link", "LinkElem"},
    {"direct-link", "DirectLinkElem"},
    {"divider", "DividerElem"},
    {"title", "TitleElem"},
    {"heading", "HeadingElem"},
    {"figure", "FigureElem"},
    {"caption", "FigureCaption"},
    {"quote", "QuoteElem"},
    {"footnote", "FootnoteElem"},
    {"footnote-marker", "FootnoteMarker", Otherwise::Empty},
    {"footnote-container", "FootnoteContainer", Otherwise::Empty},
    {"entry", "FootnoteEntry"},
    {"outline", "OutlineElem"},
    {"entry", "OutlineEntry"},
    {"ref", "RefElem"},
    {"cite-group", "CiteGroup"},
    {"bibliography", "BibliographyElem"},
    {"csl-light", "CslLightElem"},
    {"csl-indent", "CslIndentElem"},
    {"table", "TableElem"},
    {"cell", "TableCell"},
    {"sub", "SubElem"},
    {"super", "SuperElem"},
    {"underline", "UnderlineElem"},
    {"overline", "OverlineElem"},
    {"strike", "StrikeElem"},
    {"highlight", "HighlightElem"},
    {"smallcaps", "SmallcapsElem"},
    {"raw", "RawElem"},
    {"line", "RawLine", Otherwise::Body},
    {"image", "ImageElem"},
    {"equation", "EquationElem"},
};

// The element types that exist beside those the paged rules bring.
std::vector<const ElementRecord*> known_records() {
  return {&element_record<library::ParElem>(),    &element_record<library::StrongElem>(),
          &element_record<library::EmphElem>(),   &element_record<library::ListElem>(),
          &element_record<library::EnumElem>(),   &element_record<library::TermsElem>(),
          &element_record<library::LinkElem>(),   &element_record<library::HeadingElem>(),
          &element_record<library::RefElem>(),    &element_record<library::CiteGroup>(),
          &element_record<library::SubElem>(),    &element_record<library::SuperElem>(),
          &element_record<library::UnderlineElem>(), &element_record<library::OverlineElem>(),
          &element_record<library::StrikeElem>(), &element_record<library::SmallcapsElem>(),
          &element_record<library::RawElem>(),    &element_record<library::RawLine>(),
          &element_record<library::EquationElem>(), &element_record<library::PrefixInfo>(),
          &element_record<library::FrameElem>(),
          &element_record<library::BibliographyElem>(), &element_record<library::CslLightElem>(),
          &element_record<library::CslIndentElem>(), &element_record<library::AttachElem>(),
          &element_record<library::FootnoteContainer>()};
}

// Works on one table for the length of a registration. Its public methods each add one group of
// rules, and the order in which they are called is the order of the additions.
class Registration {
 public:
  // The supplied rules and the known records are fetched once here, and the methods then search
  // them for each row.
  explicit Registration(NativeShowRules& into)
      : into_(into),
        paged_(layout::paged_show_rules()),
        html_(html::html_show_rules()),
        known_(known_records()) {}

  // These rules do not depend on the target, so the caller runs this once per target. With three
  // targets the six additions become eighteen.
  void shared(Target target) {
    into_.add(element_record<library::ContextElem>(), target, &context_show_rule);
    into_.add(element_record<library::CounterDisplayElem>(), target, &counter_display_rule);
    into_.add(element_record<library::CounterUpdateElem>(), target, &library::native_empty_rule);
    into_.add(element_record<library::StateUpdateElem>(), target, &library::native_empty_rule);
    into_.add(element_record<library::MetadataElem>(), target, &library::native_empty_rule);
    // The row serves as a search key here: PrefixInfo is found among the known records, and the
    // rule is given directly instead of through fallback.
    into_.add(record_of({"prefix-info", "PrefixInfo"}), target, &library::native_empty_rule);
  }

  // Both elements are files of a bundle; elsewhere showing one is an error.
  void outside_bundle(Target target) {
    // Both rules return an error for any element, so they must not be added for the bundle target,
    // where these elements are legitimate.
    into_.add(element_record<library::AssetElem>(), target, &asset_rule);
    into_.add(element_record<library::DocumentElem>(), target, &document_rule);
  }

  // The loop runs over the rows and not over the supplied rules, so a rule supplied for a type
  // without a row is not added. A new paged element needs a row as well as its rule.
  void paged_rows() {
    for (const Row& row : kPagedRows) {
      if (const library::NativeShowRule* supplied = paged_rule(row)) {
        // The record comes from the supplied rule itself, so the key is the element that the rule
        // was written for.
        into_.add(*supplied->element, Target::Paged, supplied->rule);
      } else {
        into_.add(record_of(row), Target::Paged, fallback(row));
      }
    }
  }

  // Works like paged_rows, with the HTML list, the HTML rules and the HTML target.
  void html_rows() {
    for (const Row& row : kHtmlRows) {
      if (const library::NativeShowRule* supplied = html_rule(row)) {
        into_.add(*supplied->element, Target::Html, supplied->rule);
      } else {
        // record_of looks through the paged rules too, so an element without an HTML rule is still
        // keyed by its real record when the paged side brings one.
        into_.add(record_of(row), Target::Html, fallback(row));
      }
    }
  }

  // A frame has no row in either list; this adds its body rule for the paged target alone.
  void frame_body() {
    into_.add(record_of({"frame", "FrameElem"}), Target::Paged, &library::native_body_rule);
  }

 private:
  // A linear search in which the first match wins; null tells the caller to use the row's
  // fallback. The result points into the supplied rules and is not owned by the caller.
  const library::NativeShowRule* paged_rule(const Row& row) const {
    for (const library::NativeShowRule& r : paged_)
      if (r.element->type_name == row.type) return &r;
    return nullptr;
  }

  const library::NativeShowRule* html_rule(const Row& row) const {
    for (const library::NativeShowRule& r : html_)
      if (r.element->type_name == row.type) return &r;
    return nullptr;
  }

  const ElementRecord& record_of(const Row& row) const {
    if (const library::NativeShowRule* r = paged_rule(row)) return *r->element;
    for (const ElementRecord* k : known_)
      if (k->type_name == row.type) return *k;
    return pending_element_record(row.name, row.type);
  }

  // Chooses the rule for a row that has none supplied. The switch has no default, which lets a
  // compiler warn when a new enumerator is not handled.
  static NativeShowRuleFn fallback(const Row& row) {
    switch (row.otherwise) {
      case Otherwise::Pending:
        return &pending_rule;
      case Otherwise::Body:
        return &library::native_body_rule;
      case Otherwise::Empty:
        return &library::native_empty_rule;
    }
    // Reached just for a value outside the enumerators; it gives the function a result on every
    // path.
    return &pending_rule;
  }

  // The table belongs to the caller and must outlive this object.
  NativeShowRules& into_;
  // The two spans view rules stored elsewhere and own nothing.
  std::span<const library::NativeShowRule> paged_;
  std::span<const library::NativeShowRule> html_;
  std::vector<const ElementRecord*> known_;
};

}  // namespace

// Adds to whatever `into` already holds. The bundle target receives the shared rules and nothing
// else from here.
void register_builtin_show_rules(NativeShowRules& into) {
  Registration r(into);
  for (Target t : {Target::Paged, Target::Html, Target::Bundle}) r.shared(t);
  // Target::Bundle is left out on purpose, since these two rules refuse their elements.
  for (Target t : {Target::Paged, Target::Html}) r.outside_bundle(t);
  r.paged_rows();
  r.html_rows();
  r.frame_body();
}

// The returned reference stays valid until the program shuts down, so its address can be stored,
// as build_standard_library does.
const NativeShowRules& builtin_show_rules() {
  // The lambda fills a local table before the constant one exists, so no caller sees it half
  // filled. The language runs this initialization once, even when several threads arrive together.
  static const NativeShowRules rules = [] {
    NativeShowRules r;
    register_builtin_show_rules(r);
    return r;
  }();
  return rules;
}

}  // namespace orvel
