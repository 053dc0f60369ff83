// HtmlElem: one raw HTML element (a tag, its attributes, an optional body of
// content and its CSS), as `html.elem`, the typed element functions and the
// HTML rules build it.
//
// Contract: fields 0 `tag`, 1 `attrs` (settable; read folded over the style
// chain innermost first, then over the empty list), 2 `body` (settable;
// unset, none or content), 3 `css` and 4 `parent` (internal: no argument,
// no field access), 5 the style-only ARIA role. `tag`, `attrs` and `body`
// are all Orvel code sees. The hash and equality cover the five stored
// fields, each optional one with its presence.
#pragma once

#include <optional>

#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/location.h"
#include "orvel-library/html/css_properties.h"
#include "orvel-library/html/html_attrs.h"
#include "orvel-library/layout/arg_casts.h"  // OptionalContent
#include "orvel-library/visualize/image/image_elem.h"  // OptionalStr
#include "orvel-utils/pico.h"

namespace orvel::library {

// A validated tag name; reads as a string.
template <>
struct Cast<utils::PicoString> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str) || v.is(ValueKind::Symbol); }
  static HintedResult<utils::PicoString> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Str); }
};
template <>
struct FieldType<utils::PicoString> {
  static Value to_value(utils::PicoString v);
  static void hash(DynHasher& h, utils::PicoString v) { h.write_u64(v.id()); }
  static bool eq(utils::PicoString a, utils::PicoString b) { return a == b; }
  static std::string debug(utils::PicoString v);
};

// Where an element built for located content belongs; a style property
// only in name (the element stores its own).
struct HtmlParent {
  std::optional<Location> v;
};
template <>
struct Cast<HtmlParent> {
  static bool accepts(const Value&) { return false; }
  static HintedResult<HtmlParent> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::None); }
};
template <>
struct FieldType<HtmlParent> {
  static Value to_value(const HtmlParent&) { return Value::none(); }
  static void hash(DynHasher& h, const HtmlParent& v) {
    h.write_len(v.v ? 1 : 0);
    if (v.v) h.write_hash(v.v->hash);
  }
  static bool eq(const HtmlParent& a, const HtmlParent& b) { return a.v == b.v; }
  static std::string debug(const HtmlParent& v);
};

class HtmlElem : public ContentHeader {
 public:
  utils::PicoString tag;
  std::optional<HtmlAttrs> attrs;
  std::optional<OptionalContent> body;
  std::optional<Properties> css;
  std::optional<Location> parent;

  static constexpr ElementInfo info{
      "elem", "Elem",
      "An HTML element that can contain Orvel content.\n\n"
      "The HTML export generates suitable tags for most elements by itself. "
      "With this function you get more control, for example to wrap each "
      "article of a blog in an `<article>` tag.\n\n"
      "The tag and its attributes must form syntactically valid HTML. Some "
      "tags, like `meta`, accept no content: give no body for them. When the "
      "document creates the `html`, `head` and `body` elements itself with "
      "this function, the export leaves out its own.\n\n"
      "```example\n#html.elem(\"div\", attrs: (style: \"background: aqua\"))[\n"
      "  A div with _Orvel content_ inside!\n]\n```",
      "HtmlElem", "html/dom"};
  static auto fields() {
    using E = HtmlElem;
    return FieldList{
        Required<&E::tag>{"tag", "The element's tag."},
        Settable<&E::attrs>{"attrs", "The element's HTML attributes.",
                            [] { return HtmlAttrs{}; }, fold_with<&fold_html_attrs>},
        PositionalSettable<&E::body>{
            "body",
            "The contents of the HTML element.\n\n"
            "The body can be arbitrary Orvel content.",
            [] { return OptionalContent{}; }},
        StyleOnly<E, Properties>{"css", "The element's CSS properties."},
        StyleOnly<E, HtmlParent>{"parent", "The location the element belongs to."},
        StyleOnly<E, OptionalStr>{"role", "The ARIA role of the element's output.",
                                  [] { return OptionalStr{}; }}};
  }
  static constexpr uint8_t kCssField = 3;
  static constexpr uint8_t kRoleField = 5;

  static std::optional<uint8_t> field_id(std::string_view name);
  // Tag, then the last `attrs`, then the first positional none, string,
  // symbol or content as the body; css is the empty list.
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  // `attrs` and `body` as construct reads them, and always the empty css.
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
  static void hash(const ContentHeader& c, DynHasher& h);
  static bool eq(const ContentHeader& a, const ContentHeader& b);
  static std::string debug(const ContentHeader& c);
};
extern template const ElementRecord& element_record<HtmlElem>();

// A new content allocation holding the element (no label, no location,
// detached span).
Value pack_html_elem(utils::PicoString tag, std::optional<HtmlAttrs> attrs,
                     std::optional<OptionalContent> body, std::optional<Properties> css,
                     std::optional<Location> parent);
// An unshared copy of an HTML element content, header included; the shared
// parts gain a reference.
Value clone_html_elem(const Value& content);
// The element of a content that holds an HtmlElem.
const HtmlElem& html_elem_of(const Value& content);

// Nothing unless `content` is an HtmlElem with a MathML tag; then its body:
// its own when set (none included), else the chain's, else none.
std::optional<OptionalContent> html_tag_check(const Value& content, const StyleChain& styles);

}  // namespace orvel::library
