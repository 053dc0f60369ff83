/*
 * Lets content know which link destination surrounds it by storing an optional destination as a
 * hidden style property of the link element. link_marker_content wraps a body in a marker and
 * styles it with that property, and link_current_in reads the value back from a style chain. A
 * property holding no destination can be set too, which makes readers see no link.
 */
#include "orvel-library/model/link_current.h"

#include <bit>

#include "orvel-library/foundations/content.h"
#include "orvel-library/model/link.h"

namespace orvel::library {

void FieldType<LinkCurrent>::hash(DynHasher& h, const LinkCurrent& v) {
  // 0 stands for no destination and 1 plus the kind for a present one, so an absent destination
  // does not start like one of kind 0.
  h.write_u8(v.dest ? 1 + static_cast<uint8_t>(v.dest->kind) : 0);
  if (!v.dest) return;
  h.write_str(v.dest->url.view());
  h.write_u64(v.dest->page);
  h.write_u64(std::bit_cast<uint64_t>(v.dest->point.x));
  h.write_u64(std::bit_cast<uint64_t>(v.dest->point.y));
  h.write_hash(v.dest->location.hash);
}

bool FieldType<LinkCurrent>::eq(const LinkCurrent& a, const LinkCurrent& b) {
  if (!a.dest || !b.dest) return a.dest.has_value() == b.dest.has_value();
  return destination_equal(*a.dest, *b.dest);
}

std::string FieldType<LinkCurrent>::debug(const LinkCurrent& v) {
  if (!v.dest) return "None";
  return "Some(" + debug_destination(*v.dest) + ")";
}

namespace {

Style link_current_style(LinkCurrent current) {
  Property p;
  p.element = &element_record<LinkElem>();
  p.field = kLinkCurrentField;
  p.value = Rc<PropertyValue>(make_rc<TypedProperty<LinkCurrent>>(std::move(current)));
  return Style(std::move(p));
}

}  // namespace

Style link_current_property(Destination dest) {
  return link_current_style(LinkCurrent{std::move(dest)});
}
Style link_current_cleared() { return link_current_style(LinkCurrent{}); }

const Destination* link_current_in(const StyleChain& styles) {
  const PropertyValue* pv = styles.find(&element_record<LinkElem>(), kLinkCurrentField);
  if (!pv) return nullptr;
  if (pv->type_id() != TypedProperty<LinkCurrent>::id())
    style_value_type_mismatch(element_record<LinkElem>(), kLinkCurrentField, *pv);
  const auto& v = *static_cast<const LinkCurrent*>(pv->as_opaque());
  // Null covers both an unset property and a cleared one. The pointer leads into the property's
  // own value, so it must not outlive that.
  return v.dest ? &*v.dest : nullptr;
}

Value link_marker_content(Value body, Destination dest, std::optional<Str> alt) {
  // Read before body is moved from, then put on the new marker.
  const SpanBits span = body.span();
  LinkMarker marker;
  marker.body.v = std::move(body);
  marker.alt = std::move(alt);
  Value out = make_content(std::move(marker));
  out.set_span(span);
  return content_styled(std::move(out), *link_current_property(std::move(dest)).property());
}

}  // namespace orvel::library
