// The renderer's state for one item, shared by the element renderers
// (render.cpp, render_names.cpp, render_dates.cpp). Each renderer appends
// nodes to the output arena and returns the ids of what it produced at its
// level; an empty list means it rendered nothing.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "lw-csl/render.h"

namespace lw::csl {

// A variable the code names itself, so always in the table.
inline VariableId var(std::string_view name) { return *find_variable(name); }

using Ids = std::vector<std::uint32_t>;

// Inline: every element of the walk merges its formatting into the outer one.
inline Formatting merge_formatting(Formatting outer, const Formatting& inner) {
  if (inner.font_style != FontStyle::Inherit) outer.font_style = inner.font_style;
  if (inner.font_variant != FontVariant::Inherit) outer.font_variant = inner.font_variant;
  if (inner.font_weight != FontWeight::Inherit) outer.font_weight = inner.font_weight;
  if (inner.text_decoration != TextDecoration::Inherit) outer.text_decoration = inner.text_decoration;
  if (inner.vertical_align != VerticalAlign::Inherit) outer.vertical_align = inner.vertical_align;
  return outer;
}

// String shaping of rendered text (text_case.cpp).
// `first_in_output` / `last_in_output`: the text opens / closes what the
// element rendered, which title and sentence case treat apart;
// `after_colon`: the element's earlier output ends in a colon, so title case
// capitalises the text's first word.
std::string apply_text_case(std::string_view text, TextCase text_case, std::string_view lang, bool first_in_output,
                            bool last_in_output = true, bool after_colon = false);
std::string strip_periods(std::string_view text);
std::string format_page_range(std::string_view pages, PageRangeFormat format, std::string_view delimiter);
bool is_numeric_text(std::string_view text);
// Settles the punctuation where texts meet (punctuation.cpp); `close_quotes`
// are the ids of the closing quote marks; `trim` drops the spaces that open
// and close the whole output.
void settle_punctuation(Rendered& r, const std::vector<std::uint32_t>& close_quotes, bool punctuation_in_quote,
                        bool trim);

// One step of the walk over a style's elements (render_walk.cpp): an
// element being rendered, the children of a node being joined, or the
// substitute of a names element being tried.
struct WalkFrame {
  enum class Kind : std::uint8_t { Element, Children, Substitute };
  Kind kind = Kind::Element;
  std::uint32_t index = 0;  // the element, the node whose children are joined, or the names element
  Formatting outer;     // elements: the formatting around them
  Formatting inner;     // what the element's own output, the children or the substitute render in
  std::string_view delimiter;  // between non-empty children
  bool started = false;
  bool candidate = false;      // an element that may be the item's author
  bool first_only = false;     // children: stop at the first that renders (a choose in a substitute)
  std::uint32_t next = 0;      // the next child
  std::size_t first_new = 0;   // output size when the element (the substitute's current child) began
  int called = 0, rendered = 0;  // a group's enclosing counts of variables
  Ids out;                     // children joined so far
};

class Renderer {
 public:
  Renderer(const Style& style, Section section, const ItemData& item, const ItemState& state,
           const LocaleChain& locale, const RenderOptions& options = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  Rendered run();
  // Renders one macro in sort mode (`sort_key_` set) as plain text.
  std::string run_sort_macro(std::uint32_t macro);

  // Element renderers. `render` and `render_children` walk the elements
  // below with an explicit stack (render_walk.cpp); the others render one
  // element's own output.
  Ids render(std::uint32_t index, const Formatting& outer);
  Ids render_children(std::uint32_t index, const Formatting& f, std::string_view delimiter);
  void shape_texts(const Node& node, const Ids& body, std::size_t first_new);
  Ids render_layout_fields(const Node& layout);
  // The names element's variables, or with `bare` those of a bare names
  // element in its substitute under its options; `any` tells whether a
  // variable held names.
  Ids render_names(const Node& node, const Formatting& f, const Node* bare, bool& any);
  void suppress_substituted(std::uint32_t index);
  Ids render_date(const Node& node, const Formatting& f);
  Ids render_sort_date(const Node& node, const Date& date, const Formatting& f);

  // Output.
  std::uint32_t add_text(std::string text, const Formatting& f);
  Ids add_rich_text(std::string_view text, const Formatting& f);  // math chunks become Markup
  std::uint32_t add_elem(Ids children, std::optional<Display> display = std::nullopt);
  void truncate(std::size_t size);
  std::size_t size() const { return out_.nodes.size(); }

  // Lookups.
  std::string term(std::string_view name, TermForm form, bool plural) const;
  Gender gender_of(std::string_view noun) const;
  bool has_variable(VariableId v) const;
  const std::string* text_variable(VariableId v) const;
  bool suppressed(VariableId v) const;
  void suppress(VariableId v) { suppressed_.push_back(v); }
  void count_variable(bool rendered) {
    ++called_;
    if (rendered) ++rendered_;
  }
  std::string_view str(StrRef r) const { return style_.str(r); }

  const Style& style_;
  const Section section_;
  const ItemData& item_;
  const ItemState& state_;
  const LocaleChain& locale_;
  const RenderOptions& options_;
  const SortKey* sort_key_ = nullptr;  // rendering a sort key's text
  bool year_suffix_written_ = false;
  NameOptions section_names_;
  std::string_view lang_;  // the locale's language, for case mapping

 private:
  Ids walk(WalkFrame root);
  // A step of the frame on top: true when it pushed a child.
  bool push_element(std::uint32_t index, Formatting outer);
  bool push_nested(WalkFrame::Kind kind, std::uint32_t index, Formatting inner, std::string_view delimiter = {});
  bool step(WalkFrame& frame, Ids& ids);
  bool element_started(WalkFrame& frame, Ids& ids);
  bool element_resumed(WalkFrame& frame, Ids& ids);
  void finish_element(const WalkFrame& frame, Ids& body);
  bool children_step(WalkFrame& frame, Ids& ids, bool resumed);
  bool substitute_step(WalkFrame& frame, Ids& ids, bool resumed);
  Ids render_locator(const Formatting& f);
  Ids render_text(const Node& node, const Formatting& f);
  Ids render_number(const Node& node, const Formatting& f);
  Ids render_label(const Node& node, const Formatting& f);
  bool matches(const Condition& c) const;
  // The names element whose substitute is being rendered, when it has a
  // name element to lend; null outside a substitute.
  const Node* substituted_names() const;
  // The first branch of a choose whose condition holds, or its else.
  std::optional<std::uint32_t> taken_branch(const Node& choose) const;
  // Ordinals agree with `gender`, the gender of the noun they count.
  std::string format_number(std::string_view value, NumberForm form, Gender gender = Gender::Neuter) const;
  std::string ordinal_suffix(std::uint64_t n, Gender gender) const;

  Rendered out_;
  std::vector<VariableId> suppressed_;
  std::vector<std::uint32_t> close_quotes_;
  std::vector<std::uint32_t> keep_case_;  // texts of case-protected runs
  bool keeps_case(std::size_t id) const {
    return std::find(keep_case_.begin(), keep_case_.end(), id) != keep_case_.end();
  }
  int quote_depth_ = 0;  // quotes inside quotes take the inner marks
  int called_ = 0, rendered_ = 0;
  // The first names element that renders, for `RenderOptions::names`.
  int names_depth_ = 0;
  bool first_names_seen_ = false;
  bool in_author_ = false;         // inside the names element that may be the first to render
  std::size_t author_names_ = 0;   // names it wrote so far
  bool stopped_ = false;  // everything wanted is written
  std::vector<WalkFrame> walk_stack_;
  // The element of a choose in a substitute that rendered, or kNoNode.
  std::uint32_t substituted_child_ = kNoNode;
  Ids first_names_;
};

}  // namespace lw::csl
