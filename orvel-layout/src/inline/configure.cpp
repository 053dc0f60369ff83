// The settings that hold for a whole paragraph, computed once per layout.
#include <cmath>

#include "orvel-layout/inline/paragraph.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/model/enum.h"
#include "orvel-library/model/list.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/par_line.h"
#include "orvel-library/model/terms.h"
#include "orvel-library/text/text_dir.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-utils/finite.h"

namespace orvel::layout {

using namespace library;

namespace {

using utils::finite_or_zero;

// Resolves the styles and settings of a paragraph into plain values that line breaking and
// commit_line can read without further lookups. configure_paragraph works in dependency order: the
// direction fixes the absolute alignment, both decide whether the first line is indented, and
// justification supplies the default for hyphenation and line breaking. Hyphenation and language
// are stored as one value only if the children agree with the paragraph; for a mixed language,
// hyphenation_lang_at asks the text at the offset instead.
Dir paragraph_dir(const StyleChain& styles) {
  TextDir d = text_get<TextDir>(styles, text_field::kDir, TextDir());
  if (d.dir()) return *d.dir();
  return lang_is_rtl(text_get<Lang>(styles, text_field::kLang, Lang{})) ? Dir::Rtl : Dir::Ltr;
}

// The horizontal alignment in absolute terms: 0 left, 1 center, 2 right.
uint8_t absolute_align(const StyleChain& styles, Dir dir) {
  Alignment a = style_get_alignment(styles, element_record<AlignElem>(), 0,
                                    Alignment::both(HorizontalAlignment::Start,
                                                    VerticalAlignment::Top));
  HorizontalAlignment h = a.x().value_or(HorizontalAlignment::Start);
  bool rtl = dir == Dir::Rtl;
  switch (h) {
    case HorizontalAlignment::Left: return 0;
    case HorizontalAlignment::Center: return 1;
    case HorizontalAlignment::Right: return 2;
    // Start and end follow the direction, so start in a right-to-left paragraph is 2, the right
    // edge.
    case HorizontalAlignment::Start: return rtl ? 2 : 0;
    case HorizontalAlignment::End: return rtl ? 0 : 2;
  }
  return 0;
}

// Whether every group of adjacent children with one style chain agrees with
// the paragraph's own value of a property; one lookup per group.
template <class Read>
bool children_agree(std::span<const library::ContentStylePair> children, const StyleChain& styles,
                    Read read) {
  // Children are compared with the paragraph's value, not just with each other: children that
  // share a different value still count as disagreeing. Without children the answer is true.
  auto own = read(styles);
  const StyleChain* last = nullptr;
  for (const library::ContentStylePair& child : children) {
    // The chains of one text run's pieces are copies of one chain.
    if (last && library::same_chain(*last, child.styles)) continue;
    last = &child.styles;
    if (!(read(child.styles) == own)) return false;
  }
  return true;
}

// Inside a bullet list item, a numbered list item or a term list.
bool inside_list(const StyleChain& styles) {
  return list_depth_in(styles) != 0 || !enum_parents_in(styles).empty() ||
         within_terms_in(styles);
}

double first_line_indent(const StyleChain& styles, ParagraphPosition position,
                         const ParagraphSettings& settings, uint8_t align, Dir dir,
                         double font_size) {
  if (!settings.first_line_indent || settings.first_line_indent->is_zero()) return 0;
  bool all = settings.first_line_indent_all.value_or(false);
  bool allowed = false;
  switch (position) {
    case ParagraphPosition::AfterParagraph: allowed = true; break;
    // The first paragraph of a flow needs the setting for all paragraphs and must not be inside a
    // list.
    case ParagraphPosition::FirstInFlow: allowed = all && !inside_list(styles); break;
    case ParagraphPosition::AfterOther: allowed = all; break;
    case ParagraphPosition::None: allowed = false; break;
  }
  uint8_t start = dir == Dir::Rtl ? 2 : 0;
  // Only a paragraph aligned to its own start edge is indented; a centred one never is.
  if (!allowed || align != start) return 0;
  const Length& l = *settings.first_line_indent;
  // An indent of 1em at font size 11 comes to 11.
  return l.abs + finite_or_zero(l.em * font_size);
}

Rc<ParLineMarker> line_number_marker(const StyleChain& styles) {
  std::optional<Numbering> numbering = par_line_numbering_in(styles);
  // The empty pointer tells push_line_number_tags that numbering is off.
  if (!numbering) return {};
  Rc<ParLineMarker> m = make_rc<ParLineMarker>();
  m->numbering = std::move(*numbering);
  m->number_align = *element_detail::lookup<ParLine, 1>(styles);
  m->number_margin = *element_detail::lookup<ParLine, 2>(styles);
  m->number_clearance = *element_detail::lookup<ParLine, 3>(styles);
  return m;
}

}  // namespace

ParagraphConfig configure_paragraph(std::span<const library::ContentStylePair> children,
                                    const StyleChain& styles, ParagraphPosition position,
                                    const ParagraphSettings& settings) {
  ParagraphConfig c;
  c.justify = settings.justify;
  c.font_size = text_size_in(styles);
  c.dir = paragraph_dir(styles);
  c.justification_limits = justification_limits_in(styles);
  c.align = absolute_align(styles, c.dir);
  // Uses the alignment, direction and font size set above, so it has to come after them.
  c.first_line_indent = first_line_indent(styles, position, settings, c.align, c.dir, c.font_size);
  c.line_number_marker = line_number_marker(styles);

  auto hyphenate = [](const StyleChain& s) {
    return text_get<SmartBool>(s, text_field::kHyphenate, SmartBool::auto_()).custom;
  };
  if (children_agree(children, styles, hyphenate)) {
    std::optional<bool> own = hyphenate(styles);
    // 0 is off, 1 is on and 2 means that the children differ. If the paragraph leaves the choice
    // automatic, hyphenation follows justification.
    c.hyphenate = own.value_or(c.justify) ? 1 : 0;
  } else {
    c.hyphenate = 2;
  }
  auto lang = [](const StyleChain& s) { return text_get<Lang>(s, text_field::kLang, Lang{}); };
  // Left unset when the children differ, which makes hyphenation_lang_at look at the single text
  // item.
  if (children_agree(children, styles, lang)) c.lang = lang(styles);

  c.fallback = text_get<bool>(styles, text_field::kFallback, true);
  c.cjk_latin_spacing =
      !text_get<CjkLatinSpacing>(styles, text_field::kCjkLatinSpacing, CjkLatinSpacing{}).none;
  // Both collection and commit read this value, so zero here removes the negative first spacing
  // and the line offset together.
  c.hanging_indent = position == ParagraphPosition::None ? 0 : settings.hanging_indent;
  c.costs = text_costs_in(styles);
  switch (settings.linebreaks) {
    case LinebreaksSetting::Simple: c.linebreaks = 0; break;
    case LinebreaksSetting::Optimized: c.linebreaks = 1; break;
    // The automatic choice is optimized breaking for justified paragraphs and simple breaking for
    // others.
    case LinebreaksSetting::Auto: c.linebreaks = c.justify ? 1 : 0; break;
  }
  return c;
}

namespace {

constexpr std::string_view kHyphenationLangs[] = {
    "af", "as", "be", "bg", "bn", "ca", "cs", "da", "de", "el", "en", "es", "et", "fi", "fr",
    "gl", "gu", "hi", "hr", "hu", "is", "it", "ka", "kn", "ku", "la", "lt", "ml", "mn", "mr",
    "nb", "nl", "nn", "no", "or", "pa", "pl", "pt", "ru", "sa", "sk", "sl", "sq", "sr", "sv",
    "ta", "te", "tk", "tr", "uk"};

}  // namespace

bool has_hyphenation_dictionary(std::string_view code) {
  // The table holds two-letter codes only, so other lengths are turned away without a scan. A
  // longer entry would never match unless this test changed too.
  if (code.size() != 2) return false;
  for (std::string_view l : kHyphenationLangs)
    if (l == code) return true;
  return false;
}

std::optional<Lang> hyphenation_lang_at(const Preparation& prep, size_t offset) {
  Lang lang;
  // A language shared by the whole paragraph answers for any offset, without finding the item.
  if (prep.config && prep.config->lang) {
    lang = *prep.config->lang;
  } else {
    // Guards the index below, since there is no item to look up in an empty list.
    if (prep.items.empty()) return std::nullopt;
    const ShapedText* text = prep.items[prep.item_index_at(offset)].item.as_text();
    // Only shaped text carries styles to read a language from, so an offset in another kind of
    // item has no hyphenation.
    if (!text) return std::nullopt;
    lang = text_get<Lang>(text->styles, text_field::kLang, Lang{});
  }
  if (!has_hyphenation_dictionary(lang.text())) return std::nullopt;
  return lang;
}

}  // namespace orvel::layout
