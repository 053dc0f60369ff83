/*
 * Turns user values into link targets, builds link content, and resolves targets to places in the
 * document. A target is either a label or a destination, and a destination is a URL, a page
 * position or a location. Casting checks the value's form; a label is looked up only when the link
 * is resolved, through the introspector. Each such lookup also pushes a record into the engine's
 * sink, and that record can repeat the query against earlier runs and explain a result that did
 * not settle.
 */
#include "orvel-library/model/link.h"

#include <bit>
#include <cmath>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/foundations/array.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/link_records.h"
#include "orvel-library/introspection/query_unique_record.h"
#include "orvel-library/introspection/location_value.h"
#include "orvel-library/model/counter_display.h"
#include "orvel-library/model/numbering_pattern.h"
#include "orvel-library/model/plain_text.h"
#include "orvel-library/text/dict_take.h"
#include "orvel-library/text/page_word.h"

namespace orvel::library {

template const ElementRecord& element_record<LinkElem>();
template const ElementRecord& element_record<LinkMarker>();
template const ElementRecord& element_record<DirectLinkElem>();

// Only the fields belonging to the shared kind are compared; what the others hold has no
// influence.
bool destination_equal(const Destination& a, const Destination& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Destination::Kind::Url: return a.url == b.url;
    case Destination::Kind::Position:
      return a.page == b.page && a.point.x == b.point.x && a.point.y == b.point.y;
    case Destination::Kind::Location: return a.location == b.location;
  }
  return false;
}

void hash_link_destination(DynHasher& h, const Destination& d) {
  // The kind goes first, so destinations of different kinds do not feed the hasher the same bytes.
  h.write_u8(static_cast<uint8_t>(d.kind));
  switch (d.kind) {
    case Destination::Kind::Url: h.write_str(d.url.view()); break;
    case Destination::Kind::Position:
      h.write_u64(d.page);
      h.write_u64(std::bit_cast<uint64_t>(d.point.x));
      h.write_u64(std::bit_cast<uint64_t>(d.point.y));
      break;
    case Destination::Kind::Location: h.write_hash(d.location.hash); break;
  }
}

std::string debug_destination(const Destination& d) {
  switch (d.kind) {
    case Destination::Kind::Url: return "Url(" + d.url.str() + ")";
    case Destination::Kind::Position:
      // Coordinates are stored in internal units; dividing by kUnitsPerPt prints them in points.
      return "Position(page: " + std::to_string(d.page) + ", x: " +
             std::to_string(d.point.x / kUnitsPerPt) + "pt, y: " +
             std::to_string(d.point.y / kUnitsPerPt) + "pt)";
    case Destination::Kind::Location: return debug_location(d.location);
  }
  return "";
}

// The inverse of cast_link_target: a label, string, dictionary or location value comes back in a
// form that the cast accepts again.
Value FieldType<LinkTarget>::to_value(const LinkTarget& t) {
  if (t.is_label()) return Value::label(t.label);
  // A target that is not a label must have dest set, since it is dereferenced here, and in hash,
  // eq and debug, without a check.
  const Destination& d = *t.dest;
  switch (d.kind) {
    case Destination::Kind::Url: return Value::str(d.url);
    case Destination::Kind::Position: return position_to_dict(PagedPosition{d.page, d.point.x, d.point.y});
    case Destination::Kind::Location: return location_value(d.location);
  }
  return Value();
}

void FieldType<LinkTarget>::hash(DynHasher& h, const LinkTarget& t) {
  h.write_u8(t.is_label() ? 1 : 0);
  if (t.is_label())
    h.write_u64(t.label);
  else
    hash_link_destination(h, *t.dest);
}

bool FieldType<LinkTarget>::eq(const LinkTarget& a, const LinkTarget& b) {
  if (a.is_label() != b.is_label()) return false;
  return a.is_label() ? a.label == b.label : destination_equal(*a.dest, *b.dest);
}

std::string FieldType<LinkTarget>::debug(const LinkTarget& t) {
  if (!t.is_label()) return "Dest(" + debug_destination(*t.dest) + ")";
  std::string out = "Label(";
  DebugFormatter f(out);
  debug_label(f, t.label);
  return out + ")";
}

namespace {

// Reads a page position from a dictionary. dict is taken by value because the entries are taken
// out one by one; what remains at the end is judged by dict_finish.
HintedResult<LinkTarget> cast_position(Value dict) {
  LinkTarget target;
  Destination d;
  d.kind = Destination::Kind::Position;
  auto page = dict_take(dict, "page");
  if (!page) return support::err(hinted(std::move(page).error()));
  // Pages count from one, so 0 is refused as well as negative numbers.
  LW_TRY(int64_t n, value_to_positive_int(*page));
  d.page = static_cast<uint64_t>(n);
  // Each key is paired with a pointer to the coordinate it fills. x is read before y, so if both
  // are missing or wrong, the error is about x.
  for (auto [key, coordinate] : {std::pair{"x", &d.point.x}, std::pair{"y", &d.point.y}}) {
    auto taken = dict_take(dict, key);
    if (!taken) return support::err(hinted(std::move(taken).error()));
    const Value& v = *taken;
    if (!v.is(ValueKind::Length))
      return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Length), v));
    // The em part cannot be resolved on a page; only the absolute part counts.
    double abs = v.as_length().abs;
    // A non-finite coordinate cannot be written as a PDF destination.
    if (!std::isfinite(abs)) return support::err(hinted(Str("coordinate must be finite")));
    *coordinate = abs;
  }
  // Runs after the three expected keys have been taken, so that a leftover entry, such as a
  // misspelt extra key, is reported and not ignored.
  if (auto rest = dict_finish(dict, {"page", "x", "y"}); !rest)
    return support::err(hinted(std::move(rest).error()));
  target.dest = std::move(d);
  return target;
}

}  // namespace

// Has to list the same kinds that cast_link_target handles; a kind missing here would be turned
// down by callers that ask before casting.
bool Cast<LinkTarget>::accepts(const Value& v) {
  return v.is(ValueKind::Label) || v.is(ValueKind::Str) || v.is(ValueKind::Symbol) ||
         v.is(ValueKind::Dict) || Cast<Location>::accepts(v);
}

CastInfo Cast<LinkTarget>::describe() {
  return CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::Dict) +
         Cast<Location>::describe() + CastInfo::of(ValueKind::Label);
}

HintedResult<LinkTarget> cast_link_target(Value v) {
  LinkTarget target;
  if (v.is(ValueKind::Label)) {
    target.label = v.as_label();
    return target;
  }
  if (v.is(ValueKind::Str) || v.is(ValueKind::Symbol)) {
    LW_TRY(Str url, cast_value_to_str(std::move(v)));
    // The limit applies to the size in bytes, so non-ASCII characters use up more than one each.
    // An empty string is refused too, as it names no target.
    if (url.size() > kMaxUrlBytes) return support::err(hinted(Str("URL is too long")));
    if (url.empty()) return support::err(hinted(Str("URL must not be empty")));
    Destination d;
    d.kind = Destination::Kind::Url;
    d.url = std::move(url);
    target.dest = std::move(d);
    return target;
  }
  if (v.is(ValueKind::Dict)) return cast_position(std::move(v));
  if (Cast<Location>::accepts(v)) {
    LW_TRY(Location l, Cast<Location>::cast(std::move(v)));
    Destination d;
    d.kind = Destination::Kind::Location;
    d.location = l;
    target.dest = std::move(d);
    return target;
  }
  return support::err(cast_mismatch_error(Cast<LinkTarget>::describe(), v));
}

namespace {

// For elements that only library code may create; direct_link_content, for one, builds its element
// directly and does not pass through construct.
SourceResult<Value> refuse_construction(Args& args) {
  return support::err(error_at(args.span, Str("cannot be constructed manually")));
}

}  // namespace

SourceResult<Value> LinkElem::construct(EngineContext&, Args& args) {
  // Positional arguments are consumed in order, so the destination must be taken before the body.
  std::optional<ValueWithSpan> dest = args.take_positional_value();
  if (!dest) return support::err(args.missing_argument_error("destination"));
  auto target = cast_link_target(std::move(dest->value));
  // The error points at the destination argument itself, not at the whole call.
  if (!target) return support::err(hinted_error_at(dest->span, std::move(target).error()));
  LinkElem link;
  link.dest = std::move(*target);
  LW_TRY(std::optional<ContentValue> body, args.take_positional<ContentValue>());
  if (body) {
    link.body = std::move(*body);
  } else if (!link.dest.is_label() && link.dest.dest->kind == Destination::Kind::Url) {
    link.body = ContentValue{link_body_from_url(link.dest.dest->url.view())};
  } else {
    return support::err(args.missing_argument_error("body"));
  }
  return make_content(std::move(link));
}

SourceResult<Styles> LinkElem::set(EngineContext&, Args&) { return Styles(); }

SourceResult<Value> LinkMarker::construct(EngineContext&, Args& args) {
  return refuse_construction(args);
}
SourceResult<Styles> LinkMarker::set(EngineContext&, Args&) { return Styles(); }

void LinkMarker::hash(const ContentHeader& c, DynHasher& h) {
  const auto& m = static_cast<const LinkMarker&>(c);
  FieldType<ContentValue>::hash(h, m.body);
  // The presence byte keeps a missing alternative text apart from an empty one.
  h.write_u8(m.alt ? 1 : 0);
  if (m.alt) h.write_str(m.alt->view());
}

std::string LinkMarker::debug(const ContentHeader& c) {
  const auto& m = static_cast<const LinkMarker&>(c);
  return "LinkMarker { alt: " + (m.alt ? "Some(" + m.alt->str() + ")" : std::string("None")) +
         ", body: " + FieldType<ContentValue>::debug(m.body) + " }";
}

SourceResult<Value> DirectLinkElem::construct(EngineContext&, Args& args) {
  return refuse_construction(args);
}
SourceResult<Styles> DirectLinkElem::set(EngineContext&, Args&) { return Styles(); }

// The location is part of the hash, so links with the same body and text but different targets
// stay distinct.
void DirectLinkElem::hash(const ContentHeader& c, DynHasher& h) {
  const auto& m = static_cast<const DirectLinkElem&>(c);
  h.write_hash(m.loc.hash);
  FieldType<ContentValue>::hash(h, m.body);
  h.write_u8(m.alt ? 1 : 0);
  if (m.alt) h.write_str(m.alt->view());
}

std::string DirectLinkElem::debug(const ContentHeader& c) {
  const auto& m = static_cast<const DirectLinkElem&>(c);
  return "DirectLinkElem { loc: " + debug_location(m.loc) +
         ", body: " + FieldType<ContentValue>::debug(m.body) +
         ", alt: " + (m.alt ? "Some(" + m.alt->str() + ")" : std::string("None")) + " }";
}

Value direct_link_content(Location to, Value body, std::string_view alt, SpanBits span) {
  DirectLinkElem link;
  link.loc = to;
  link.body = ContentValue{std::move(body)};
  // The text is set even when alt is empty, so links built here have an alternative text that is
  // present, if perhaps blank.
  link.alt = Str(alt);
  Value out = make_content(std::move(link));
  // The span is put on the finished content, so that later errors about the link can point to the
  // source that caused it.
  out.set_span(span);
  return out;
}

Value link_body_from_url(std::string_view url) {
  // Both branches match a whole prefix and drop exactly its length: "tel:123" is shown as "123".
  // Matching is case-sensitive, and other URLs, "https:" ones included, are shown in full.
  if (url.size() > 6 && url.starts_with("mailto:")) url.remove_prefix(7);
  else if (url.size() >= 4 && url.starts_with("tel:")) url.remove_prefix(4);
  return text_element_content(Str(url));
}

// Returns true for a URL without a scheme or with one of the five listed below, and false for
// other schemes. " Data:x" yields the scheme "data" and gives false; "a/b:c" stops at the slash
// and gives true.
bool link_url_is_safe(std::string_view url) {
  // Read the scheme as a browser does: leading controls and blanks dropped,
  // tabs and line breaks skipped anywhere, letters case-folded.
  size_t i = 0;
  while (i < url.size() && static_cast<unsigned char>(url[i]) <= 0x20) ++i;
  std::string scheme;
  for (; i < url.size(); ++i) {
    char c = url[i];
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (c == ':') break;
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Digits and these signs count only after a first letter, as in the URI syntax: "1a:b" has no
    // scheme and returns true at once.
    bool later = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    // Anything else before a colon means there is no scheme (a path, a
    // fragment, a query).
    if (!letter && !(later && !scheme.empty())) return true;
    // Setting bit 0x20 lowers an ASCII letter: H is 0x48 and becomes 0x68, h. The other accepted
    // characters are kept as they are.
    scheme.push_back(letter ? static_cast<char>(c | 0x20) : c);
  }
  // The end was reached without a colon, so there is no scheme; "notes" and an empty URL end here.
  // A URL that starts with a colon goes on with an empty scheme, matches nothing below and gives
  // false.
  if (i == url.size()) return true;
  for (std::string_view safe : {"http", "https", "mailto", "tel", "ftp"})
    if (scheme == safe) return true;
  return false;
}

std::string QueryLabelIntrospection::debug() const {
  return "QueryLabelIntrospection(" + repr_label(label_) + ", Span(" + std::to_string(span_) +
         "))";
}

// Repeats the label query on each recorded run, noting whether it succeeded and a hash of its
// result.
std::optional<Diagnostic> QueryLabelIntrospection::diagnose(
    const DiagnoseInputs&, const IntrospectionHistory& history) const {
  std::array<uint64_t, kHistoryRuns> found{};
  std::array<Hash128, kHistoryRuns> hashes{};
  for (size_t i = 0; i < kHistoryRuns; ++i) {
    IntrospectResult<Value> r = history.runs[i]->query_label(label_);
    found[i] = r.ok() ? 1 : 0;
    hashes[i] = hash_content_result(r);
  }
  // Only the fifth and sixth runs are compared: equal hashes mean that the answer had settled,
  // however it changed before, and nothing is reported. kHistoryRuns must be at least six for
  // these indices.
  if (hashes[4] == hashes[5]) return std::nullopt;
  return explain_query_introspection(span_, "element labelled `" + repr_label(label_) + "`", found);
}

bool QueryLabelIntrospection::eq_same_type(const RecordedIntrospection& other) const {
  // The cast relies on the caller having compared the types first. Label and span are also what
  // hash_fields writes, so equal records hash alike.
  const auto& o = static_cast<const QueryLabelIntrospection&>(other);
  return label_ == o.label_ && span_ == o.span_;
}

void QueryLabelIntrospection::hash_fields(DynHasher& h) const {
  h.write_u64(label_);
  h.write_u64(span_);
}

// Looks a label up and leaves a record of the question. Code that needs a labelled element should
// come through here, or a changing answer could not be explained later.
support::Result<Value, Str> query_label_recorded(EngineContext& engine, uint64_t label,
                                                 SpanBits span) {
  IntrospectResult<Value> found =
      introspector_query_label_tracked(engine_introspector(engine), label);
  // The record is pushed before the result is examined, so a failed lookup is recorded like a
  // successful one.
  sink_push_record_tracked(engine, RecordRef(make_rc<QueryLabelIntrospection>(label, span)));
  return found;
}

SourceResult<Destination> resolve_link_destination(const LinkTarget& target,
                                                   EngineContext& engine, SpanBits span) {
  // A given destination needs no lookup, so no record is pushed for it.
  if (!target.is_label()) return *target.dest;
  auto found = query_label_recorded(engine, target.label, span);
  if (!found) return support::err(error_at(span, std::move(found).error()));
  Destination d;
  d.kind = Destination::Kind::Location;
  // Both steps are unchecked: the element found must be content whose header has a location.
  d.location = *found->as_content().header->location;
  return d;
}

std::optional<Str> location_document_path(EngineContext& engine, Location location,
                                          SpanBits span) {
  std::optional<Str> path =
      introspector_document_of_location_tracked(engine_introspector(engine), location);
  // Pushed whether or not a path was found, because a missing path may turn into a present one in
  // another run.
  sink_push_record_tracked(engine, RecordRef(make_rc<PathIntrospection>(location, span)));
  return path;
}

SourceResult<Str> location_page_number_text(Location location, SpanBits span,
                                            EngineContext& engine, const StyleChain& styles) {
  // Parsed once, on the first call, and shared by later ones as the fallback numbering.
  static const Numbering arabic = [] {
    auto pattern = parse_numbering_pattern("1");
    support::expect(pattern.ok(), "the page numbering \"1\" parses");
    return Numbering::pattern(std::move(*pattern));
  }();
  // Pushes the record and also returns the page numbering in force at the location; a null pointer
  // selects the arabic fallback. On the third page the fallback gives the localized word, a space
  // and 3.
  const Numbering* numbering = push_introspection_record(engine, location, span);
  LW_TRY(Value shown, counter_display_at(Counter(CounterKey::page()), engine, location, styles,
                                         numbering ? *numbering : arabic, span));
  std::string text(localized_page_word(styles));
  text += ' ';
  // Appends the plain text of the number to the word and space already in text.
  content_plain_text(shown, text);
  return Str(text);
}

HintedResult<LinkTarget> Cast<LinkTarget>::cast(Value v) { return cast_link_target(std::move(v)); }

}  // namespace orvel::library
