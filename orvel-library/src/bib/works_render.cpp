/*
 * Turns a tree of rendered citation nodes into content values. render_elem_children walks a list
 * of node indices and hands single nodes to render_elem_child, which picks a renderer by node
 * type; elements recurse back into render_elem_children, so control follows the tree's nesting.
 * Plain text goes through render_formatted_text and apply_csl_formatting, which wraps it in one
 * element per active style. The prefix slot travels down the recursion and collects left-margin
 * content outside the normal flow. Errors from links pass up unchanged and abandon whatever was
 * built so far.
 */
#include "works_render.h"

#include <string>
#include <variant>

#include "lw-text/unicode.h"

#include "orvel-library/bib/csl_elems.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/value_display.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/introspector.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/model/emph.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/plain_text.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/text/script.h"
#include "orvel-library/text/smallcaps.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-library/text/underline.h"

namespace orvel::library {

namespace {

namespace csl = lw::csl;

// Puts the body inside a new element E. The span is read before the body is moved away, and is
// copied to the wrapper only when keep_span is set.
template <class E>
Value wrap(Value body, bool keep_span) {
  E e;
  SpanBits span = body.span();
  e.body = ContentValue{std::move(body)};
  Value out = make_content(std::move(e));
  if (keep_span) out.set_span(span);
  return out;
}

Value spanned(Value v, SpanBits span) {
  v.set_span(span);
  return v;
}

// Has to compare every field apply_csl_formatting reads: render_elem_children merges texts that
// pass this test and formats them with the first one's formatting, so a style missing here would
// be lost for the later texts.
bool same_formatting(const csl::Formatting& a, const csl::Formatting& b) {
  return a.font_style == b.font_style && a.font_variant == b.font_variant && a.font_weight == b.font_weight &&
         a.text_decoration == b.text_decoration && a.vertical_align == b.vertical_align;
}

// Leading white space, by code point.
std::string_view trim_start(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    size_t next = i;
    // next_scalar moves next past the character, while i follows only after white space. For two
    // spaces and "ab", i stops at 2 and "ab" remains; text that is all white space gives an empty
    // view.
    if (!lw::text::is_white_space(lw::text::next_scalar(text, next))) break;
    i = next;
  }
  return text.substr(i);
}

// Math from the entry, evaluated in isolation: nothing of the document is
// visible and nothing it reports is kept.
Value render_markup(const WorksRenderer& r, const std::string& text) {
  // The fallback when there is no evaluator or evaluation fails: the markup source as plain text,
  // placed at the renderer's span.
  Value raw = spanned(text_element_content(Str(text)), r.span);
  if (!r.engine || !r.engine->routines || !r.engine->routines->eval_string) return raw;
  EmptyIntrospector nothing;
  utils::Tracked<Introspector> introspector(nothing);
  DiagnosticSink fresh;
  utils::TrackedMut<DiagnosticSink> sink(fresh);
  // Holds pointers to the local introspector and sink, so it must not outlive this call. Only
  // routines, world and route come from the caller's engine.
  EngineContext isolated;
  isolated.routines = r.engine->routines;
  isolated.world = r.engine->world;
  isolated.introspector = &introspector;
  isolated.sink = &sink;
  isolated.route = r.engine->route;
  CallContext no_context;
  Scope empty;
  auto value = r.engine->routines->eval_string(isolated, no_context, text, r.span, 1, empty);
  if (!value) return raw;
  return value_display(std::move(*value));
}

RenderOutcome render_link(const WorksRenderer& r, const csl::RLink& link) {
  // The limit counts bytes, not characters, and a URL of exactly kMaxUrlBytes still passes.
  if (link.url.size() > kMaxUrlBytes) return support::err(Str("URL is too long"));
  if (link.url.empty()) return support::err(Str("URL must not be empty"));
  Destination dest;
  dest.kind = Destination::Kind::Url;
  dest.url = Str(link.url);
  LinkElem e;
  e.dest = LinkTarget{std::move(dest), 0};
  e.body = ContentValue{render_formatted_text(link.text, r.span, link.formatting, false)};
  return spanned(make_content(std::move(e)), r.span);
}

RenderOutcome render_element(const WorksRenderer& r, const csl::Rendered& tree,
                             const csl::RElem& elem, PrefixSlot prefix) {
  csl::Display display = elem.display.value_or(csl::Display::None);
  bool own_block = display == csl::Display::Block || display == csl::Display::Indent;
  // A block or indent keeps left-margin content found inside it, so its children get no slot; for
  // other display modes the caller's slot is passed on.
  LW_TRY(Value content, render_elem_children(r, tree, elem.children, own_block ? nullptr : prefix, false));
  switch (display) {
    case csl::Display::Block: {
      BlockElem block;
      block.body = BlockBody(BlockContents(ContentValue{std::move(content)}));
      content = spanned(make_content(std::move(block)), r.span);
      break;
    }
    case csl::Display::Indent: {
      CslIndentElem indent;
      indent.body = ContentValue{std::move(content)};
      content = spanned(make_content(std::move(indent)), r.span);
      break;
    }
    case csl::Display::LeftMargin:
      if (prefix) {
        // The content moves to the slot and empty content takes its place here, so the span and
        // citation link steps below are skipped for it.
        append_content(prefix_or_empty(*prefix), std::move(content));
        return empty_content();
      }
      break;
    default:
      break;
  }
  // Sequences are built detached, so content that has no position yet gets the renderer's span; an
  // existing span is kept.
  if (content.span() == kDetachedSpan) content.set_span(r.span);
  if (elem.mark == csl::RElem::Mark::Entry && r.link) {
    if (std::optional<Location> to = r.link(elem.mark_value)) {
      std::string alt;
      // The alternative text has to be taken before content is moved into the link body.
      content_plain_text(content, alt);
      DirectLinkElem link;
      link.loc = *to;
      link.body = ContentValue{std::move(content)};
      link.alt = Str(alt);
      content = make_content(std::move(link));
    }
  }
  return content;
}

}  // namespace

Value& prefix_or_empty(std::optional<Value>& slot) {
  if (!slot) slot = empty_content();
  return *slot;
}

// Each wrap encloses the one before, so bold italic text becomes strong around emphasis, and a
// superscript or subscript ends up outside them all. Default formatting returns the content
// unchanged.
Value apply_csl_formatting(Value content, const csl::Formatting& f) {
  if (f.font_style == csl::FontStyle::Italic) content = wrap<EmphElem>(std::move(content), true);
  if (f.font_variant == csl::FontVariant::SmallCaps) content = wrap<SmallcapsElem>(std::move(content), false);
  if (f.font_weight == csl::FontWeight::Bold) content = wrap<StrongElem>(std::move(content), true);
  else if (f.font_weight == csl::FontWeight::Light) content = wrap<CslLightElem>(std::move(content), false);
  if (f.text_decoration == csl::TextDecoration::Underline)
    content = wrap<UnderlineElem>(std::move(content), true);
  if (f.vertical_align == csl::VerticalAlign::Superscript)
    content = join_content(shared_weak_zero_spacing(), wrap<SuperElem>(std::move(content), true));
  else if (f.vertical_align == csl::VerticalAlign::Subscript)
    content = join_content(shared_weak_zero_spacing(), wrap<SubElem>(std::move(content), true));
  return content;
}

Value render_formatted_text(std::string_view text, SpanBits span, const csl::Formatting& f, bool trim) {
  if (trim) text = trim_start(text);
  return apply_csl_formatting(spanned(text_element_content(Str(text)), span), f);
}

// The trim flag affects only a plain text node; elements, markup, links and placeholders ignore
// it.
RenderOutcome render_elem_child(const WorksRenderer& r, const csl::Rendered& tree, uint32_t node,
                                PrefixSlot prefix, bool trim) {
  const csl::RNode& n = tree.nodes[node];
  if (const auto* text = std::get_if<csl::RText>(&n))
    return render_formatted_text(text->text, r.span, text->formatting, trim);
  if (const auto* elem = std::get_if<csl::RElem>(&n)) return render_element(r, tree, *elem, prefix);
  if (const auto* markup = std::get_if<csl::RMarkup>(&n)) return render_markup(r, markup->text);
  if (const auto* link = std::get_if<csl::RLink>(&n)) return render_link(r, *link);
  // The last alternative is fetched with std::get, which throws if the variant holds a type not
  // tested above.
  const auto& placeholder = std::get<csl::RTransparent>(n);
  // An unset callback or one without an answer gives empty content, which still passes through the
  // formatting.
  std::optional<Value> supplement = r.supplement ? r.supplement(placeholder.item) : std::nullopt;
  return apply_csl_formatting(supplement ? std::move(*supplement) : empty_content(), placeholder.formatting);
}

RenderOutcome render_elem_children(const WorksRenderer& r, const csl::Rendered& tree,
                                   std::span<const uint32_t> nodes, PrefixSlot prefix, bool trim) {
  if (nodes.empty()) return empty_content();
  if (nodes.size() == 1) return render_elem_child(r, tree, nodes[0], prefix, trim);
  EcoVec<Value> parts;
  parts.reserve(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    // Neighbouring texts in one formatting (a name, its delimiter, the next
    // name) become one text element: the processor writes every affix and
    // delimiter as a node of its own, and an element per piece dominated
    // the conversion.
    const auto* text = std::get_if<csl::RText>(&tree.nodes[nodes[i]]);
    // The run covers nodes i to end - 1. With texts A and B in one formatting followed by an
    // element, end stops at 2 and A and B are joined; for a node that is not text, end stays i +
    // 1.
    size_t end = i + 1;
    while (text && end < nodes.size()) {
      const auto* next = std::get_if<csl::RText>(&tree.nodes[nodes[end]]);
      if (!next || !same_formatting(next->formatting, text->formatting)) break;
      ++end;
    }
    if (end - i < 2) {
      LW_TRY(Value part, render_elem_child(r, tree, nodes[i], prefix, trim && i == 0));
      parts.push_back(std::move(part));
      continue;
    }
    // Only the first text of the list is trimmed, as when each stood alone.
    std::string joined(trim && i == 0 ? trim_start(text->text) : std::string_view(text->text));
    for (size_t k = i + 1; k < end; ++k) joined += std::get<csl::RText>(tree.nodes[nodes[k]]).text;
    parts.push_back(render_formatted_text(joined, r.span, text->formatting, false));
    // The loop's own increment then moves to end, the first node outside the run.
    i = end - 1;
  }
  return content_sequence(std::move(parts));
}

}  // namespace orvel::library
