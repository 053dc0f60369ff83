// Realized pairs into HTML nodes: each HTML element with its body realized
// as a fragment, text, spaces and line breaks, the bodies of blocks and
// boxes, markers, frames as inline SVG; everything else is passed over with
// a warning.
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "orvel-html/html_document.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/target.h"
#include "orvel-library/html/frame_elem.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/box.h"
#include "orvel-library/layout/locator.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/text/linebreak.h"
#include "orvel-layout/inline/collect.h"
#include "orvel-library/html/html_tags.h"
#include "orvel-library/text/smart_quotes.h"
#include "orvel-library/text/smartquote.h"
#include "orvel-library/text/space.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-svg/render.h"
#include "orvel-utils/stack.h"
#include "../content_as.h"

namespace orvel::html {

namespace lib = library;
using lib::ContentStylePair;
using lib::SourceResult;
using lib::Value;
using utils::pico_constant;
using Done = SourceResult<std::monostate>;

namespace {

// Compares the address of the element record, so no header is read; `as<E>` casts without a check
// and relies on this test.
template <class E>
bool is(const Value& v) {
  return v.as_content().elem == &lib::element_record<E>();
}

// Only a sequence without children counts as empty; a text element holding an empty string does
// not.
bool is_empty(const lib::ContentValue& body) {
  lib::ContentRef c = body.v.as_content();
  return c.elem == &lib::element_record<lib::SequenceElem>() &&
         static_cast<const lib::SequenceElem&>(*c.header).children.items.empty();
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` holds "</" followed by `tag`, in any ASCII case.
bool holds_end_tag(std::string_view text, std::string_view tag) {
  for (size_t at = text.find("</"); at != std::string_view::npos; at = text.find("</", at + 1)) {
    std::string_view rest = text.substr(at + 2);
    // Later matches leave even less text, so the search can stop here.
    if (rest.size() < tag.size()) return false;
    bool same = true;
    // Only the text is lowered, so `tag` must come in lower case: "</SCRIPT" matches "script".
    // What follows the name is not looked at, so "</scripts" matches as well.
    for (size_t i = 0; i < tag.size() && same; ++i) same = ascii_lower(rest[i]) == tag[i];
    if (same) return true;
  }
  return false;
}

// Walks realized pairs depth first and appends nodes to one flat vector, linked by index as
// parent, first child and next sibling. Bodies are realized on the way down, so `one`, `element`
// and `nested` call each other as deep as the document nests. The engine and tree are held by
// reference and must outlive the converter.
class Converter {
 public:
  Converter(lib::EngineContext& engine, HtmlTree& tree, lib::DocumentIntrospector::Builder* builder)
      : engine_(engine), tree_(tree), builder_(builder) {}

  // The pairs as children of `parent` (kNoNode: the top level).
  Done pairs(lib::SplitLocator& locator, std::span<const ContentStylePair> list, uint32_t parent) {
    // The first error ends the walk; nodes pushed before it stay in the tree.
    for (const ContentStylePair& pair : list) {
      LW_TRY_VOID(one(locator, pair, parent));
    }
    return std::monostate{};
  }

 private:
  // Appends the node and links it as the last child of `parent`. Callers keep the returned index,
  // not a reference, because a later push may move the vector's storage.
  uint32_t push(uint32_t parent, HtmlNode node) {
    auto index = static_cast<uint32_t>(tree_.nodes.size());
    tree_.nodes.push_back(std::move(node));
    // These references may point into `nodes`, so they are taken after `push_back`; taken before,
    // a reallocation would leave them dangling.
    uint32_t& first = parent == kNoNode ? tree_.first : tree_.nodes[parent].first_child;
    uint32_t& last = parent == kNoNode ? tree_.last : tree_.nodes[parent].last_child;
    if (last == kNoNode)
      first = index;
    else
      tree_.nodes[last].next_sibling = index;
    last = index;
    return index;
  }

  // The mark a smart quote becomes, as a paragraph shows it: opening or
  // closing by the quotes open in the block around it and the character
  // before it.
  std::string smart_quote(const lib::SmartQuoteElem& q, const lib::StyleChain& styles) {
    bool double_ = lib::field_get_or_style<&lib::SmartQuoteElem::double_>(q, styles).value_or(true);
    // With smart quotes disabled the plain ASCII mark is returned, and the run's quote state stays
    // as it was.
    if (!lib::field_get_or_style<&lib::SmartQuoteElem::enabled>(q, styles).value_or(true))
      return double_ ? "\"" : "'";
    lib::SmartQuotes quotes = lib::field_get_or_style<&lib::SmartQuoteElem::quotes>(q, styles)
                                  .value_or(lib::SmartQuotes::auto_());
    bool alternative =
        lib::field_get_or_style<&lib::SmartQuoteElem::alternative>(q, styles).value_or(false);
    lib::SmartQuoteMarks marks = lib::select_smart_quotes(
        quotes.custom,
        lib::text_get<lib::Lang>(styles, lib::text_field::kLang, lib::Lang{}),
        lib::text_get<lib::OptRegion>(styles, lib::text_field::kRegion, lib::OptRegion{}),
        alternative);
    // The mark depends on the innermost run. `text` appends the returned mark to `seen`
    // afterwards, so the next quote finds it as the character before.
    QuoteRun& run = runs_.back();
    return std::string(run.state.quote(marks, double_, layout::smart_quote_char_before(run.seen)));
  }

  void text(uint32_t parent, std::string_view text) {
    // Recorded before the early return below, so that joined text counts for later quotes too.
    runs_.back().seen.append(text);
    // Adjacent text joins, so the writer sees one run.
    uint32_t last = parent == kNoNode ? tree_.last : tree_.nodes[parent].last_child;
    // Only the last child can be extended: "a", a space and "b" make one node "a b", while a
    // marker or an element in between starts a new node.
    if (last != kNoNode && tree_.nodes[last].kind == HtmlNode::Kind::Text) {
      tree_.nodes[last].text.append(text);
      return;
    }
    HtmlNode node;
    node.kind = HtmlNode::Kind::Text;
    node.text = std::string(text);
    push(parent, std::move(node));
  }

  // Dispatches on the element type; a type without a case ends in the warning at the bottom.
  // Blocks and boxes add no node of their own: their realized bodies become children of `parent`.
  Done one(lib::SplitLocator& locator, const ContentStylePair& pair, uint32_t parent) {
    const Value& content = *pair.content;
    if (is<lib::TagElem>(content)) {
      marker(as<lib::TagElem>(content).tag, parent);
      return std::monostate{};
    }
    if (is<lib::HtmlElem>(content)) return element(locator, content, pair.styles, parent);
    if (is<lib::TextElem>(content)) {
      text(parent, as<lib::TextElem>(content).text.view());
      return std::monostate{};
    }
    if (is<lib::SpaceElem>(content)) {
      text(parent, " ");
      return std::monostate{};
    }
    if (is<lib::SmartQuoteElem>(content)) {
      text(parent, smart_quote(as<lib::SmartQuoteElem>(content), pair.styles));
      return std::monostate{};
    }
    if (is<lib::LinebreakElem>(content)) {
      HtmlNode br;
      br.kind = HtmlNode::Kind::Element;
      br.tag = pico_constant("br");
      br.span = content.span();
      push(parent, std::move(br));
      // The break is an element and does not pass through `text`, so the newline is added by hand;
      // a quote after it then sees a line start, not the last letter of the line above.
      runs_.back().seen += '\n';
      return std::monostate{};
    }
    if (is<lib::BlockElem>(content)) {
      auto body = lib::field_get_or_style<&lib::BlockElem::body>(as<lib::BlockElem>(content),
                                                                  pair.styles);
      // The field may be unset or set to no body, hence the two tests; in both cases nothing is
      // added.
      if (body && *body) return nested(locator, lib::block_contents_content(**body), pair.styles, parent);
      return std::monostate{};
    }
    if (is<lib::BoxElem>(content)) {
      auto body = lib::field_get_or_style<&lib::BoxElem::body>(as<lib::BoxElem>(content), pair.styles);
      if (body && *body) return nested(locator, **body, pair.styles, parent);
      return std::monostate{};
    }
    if (is<lib::FrameElem>(content)) return frame(locator, content, pair.styles, parent);
    // Spacing is dropped silently; without this line it would reach the warning below.
    if (is<lib::HElem>(content) || is<lib::VElem>(content)) return std::monostate{};
    lib::Diagnostic warning;
    warning.severity = lib::Severity::Warning;
    warning.span = content.span();
    warning.message =
        lib::Str(std::string(content.as_content().elem->name) + " was ignored during HTML export");
    lib::sink_warn_tracked(engine_, std::move(warning));
    return std::monostate{};
  }

  void marker(const lib::Tag& tag, uint32_t parent) {
    // The builder gets each tag before the tests below, so it also sees those that leave no marker
    // in the tree. They all carry the same position.
    if (builder_) builder_->tag(tag, lib::PagedPosition{1, 0, 0});
    if (!tag.introspectable) return;
    HtmlNode node;
    if (tag.kind == lib::Tag::Kind::Start) {
      lib::ContentRef c = tag.content.as_content();
      if (!c.header->location) return;
      node.kind = HtmlNode::Kind::Start;
      node.location = *c.header->location;
      // `html_assign_anchors` reads the location of these elements without testing it, so only
      // content that passed the check above may be added.
      tree_.located.push_back(tag.content);
    } else {
      node.kind = HtmlNode::Kind::End;
      node.location = tag.location;
    }
    push(parent, std::move(node));
  }

  // Realizes `body` as a fragment under `styles` and converts what comes
  // out as children of `parent`.
  Done nested(lib::SplitLocator& locator, const lib::ContentValue& body, lib::StyleChain styles,
              uint32_t parent) {
    // The inner locator is keyed by a hash of the body, and the locations inside are derived from
    // it, apart from those of the surrounding content.
    lib::Hasher h;
    lib::hash_content(h, body.v.as_content());
    lib::SplitLocator inner(lib::locator_next_key(locator, h.finish()));
    // Declared outside the conversion so that it lives until `pairs` is done, since the pairs
    // point to content that realization may have put there.
    lib::RealizationArena arena;
    lib::FragmentKind kind = lib::FragmentKind::Block;
    LW_TRY(std::vector<ContentStylePair> realized,
           engine_.routines->realize(lib::RealizationKind::Fragment, &kind, engine_, inner, arena,
                                     body, styles));
    // Each level of nesting recurses through this call, so the stack is grown here when needed; if
    // that fails, the error is reported at the body.
    auto grown = utils::maybe_grow_stack([&] { return pairs(inner, realized, parent); });
    if (!grown) return support::err(lib::error_at(body.v.span(), lib::Str(grown.error().message)));
    return std::move(*grown);
  }

  Done element(lib::SplitLocator& locator, const Value& content, lib::StyleChain styles,
               uint32_t parent) {
    const lib::HtmlElem& e = lib::html_elem_of(content);
    lib::SpanBits span = content.span();
    lib::OptionalContent body =
        lib::field_get_or_style<&lib::HtmlElem::body>(e, styles).value_or(lib::OptionalContent{});
    // An empty sequence is tolerated as the body of a void element and skipped further down.
    if (lib::html_tag_is_void(e.tag) && body && !is_empty(*body))
      return support::err(lib::error_at(span, lib::Str("HTML void elements must not have children")));

    HtmlNode node;
    node.kind = HtmlNode::Kind::Element;
    node.tag = e.tag;
    node.span = span;
    node.attrs = lib::field_get_or_style<&lib::HtmlElem::attrs>(e, styles).value_or(lib::HtmlAttrs{});
    // The role is looked up in the styles, not in the element's own fields. A `role` attribute
    // given explicitly wins over it.
    const lib::OptionalStr* role = lib::style_find_typed<lib::OptionalStr>(
        styles, lib::element_record<lib::HtmlElem>(), lib::HtmlElem::kRoleField);
    if (role && role->v && !node.attrs.get(pico_constant("role")))
      node.attrs.push(pico_constant("role"), *role->v);
    if (e.css && !e.css->list.empty()) add_style(node.attrs, *e.css);

    if (lib::html_tag_is_raw_text(e.tag)) {
      // The text is gathered before the node is pushed, so a rejected body leaves no element
      // behind. It is then pushed directly, not through `text`, which keeps script and style text
      // out of the quote run.
      LW_TRY(std::string raw, raw_text(locator, e.tag, body, styles, span));
      uint32_t index = push(parent, std::move(node));
      if (!raw.empty()) {
        HtmlNode text;
        text.kind = HtmlNode::Kind::Text;
        text.text = std::move(raw);
        push(index, std::move(text));
      }
      return std::monostate{};
    }
    // The element goes in before its body because the children need its index; `node` is moved
    // from and must not be used after this.
    uint32_t index = push(parent, std::move(node));
    if (!body || lib::html_tag_is_void(e.tag)) return std::monostate{};
    // Quotes pair up within one block.
    bool block = lib::html_tag_category(e.tag) == 0;
    if (block) runs_.emplace_back();
    // The result is held rather than returned at once, so that the run is popped after an error as
    // well.
    Done done = element_body(locator, *body, styles, role, index);
    if (block) runs_.pop_back();
    return done;
  }

  Done element_body(lib::SplitLocator& locator, const lib::ContentValue& body,
                    lib::StyleChain styles, const lib::OptionalStr* role, uint32_t index) {
    if (!role || !role->v) return nested(locator, body, styles, index);
    // The role is this element's alone: the elements of its body are
    // converted without it.
    lib::Styles no_role;
    lib::Property none;
    none.element = &lib::element_record<lib::HtmlElem>();
    none.field = lib::HtmlElem::kRoleField;
    none.value = lib::Rc<lib::PropertyValue>(
        lib::make_rc<lib::TypedProperty<lib::OptionalStr>>(lib::OptionalStr{}));
    // An empty role laid over the inherited one: the lookup in `element` finds it, sees no value
    // and adds no attribute.
    no_role.push_back(lib::Style(std::move(none)));
    // `no_role` is local, so the chain built on it is good only during this call.
    return nested(locator, body, styles.chain(no_role), index);
  }

  // The CSS as a `style` attribute, after the element's own declarations.
  static void add_style(lib::HtmlAttrs& attrs, const lib::Properties& css) {
    std::string text;
    for (const lib::CssProperty& p : css.list) {
      if (!text.empty()) text += "; ";
      text.append(p.name);
      text += ": ";
      text.append(p.value.view());
    }
    // The first `style` attribute takes the declarations; a new one is added only if there is
    // none.
    for (lib::HtmlAttr& a : attrs.list.make_mut()) {
      if (a.name != pico_constant("style")) continue;
      std::string own(a.value.view());
      while (!own.empty() && (own.back() == ' ' || own.back() == ';')) own.pop_back();
      // The element's own "color: red; " loses its tail and is joined with "width: 1pt" to "color:
      // red; width: 1pt". In CSS the later of two equal declarations wins, so the added ones take
      // precedence.
      a.value = lib::Str(own.empty() ? text : own + "; " + text);
      return;
    }
    attrs.push(pico_constant("style"), lib::Str(text));
  }

  // The text of a `script` or `style` body: nothing but text, and never
  // its own end tag.
  SourceResult<std::string> raw_text(lib::SplitLocator& locator, utils::PicoString tag,
                                     const lib::OptionalContent& body, lib::StyleChain styles,
                                     lib::SpanBits span) {
    std::string out;
    if (!body) return out;
    // Realizes the body as `nested` does, but collects a string instead of adding nodes.
    lib::Hasher h;
    lib::hash_content(h, body->v.as_content());
    lib::SplitLocator inner(lib::locator_next_key(locator, h.finish()));
    lib::RealizationArena arena;
    lib::FragmentKind kind = lib::FragmentKind::Block;
    LW_TRY(std::vector<ContentStylePair> realized,
           engine_.routines->realize(lib::RealizationKind::Fragment, &kind, engine_, inner, arena,
                                     *body, styles));
    for (const ContentStylePair& p : realized) {
      // Tags are skipped, so elements inside raw text get no marker and are not reported to the
      // builder.
      if (is<lib::TagElem>(*p.content)) continue;
      if (is<lib::TextElem>(*p.content))
        out.append(as<lib::TextElem>(*p.content).text.view());
      else if (is<lib::SpaceElem>(*p.content))
        out += ' ';
      else
        return support::err(
            lib::error_at(span, lib::Str("HTML raw text elements may only contain text")));
    }
    utils::ResolvedPicoString name = utils::resolve_pico_string(tag);
    // An HTML parser ends the element at the first such sequence, even within a script's string
    // literal, and no escape exists for it, so the text is refused.
    if (holds_end_tag(out, utils::resolved_pico_as_str(name)))
      return support::err(
          lib::error_at(span, lib::Str("HTML raw text element must not contain its end tag")));
    return out;
  }

  // Laid out like a paged document's content and written as inline SVG.
  Done frame(lib::SplitLocator& locator, const Value& content, lib::StyleChain styles,
             uint32_t parent) {
    const auto& f = as<lib::FrameElem>(content);
    // Sets the target to paged for the frame's content alone; the caller's styles are left as they
    // are.
    lib::Styles paged;
    lib::Property target;
    target.element = &lib::element_record<lib::TargetElem>();
    target.field = 0;
    target.value = lib::Rc<lib::PropertyValue>(
        lib::make_rc<lib::TypedProperty<lib::Target>>(lib::Target::Paged));
    paged.push_back(lib::Style(std::move(target)));
    lib::StyleChain chain = styles.chain(paged);
    lib::Hasher h;
    lib::hash_content(h, content.as_content());
    lib::Locator at = lib::locator_next_key(locator, h.finish());
    // The region is infinite both ways, so no page size limits the content.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    lib::LayoutRegion region{lib::Size{kInf, kInf}, {false, false}};
    LW_TRY(lib::Frame laid_out, engine_.routines->layout_frame(engine_, f.body, at, chain, region));
    HtmlNode node;
    // The finished SVG is kept as a `Markup` node, so text that follows starts its own node.
    // Nothing is added to `seen`: a quote after the frame looks at the text before it.
    node.kind = HtmlNode::Kind::Markup;
    node.text = svg::render_svg_frame(laid_out);
    node.span = content.span();
    push(parent, std::move(node));
    return std::monostate{};
  }

  // The quote state of one block element, or of the top level. Runs are stacked, so a quote left
  // open in an inner block does not affect the outer one.
  struct QuoteRun {
    layout::SmartQuoteState state;
    std::string seen;  // the block's text so far
  };

  lib::EngineContext& engine_;
  HtmlTree& tree_;
  // Starts with one run for text outside any block element, so `back()` has a run to return even
  // at the top level.
  std::vector<QuoteRun> runs_ = std::vector<QuoteRun>(1);
  // May be null; `marker` then only adds nodes.
  lib::DocumentIntrospector::Builder* builder_;
};

}  // namespace

// Converts the pairs as top-level nodes of `tree`, with a fresh converter and so a fresh quote
// state for each call.
SourceResult<std::monostate> html_convert_pairs(lib::EngineContext& engine,
                                                lib::SplitLocator& locator,
                                                std::span<const ContentStylePair> pairs,
                                                HtmlTree& tree,
                                                lib::DocumentIntrospector::Builder* builder) {
  Converter converter(engine, tree, builder);
  auto grown = utils::maybe_grow_stack([&] { return converter.pairs(locator, pairs, kNoNode); });
  // No single element is at fault here, so the error carries a detached span.
  if (!grown) return support::err(lib::error_at(lib::kDetachedSpan, lib::Str(grown.error().message)));
  return std::move(*grown);
}

}  // namespace orvel::html
