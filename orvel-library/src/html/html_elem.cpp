/*
 * Builds, styles, compares and unpacks HTML elements made of a tag, attributes, a body, CSS
 * properties and a parent location. User calls arrive at construct or set, and construct ends in
 * pack_html_elem, which makes the content value. In the other direction, html_elem_of,
 * clone_html_elem and html_tag_check compare the content's record address with that of HtmlElem
 * before they downcast. The casts and field helpers let tags take part in argument reading,
 * hashing and printing.
 */
#include "orvel-library/html/html_elem.h"

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/html/html_names.h"
#include "orvel-library/html/html_tags.h"
#include "orvel-library/layout/readers.h"

namespace orvel::library {

template const ElementRecord& element_record<HtmlElem>();

// A tag goes through text first, then through validate_tag_name, whose plain message is wrapped as
// a hinted error.
HintedResult<utils::PicoString> Cast<utils::PicoString>::cast(Value v) {
  LW_TRY(Str text, cast_value_to_str(std::move(v)));
  auto tag = validate_tag_name(text.view());
  if (!tag) return support::err(hinted(std::move(tag).error()));
  return *tag;
}

Value FieldType<utils::PicoString>::to_value(utils::PicoString v) {
  return Value::str(Str(utils::resolve_pico_string(v).as_str()));
}

std::string FieldType<utils::PicoString>::debug(utils::PicoString v) {
  return std::string(utils::resolve_pico_string(v).as_str());
}

HintedResult<HtmlParent> Cast<HtmlParent>::cast(Value v) {
  return support::err(cast_mismatch_error(describe(), v));
}

std::string FieldType<HtmlParent>::debug(const HtmlParent& v) {
  return v.v ? "Some(" + debug_location(*v.v) + ")" : "None";
}

// These numbers are the field indexes that set passes to push_property, so attrs must stay 1 and
// body 2 in both places. The css and parent fields have no name here and yield nullopt.
std::optional<uint8_t> HtmlElem::field_id(std::string_view name) {
  if (name == "tag") return 0;
  if (name == "attrs") return 1;
  if (name == "body") return 2;
  return std::nullopt;
}

// The tag is the required first positional argument and is taken before the body, which is looked
// for among the positional arguments left. A bad tag is reported at that argument's own span.
SourceResult<Value> HtmlElem::construct(EngineContext&, Args& args) {
  auto taken = args.take_positional_value();
  if (!taken) return support::err(args.missing_argument_error("tag"));
  auto tag = Cast<utils::PicoString>::cast(std::move(taken->value));
  if (!tag) return support::err(hinted_error_at(taken->span, std::move(tag).error()));
  LW_TRY(auto attrs, args.take_named<HtmlAttrs>("attrs"));
  LW_TRY(auto body, find_positional_body(args));
  return pack_html_elem(*tag, std::move(attrs), std::move(body), Properties{}, std::nullopt);
}

SourceResult<Styles> HtmlElem::set(EngineContext&, Args& args) {
  Styles out;
  LW_TRY(auto attrs, args.take_named<HtmlAttrs>("attrs"));
  LW_TRY(auto body, find_positional_body(args));
  if (attrs) element_detail::push_property<HtmlElem, 1>(out, std::move(*attrs), args.span);
  if (body) element_detail::push_property<HtmlElem, 2>(out, std::move(*body), args.span);
  // Pushed whether or not attrs or body was given, so a successful set rule carries an empty
  // property list with it.
  element_detail::push_property<HtmlElem, kCssField>(out, Properties{}, args.span);
  return out;
}

namespace {

// T picks the FieldType to use, while H is the type as stored. Presence is written first as a
// length of 0 or 1, which keeps an absent field apart from one that is present but empty.
template <class T, class H>
void hash_optional(DynHasher& h, const std::optional<H>& v) {
  h.write_len(v ? 1 : 0);
  if (v) FieldType<T>::hash(h, *v);
}

template <class T, class H>
bool eq_optional(const std::optional<H>& a, const std::optional<H>& b) {
  if (a.has_value() != b.has_value()) return false;
  // Both sides agree on presence by now, so an empty a means b is empty too, and b is dereferenced
  // only when it holds a value.
  return !a || FieldType<T>::eq(*a, *b);
}

template <class T, class H>
std::string debug_optional(const std::optional<H>& v) {
  return v ? "Some(" + FieldType<T>::debug(*v) + ")" : "None";
}

}  // namespace

// The header is downcast unchecked, so it must belong to an HtmlElem. The fields fed in are the
// five that eq compares; a field added to one has to be added to the other, or equal elements
// could hash differently.
void HtmlElem::hash(const ContentHeader& c, DynHasher& h) {
  const HtmlElem& e = static_cast<const HtmlElem&>(c);
  FieldType<utils::PicoString>::hash(h, e.tag);
  hash_optional<HtmlAttrs>(h, e.attrs);
  hash_optional<OptionalContent>(h, e.body);
  hash_optional<Properties>(h, e.css);
  h.write_len(e.parent ? 1 : 0);
  if (e.parent) h.write_hash(e.parent->hash);
}

bool HtmlElem::eq(const ContentHeader& a, const ContentHeader& b) {
  const HtmlElem& x = static_cast<const HtmlElem&>(a);
  const HtmlElem& y = static_cast<const HtmlElem&>(b);
  return x.tag == y.tag && eq_optional<HtmlAttrs>(x.attrs, y.attrs) &&
         eq_optional<OptionalContent>(x.body, y.body) && eq_optional<Properties>(x.css, y.css) &&
         x.parent == y.parent;
}

std::string HtmlElem::debug(const ContentHeader& c) {
  const HtmlElem& e = static_cast<const HtmlElem&>(c);
  std::string out = "HtmlElem { tag: ";
  out += FieldType<utils::PicoString>::debug(e.tag);
  out += ", attrs: ";
  out += debug_optional<HtmlAttrs>(e.attrs);
  out += ", body: ";
  out += debug_optional<OptionalContent>(e.body);
  out += ", css: ";
  out += debug_optional<Properties>(e.css);
  out += ", parent: ";
  out += e.parent ? "Some(" + debug_location(*e.parent) + ")" : std::string("None");
  return out + " }";
}

Value pack_html_elem(utils::PicoString tag, std::optional<HtmlAttrs> attrs,
                     std::optional<OptionalContent> body, std::optional<Properties> css,
                     std::optional<Location> parent) {
  auto e = make_rc<HtmlElem>();
  e->tag = tag;
  e->attrs = std::move(attrs);
  e->body = std::move(body);
  e->css = std::move(css);
  e->parent = parent;
  // The new element starts with a detached span; a caller that wants a source position has to set
  // it afterwards.
  return Value::content(Rc<ContentHeader>(std::move(e)), &element_record<HtmlElem>(),
                        kDetachedSpan);
}

// Copies the element into a new allocation and keeps the record and span, so assigning a field of
// the copy leaves the original element alone. Content of another element type fails the
// expectation.
Value clone_html_elem(const Value& content) {
  ContentRef c = content.as_content();
  support::expect(c.elem == &element_record<HtmlElem>(), "an HTML element");
  auto copy = make_rc<HtmlElem>(static_cast<const HtmlElem&>(*c.header));
  return Value::content(Rc<ContentHeader>(std::move(copy)), c.elem, c.span);
}

// The reference points into the element that the content holds, so that element must stay alive
// for as long as the reference is used.
const HtmlElem& html_elem_of(const Value& content) {
  ContentRef c = content.as_content();
  support::expect(c.elem == &element_record<HtmlElem>(), "an HTML element");
  return static_cast<const HtmlElem&>(*c.header);
}

// Returns nullopt for a value that is not content, for another element and for a tag outside the
// MathML set. For a MathML tag it returns the body, taken from the element or else from the
// styles, and an empty OptionalContent if neither has one. The caller can thus tell "not MathML"
// from "MathML without a body".
std::optional<OptionalContent> html_tag_check(const Value& content, const StyleChain& styles) {
  if (!content.is(ValueKind::Content)) return std::nullopt;
  ContentRef c = content.as_content();
  if (c.elem != &element_record<HtmlElem>()) return std::nullopt;
  const HtmlElem& e = static_cast<const HtmlElem&>(*c.header);
  if (!html_tag_is_mathml(e.tag)) return std::nullopt;
  return field_get_or_style<&HtmlElem::body>(e, styles).value_or(OptionalContent{});
}

}  // namespace orvel::library
