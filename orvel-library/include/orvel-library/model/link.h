// Links: the link element that documents write (to a URL, a position on a
// page, a location, or a label still to be looked up), the link marker
// around content made clickable, the direct link that references and notes
// make, and the label lookup that records itself for the convergence check.
//
//   LW_TRY(Destination d, resolve_link_destination(link.dest, engine, span));
//   if (!link_url_is_safe(url)) ...  // exporters write no link for it
//
// Contract: a URL is never empty and at most 8000 bytes; a position has a
// page of at least one and finite coordinates. A target becomes a
// destination only when a rule shows the link, in every layout run.
#pragma once

#include <optional>
#include <string_view>

#include "orvel-library/foundations/element.h"
#include "orvel-library/introspection/recorded_introspection.h"
#include "orvel-library/layout/frame_item.h"

namespace orvel::library {

inline constexpr size_t kMaxUrlBytes = 8000;

bool destination_equal(const Destination& a, const Destination& b);
void hash_link_destination(DynHasher& h, const Destination& d);
std::string debug_destination(const Destination& d);

// A destination, or a label resolved when the link is shown.
struct LinkTarget {
  std::optional<Destination> dest;  // set unless a label
  uint64_t label = 0;
  bool is_label() const { return !dest.has_value(); }
};
HintedResult<LinkTarget> cast_link_target(Value v);
template <>
struct Cast<LinkTarget> {
  static bool accepts(const Value& v);
  static HintedResult<LinkTarget> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<LinkTarget> {
  static Value to_value(const LinkTarget& t);
  static void hash(DynHasher& h, const LinkTarget& t);
  static bool eq(const LinkTarget& a, const LinkTarget& b);
  static std::string debug(const LinkTarget& t);
};

class LinkElem : public ContentHeader {
 public:
  LinkTarget dest;
  ContentValue body;

  static constexpr ElementInfo info{"link", "Link", "Links to a URL or a location in the document.",
                                    "LinkElem", "model/link"};
  static auto fields() {
    return FieldList{Required<&LinkElem::dest>{"dest", "The destination the link points to."},
                     Required<&LinkElem::body>{"body", "The content that should become a link."}};
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable};
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
};

extern template const ElementRecord& element_record<LinkElem>();

// Content made clickable; its destination is the link's current
// destination in force around it.
class LinkMarker : public ContentHeader {
 public:
  ContentValue body;
  std::optional<Str> alt;

  static constexpr ElementInfo info{"link-marker", "Link Marker", "", "LinkMarker", "model/link"};
  static auto fields() { return FieldList{Required<&LinkMarker::body>{"body", ""}}; }
  static constexpr CapabilitySet kCapabilities{Capability::Tagged};
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
  static void hash(const ContentHeader& c, DynHasher& h);
  static std::string debug(const ContentHeader& c);
};
extern template const ElementRecord& element_record<LinkMarker>();

// A link to a location made by references, notes and bibliographies, out
// of reach of show rules on `link`.
class DirectLinkElem : public ContentHeader {
 public:
  Location loc;
  ContentValue body;
  std::optional<Str> alt;

  static constexpr ElementInfo info{"direct-link", "Direct Link", "", "DirectLinkElem",
                                    "model/link"};
  static auto fields() { return FieldList{Required<&DirectLinkElem::body>{"body", ""}}; }
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
  static void hash(const ContentHeader& c, DynHasher& h);
  static std::string debug(const ContentHeader& c);
};
extern template const ElementRecord& element_record<DirectLinkElem>();

// A direct link to `to` around `body`, read out as `alt`, carrying `span`.
Value direct_link_content(Location to, Value body, std::string_view alt, SpanBits span);

// The body a link to `url` shows by default: the URL without a leading
// "mailto:" or "tel:".
Value link_body_from_url(std::string_view url);

// Whether an exporter may write the URL as a link: the scheme, read the way
// browsers read it, is none or one of http, https, mailto, tel and ftp.
bool link_url_is_safe(std::string_view url);

// The record of a label looked up for one element.
class QueryLabelIntrospection final : public RecordedIntrospection {
 public:
  static constexpr Hash128 kTypeId = {0x71756572796c6162ULL, 0x0000000000000001ULL};
  QueryLabelIntrospection(uint64_t label, SpanBits span) : label_(label), span_(span) {}

  std::string debug() const override;
  Hash128 type_id() const override { return kTypeId; }
  std::optional<Diagnostic> diagnose(const DiagnoseInputs& inputs,
                                     const IntrospectionHistory& history) const override;
  bool eq_same_type(const RecordedIntrospection& other) const override;
  void hash_fields(DynHasher& h) const override;

 private:
  uint64_t label_;
  SpanBits span_;
};

// The one element carrying the label, or the introspector's message; a
// record is pushed either way.
support::Result<Value, Str> query_label_recorded(EngineContext& engine, uint64_t label,
                                                 SpanBits span);

SourceResult<Destination> resolve_link_destination(const LinkTarget& target,
                                                   EngineContext& engine, SpanBits span);

// The path of the output document holding the location, none when the
// introspector knows none (always so for a paged document); the lookup is
// recorded for the convergence check.
std::optional<Str> location_document_path(EngineContext& engine, Location location,
                                          SpanBits span);

// "page 3": the localized word and the page counter at the location, shown
// with the page numbering in force there ("1" when none).
SourceResult<Str> location_page_number_text(Location location, SpanBits span,
                                            EngineContext& engine, const StyleChain& styles);

}  // namespace orvel::library
