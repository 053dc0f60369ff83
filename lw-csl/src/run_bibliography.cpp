// The reference list: each cited entry once, in the list's order, rendered
// through the bibliography layout; an author repeated from the entry before
// is replaced by `subsequent-author-substitute`, and with
// `second-field-align` the layout's first rendered child is the first field.
#include <algorithm>

#include "run_context.h"

namespace lw::csl {
namespace {

std::vector<std::string> author_texts(const std::vector<RenderedName>& names) {
  std::vector<std::string> out;
  for (const RenderedName& n : names)
    if (n.author) out.push_back(n.text);
  return out;
}

// What of this entry's author the substitute replaces, given the author of
// the entry before.
std::optional<RenderOptions::AuthorSubstitute> substitution(const std::vector<std::string>& now,
                                                            const std::vector<std::string>& before,
                                                            SubstituteRule rule, std::string_view text) {
  if (now.empty() || before.empty()) return std::nullopt;
  RenderOptions::AuthorSubstitute sub{text, false, 0};
  switch (rule) {
    case SubstituteRule::CompleteAll:
      if (now != before) return std::nullopt;
      sub.whole = true;
      return sub;
    case SubstituteRule::CompleteEach:
      if (now != before) return std::nullopt;
      sub.count = now.size();
      return sub;
    case SubstituteRule::PartialEach:
      while (sub.count < now.size() && sub.count < before.size() && now[sub.count] == before[sub.count]) ++sub.count;
      break;
    case SubstituteRule::PartialFirst: sub.count = now[0] == before[0] ? 1 : 0; break;
  }
  if (sub.count == 0) return std::nullopt;
  return sub;
}

}  // namespace

RenderedBibliography Run::reference_list() {
  const Style& style = *in_.bibliography.style;
  const Bibliography& bib = *style.bibliography();
  StyleRun& s = style_run(&style);
  const LocaleChain& locale = chain(&style, bibliography_locale());
  const Node& layout = style.node(bib.layout);
  bool first_field = bib.second_field_align != SecondFieldAlign::None;
  std::optional<std::string_view> substitute;
  if (bib.subsequent_author_substitute) substitute = style.str(*bib.subsequent_author_substitute);

  RenderedBibliography out;
  out.hanging_indent = bib.hanging_indent;
  out.items.reserve(list_order_.size());
  std::vector<std::string> previous_author;
  for (std::uint32_t i = 0; i < list_order_.size(); ++i) {
    std::uint32_t e = list_order_[i];
    ItemState state = base_state(s, e, Section::Bibliography);
    state.item_position = i;
    RenderOptions options;
    options.wrap_first_field = first_field;
    if (substitute) {
      // The author alone first: rendering stops after it, so the entry
      // itself is rendered once, already substituted.
      std::vector<RenderedName> names;
      RenderOptions probe;
      probe.names = RenderOptions::Names::FirstOnly;
      probe.names_out = &names;
      (void)render_item(style, Section::Bibliography, *entries_[e].data, state, locale, probe);
      std::vector<std::string> author = author_texts(names);
      options.substitute = substitution(author, previous_author, bib.subsequent_author_substitute_rule, *substitute);
      previous_author = std::move(author);
    }
    Rendered tree = render_item(style, Section::Bibliography, *entries_[e].data, state, locale, options);
    BibliographyItem item{std::string(entries_[e].key), std::move(tree), std::nullopt};
    if (first_field) {
      auto& root = std::get<RElem>(item.content.nodes[item.content.root]);
      // The wrapped first child follows the layout's prefix, when it has one.
      std::size_t at = layout.prefix.empty() ? 0 : 1;
      if (at < root.children.size() && std::holds_alternative<RElem>(item.content.nodes[root.children[at]])) {
        item.first_field = root.children[at];
        root.children.erase(root.children.begin() + static_cast<std::ptrdiff_t>(at));
      }
    }
    out.items.push_back(std::move(item));
  }
  return out;
}

}  // namespace lw::csl
