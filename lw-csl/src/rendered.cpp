/*
 * Writes a finished tree of rendered nodes out as text, either bare or as HTML. Both writers go
 * down from the root in document order through one shared walk and append to a single string. An
 * element is reported on the way in and again on the way out, which lets the HTML writer close the
 * block it opened; a leaf is reported once. Nodes that the root does not reach are not written.
 */
#include "lw-csl/rendered.h"

namespace lw::csl {
namespace {

void escape(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
}

// Closing tags go in at the front of `close`, so they nest properly: italic and bold open as i, b
// and close as b, i. `is_escaped` marks text that is already HTML and must not be escaped a second
// time.
void formatted(std::string& out, const Formatting& f, std::string_view text, bool is_escaped) {
  std::string open, close;
  auto wrap = [&](std::string_view o, std::string_view c) {
    open += o;
    close.insert(0, c);
  };
  if (f.font_style == FontStyle::Italic || f.font_style == FontStyle::Oblique) wrap("<i>", "</i>");
  if (f.font_weight == FontWeight::Bold) wrap("<b>", "</b>");
  if (f.font_variant == FontVariant::SmallCaps)
    wrap("<span style=\"font-variant:small-caps;\">", "</span>");
  if (f.text_decoration == TextDecoration::Underline)
    wrap("<span style=\"text-decoration:underline;\">", "</span>");
  if (f.vertical_align == VerticalAlign::Superscript) wrap("<sup>", "</sup>");
  if (f.vertical_align == VerticalAlign::Subscript) wrap("<sub>", "</sub>");
  out += open;
  if (is_escaped) out += text;
  else escape(out, text);
  out += close;
}

template <class F>
void walk(const Rendered& r, std::uint32_t index, F&& f) {
  // Trees are shallow (bounded by the style's nesting), so recursion is fine.
  const RNode& node = r.nodes[index];
  if (const auto* e = std::get_if<RElem>(&node)) {
    f(node, true);
    for (std::uint32_t c : e->children) walk(r, c, f);
    f(node, false);
  } else {
    f(node, true);
  }
}

}  // namespace

std::string Rendered::plain() const {
  std::string out;
  // A tree without nodes has no root to look up.
  if (nodes.empty()) return out;
  walk(*this, root, [&](const RNode& n, bool opening) {
    if (!opening) return;
    if (const auto* t = std::get_if<RText>(&n)) out += t->text;
    else if (const auto* l = std::get_if<RLink>(&n)) out += l->text;
    else if (const auto* m = std::get_if<RMarkup>(&n)) out += m->text;
    else if (std::holds_alternative<RTransparent>(n)) out += "{L}";
  });
  return out;
}

std::string Rendered::html() const {
  std::string out;
  if (nodes.empty()) return out;
  walk(*this, root, [&](const RNode& n, bool opening) {
    if (const auto* e = std::get_if<RElem>(&n)) {
      // Indexed by the numeric value of Display, so the order here must follow that enum.
      static constexpr const char* kClasses[] = {"", "csl-block", "csl-left-margin", "csl-right-inline",
                                                 "csl-indent"};
      if (e->display && *e->display != Display::None)
        out += opening ? std::string("<div class=\"") + kClasses[static_cast<int>(*e->display)] + "\">"
                       : std::string("</div>");
      return;
    }
    if (const auto* t = std::get_if<RText>(&n)) formatted(out, t->formatting, t->text, false);
    else if (const auto* l = std::get_if<RLink>(&n)) {
      // The anchor is built as HTML with its parts escaped here, then passed on as escaped; the
      // formatting tags end up around the anchor.
      std::string inner = "<a href=\"";
      escape(inner, l->url);
      inner += "\">";
      escape(inner, l->text);
      inner += "</a>";
      formatted(out, l->formatting, inner, true);
    } else if (const auto* m = std::get_if<RMarkup>(&n)) {
      escape(out, m->text);
    } else if (const auto* tr = std::get_if<RTransparent>(&n)) {
      formatted(out, tr->formatting, "{L}", true);
    }
  });
  return out;
}

}  // namespace lw::csl
