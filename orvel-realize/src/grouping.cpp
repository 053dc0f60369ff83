// Grouping: loose runs of inline material become paragraphs, runs of list
// items lists, adjacent citations cite groups. Members are appended to the
// sink while their grouping is open; the finisher replaces the stretch by
// one new element and visits it.
#include <algorithm>
#include <optional>
#include <utility>

#include "orvel-library/foundations/show_rule.h"
#include "orvel-library/foundations/style_chain.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/html/html_tags.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/box.h"
#include "orvel-library/layout/inline.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/model/cite.h"
#include "orvel-library/model/enum.h"
#include "orvel-library/model/list.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/terms.h"
#include "orvel-library/text/linebreak.h"
#include "orvel-library/text/smartquote.h"
#include "orvel-library/text/space.h"
#include "orvel-library/text/text_elem.h"
#include "state.h"

namespace orvel::realize {

namespace lib = library;
using library::ContentRef;
using library::Location;

namespace {

// ---- Classification ----

bool is_textual_member(const Value& v) {
  return is<lib::TextElem>(v) || is<lib::LinebreakElem>(v) || is<lib::SmartQuoteElem>(v);
}

orvel::utils::PicoString html_tag(const Value& v) {
  return static_cast<const lib::HtmlElem&>(*v.as_content().header).tag;
}

Class classify_textual(const Value& v) {
  if (is_textual_member(v)) return Class::Member;
  if (is<lib::SpaceElem>(v)) return Class::Interior;
  return Class::Foreign;
}

Class classify_paragraph(const Value& v) {
  if (is_textual_member(v) || is<lib::HElem>(v) || is<lib::BoxElem>(v) || is<lib::InlineElem>(v))
    return Class::Member;
  if (is<lib::HtmlElem>(v))
    return lib::html_tag_in_grouping_set(html_tag(v)) ? Class::Member : Class::BlockMember;
  if (is<lib::SpaceElem>(v)) return Class::Interior;
  return Class::Foreign;
}

Class classify_cite(const Value& v) {
  if (is<lib::CiteElem>(v)) return Class::Member;
  if (is<lib::SpaceElem>(v)) return Class::Interior;
  return Class::Foreign;
}

template <class Item>
Class classify_list(const Value& v) {
  if (is<Item>(v)) return Class::Member;
  if (is<lib::SpaceElem>(v) || is<lib::ParbreakElem>(v)) return Class::Interior;
  return Class::Foreign;
}

template <class E>
bool is_record(const ElementRecord* e) {
  return e == record_of<E>();
}

bool interrupts_textual(const ElementRecord*) { return true; }
bool interrupts_paragraph(const ElementRecord* e) {
  return is_record<lib::ParElem>(e) || is_record<lib::AlignElem>(e);
}
bool interrupts_cite(const ElementRecord* e) {
  return is_record<lib::CiteGroup>(e) || interrupts_paragraph(e);
}
template <class List>
bool interrupts_list(const ElementRecord* e) {
  return is_record<List>(e) || is_record<lib::AlignElem>(e);
}

Done finish_textual(RealizeState& state, size_t start);
Done finish_paragraph(RealizeState& state, size_t start);
Done finish_cite_group(RealizeState& state, size_t start);
template <class List, class Item>
Done finish_list(RealizeState& state, size_t start);

const GroupingRule kTextual{&classify_textual, &interrupts_textual, &finish_textual, 3, true, 0};
const GroupingRule kParagraph{&classify_paragraph, &interrupts_paragraph, &finish_paragraph, 1,
                              true, 1};
const GroupingRule kCite{&classify_cite, &interrupts_cite, &finish_cite_group, 2, false, 2};
const GroupingRule kBulletList{&classify_list<lib::ListItem>, &interrupts_list<lib::ListElem>,
                               &finish_list<lib::ListElem, lib::ListItem>, 2, false, 3};
const GroupingRule kNumberedList{&classify_list<lib::EnumItem>, &interrupts_list<lib::EnumElem>,
                                 &finish_list<lib::EnumElem, lib::EnumItem>, 2, false, 4};
const GroupingRule kTermList{&classify_list<lib::TermItem>, &interrupts_list<lib::TermsElem>,
                             &finish_list<lib::TermsElem, lib::TermItem>, 2, false, 5};

const GroupingRule* const kAllRules[kGroupingRuleCount] = {&kTextual,    &kParagraph,    &kCite,
                                                           &kBulletList, &kNumberedList, &kTermList};

using Classes = std::array<Class, kGroupingRuleCount>;

// Classifies under every rule and remembers the classes in the first way
// of the element's set, the older entry moving to the second; an HTML
// element's classes hang on its tag and are not remembered.
[[gnu::noinline]] ElementClasses remember_classes(ElementClasses* set, const Value& v) {
  ElementClasses out;
  out.elem = elem_of(v);
  for (const GroupingRule* r : kAllRules) {
    out.classes[r->slot] = r->classify(v);
    if (out.classes[r->slot] == Class::Member) out.members |= uint8_t(1u << r->slot);
  }
  if (out.elem != record_of<lib::HtmlElem>()) {
    set[1] = set[0];
    set[0] = out;
  }
  return out;
}

// The element's classes under every rule, indexed by the rule's slot.
inline ElementClasses classes_of(RealizeState& state, const Value& v) {
  const ElementRecord* elem = elem_of(v);
  ElementClasses* set = state.classes + 2 * record_row<4>(elem);
  if (set[0].elem == elem) return set[0];
  if (set[1].elem == elem) return set[1];
  return remember_classes(set, v);
}

inline Class classify(RealizeState& state, const GroupingRule& rule, const Value& v) {
  return classes_of(state, v).classes[rule.slot];
}

const GroupingRule* const kBlockRules[] = {&kTextual,    &kParagraph,   &kCite,
                                           &kBulletList, &kNumberedList, &kTermList};
const GroupingRule* const kParagraphRules[] = {&kTextual, &kCite, &kBulletList, &kNumberedList,
                                               &kTermList};
const GroupingRule* const kMathRules[] = {&kCite, &kBulletList, &kNumberedList, &kTermList};

// ---- Helpers ----

SpanBits first_span(std::span<const ContentStylePair> items) {
  for (const ContentStylePair& p : items)
    if (p.content->span() != lib::kDetachedSpan) return p.content->span();
  return lib::kDetachedSpan;
}

std::optional<Location> tag_location(const Value& v) {
  if (!is_tag(v)) return std::nullopt;
  const lib::Tag& t = static_cast<const lib::TagElem&>(*v.as_content().header).tag;
  if (t.kind == lib::Tag::Kind::End) return t.location;
  return t.content.as_content().header->location;
}

bool is_start_tag(const Value& tag) {
  return static_cast<const lib::TagElem&>(*tag.as_content().header).tag.kind ==
         lib::Tag::Kind::Start;
}

// A set of locations over a borrowed vector: sorted, searched linearly
// while small.
class LocationSet {
 public:
  explicit LocationSet(std::vector<Location>& items) : items_(items) { items_.clear(); }
  void add(Location l) { items_.push_back(l); }
  void seal() { std::sort(items_.begin(), items_.end()); }
  bool contains(const Location& l) const {
    if (items_.size() <= 15) return std::find(items_.begin(), items_.end(), l) != items_.end();
    return std::binary_search(items_.begin(), items_.end(), l);
  }

 private:
  std::vector<Location>& items_;
};

// Moves the grouping's edges over the tags whose partners lie inside.
void widen_over_tags(RealizeState& state, size_t& start, size_t& end) {
  const Sink& sink = state.sink;
  size_t first_before = start;
  while (first_before > 0 && is_tag(*sink[first_before - 1].content)) --first_before;
  size_t last_after = end;
  while (last_after < sink.size() && is_tag(*sink[last_after].content)) ++last_after;
  // A tag's partner follows a start tag and precedes an end tag, so only a
  // start tag before the grouping or an end tag after it can move an edge:
  // without one, the sets are not needed.
  bool movable = false;
  for (size_t i = first_before; i < start && !movable; ++i)
    movable = is_start_tag(*sink[i].content);
  for (size_t i = end; i < last_after && !movable; ++i) movable = !is_start_tag(*sink[i].content);
  if (!movable) return;
  auto& sets = state.scratch->edge_locations;
  LocationSet before(sets[0]), inside(sets[1]), after(sets[2]);
  for (size_t i = first_before; i < start; ++i) before.add(*tag_location(*sink[i].content));
  for (size_t i = start; i < end; ++i)
    if (auto l = tag_location(*sink[i].content)) inside.add(*l);
  for (size_t i = end; i < last_after; ++i) after.add(*tag_location(*sink[i].content));
  before.seal();
  inside.seal();
  after.seal();
  size_t new_start = start;
  for (size_t i = start; i-- > first_before;) {
    Location l = *tag_location(*sink[i].content);
    if (inside.contains(l) || after.contains(l)) new_start = i;
  }
  size_t new_end = end;
  for (size_t i = end; i < last_after; ++i) {
    Location l = *tag_location(*sink[i].content);
    if (inside.contains(l) || before.contains(l)) new_end = i + 1;
  }
  start = new_start;
  end = new_end;
}

// Visits what a grouping lifted out again, mostly spaces and tags after its
// last member under the chain of the run: those no show rule concerns go
// straight to grouping, as the verdict over the chain would send them.
Done visit_all(RealizeState& state, const std::vector<ContentStylePair>& items) {
  RunVisits visits;
  for (const ContentStylePair& p : items) {
    LW_TRY_VOID(visits.visit(state, *p.content, p.styles));
  }
  return ok();
}

bool innermost_is_open_paragraph(const RealizeState& state);
bool has_paragraph_rule(const RealizeState& state);

// Whether finishing the textual run [start, end) would leave it where it
// lies with an open paragraph innermost (no regex rule can match in it),
// and what follows it up to the sink's end (tags, spaces no show rule
// concerns), lifted out and visited again, would join that paragraph where
// it lies. Then nothing need be lifted: a text set rule ends the run around
// every strong or emphasized word.
bool run_stays_in_paragraph(RealizeState& state, size_t start, size_t end) {
  if (!innermost_is_open_paragraph(state) && !(state.open == 0 && has_paragraph_rule(state)))
    return false;
  const Sink& sink = state.sink;
  std::optional<UnshownUnder> unshown;
  for (size_t i = end; i < sink.size(); ++i) {
    const ContentStylePair& p = sink[i];
    if (is_tag(*p.content)) continue;
    if (!is<lib::SpaceElem>(*p.content)) return false;
    if (!unshown || !lib::same_chain(unshown->chain(), p.styles)) unshown.emplace(p.styles);
    if (!unshown->skips(state, *p.content)) return false;
  }
  return state.run_without_match ||
         !run_has_regex_rule(state, std::span(sink.data() + start, end - start));
}

Done close_grouping(RealizeState& state, const GroupingRule& rule, size_t start) {
  Sink& sink = state.sink;
  size_t end = start;
  for (size_t i = sink.size(); i-- > start;)
    if (classify(state, rule, *sink[i].content) == Class::Member) {
      end = i + 1;
      break;
    }
  if (rule.tags) {
    if (&rule == &kParagraph)
      sink.erase(std::remove_if(sink.begin() + static_cast<std::ptrdiff_t>(end), sink.end(),
                                [](const ContentStylePair& p) { return is<lib::SpaceElem>(*p.content); }),
                 sink.end());
    widen_over_tags(state, start, end);
  }
  if (&rule == &kTextual && end < sink.size() && run_stays_in_paragraph(state, start, end)) {
    // As finishing the run and visiting the rest again would leave them.
    state.run_without_match = false;
    if (state.open == 0) state.groupings[state.open++] = Grouping{start, &kParagraph, false, false};
    return ok();
  }
  // What follows the last member is visited after the grouping; mostly
  // there is nothing, and then no vector is borrowed for it.
  std::optional<SinkLoan> tail;
  if (end < sink.size()) {
    tail.emplace(state);
    (*tail)->assign(sink.begin() + static_cast<std::ptrdiff_t>(end), sink.end());
    sink.resize(end);
  }
  std::optional<SinkLoan> tags;
  if (!rule.tags) {
    tags.emplace(state);
    size_t k = start;
    for (size_t i = start; i < sink.size(); ++i) {
      if (is_tag(*sink[i].content))
        (*tags)->push_back(sink[i]);
      else
        sink[k++] = sink[i];
    }
    sink.resize(k);
  }
  LW_TRY_VOID(rule.finish(state, start));
  if (tags) {
    LW_TRY_VOID(visit_all(state, **tags));
  }
  if (tail) return visit_all(state, **tail);
  return ok();
}

// ---- Finishers ----

StyleChain trunk_of(std::span<const ContentStylePair> items) {
  std::optional<StyleChain> t = lib::common_style_chain(items);
  return t ? *t : StyleChain();
}

// The revocation list a regex rule's output is visited under, when the
// item's chain is that list right inside `trunk`.
const Styles* revocation_suffix(const RealizeState& state, const StyleChain& chain,
                                const StyleChain& trunk) {
  if (!chain.outer() || !lib::same_chain(*chain.outer(), trunk)) return nullptr;
  for (const auto& [index, list] : state.revocation_lists)
    if (list->data() == chain.begin() && list->size() == chain.size()) return list;
  return nullptr;
}

// One output of a regex rule in a paragraph's body: the output styled with
// the rule's revocation. A rule that shows as fixed content has the same
// output every time, so the last one made is taken again, hash and all,
// while the output and the revocation are the same.
Value revoked_output(RealizeState& state, const Value& output, const Styles& revocation) {
  RealizeState::RevokedOutput& last = state.last_revoked_output;
  if (last.output == output.as_content().header && last.revocation == &revocation &&
      last.span == output.span())
    return last.styled;
  Value styled = lib::style_content(output, revocation);
  last = {output.as_content().header, &revocation, output.span(), styled};
  return styled;
}

// The content of `children` as `content_sequence` makes it, a sequence
// taken from the realization's run of them.
Value body_sequence(RealizeState& state, lib::EcoVec<Value>&& children) {
  if (children.size() <= 1) return lib::content_sequence(std::move(children));
  lib::Rc<lib::ContentHeader> made = state.bodies.make();
  static_cast<lib::SequenceElem&>(*made).children.items = std::move(children);
  return Value::content(std::move(made), record_of<lib::SequenceElem>(), lib::kDetachedSpan);
}

// The body of a paragraph over `items`, whose common chain `trunk` is
// `depth` links deep: runs of one chain, each styled with what its chain
// adds.
Value paragraph_body(RealizeState& state, std::span<const ContentStylePair> items,
                     const StyleChain& trunk, size_t depth) {
  // A paragraph of one item under the common chain is that item itself, as
  // a sequence of one child would be.
  if (items.size() == 1 && lib::style_chain_suffix(items[0].styles, depth).empty())
    return *items[0].content;
  lib::EcoVec<Value> children;
  // At most one child per item: one buffer instead of doubling from four.
  children.reserve(items.size());
  for (size_t i = 0; i < items.size();) {
    size_t j = i + 1;
    while (j < items.size() && lib::same_chain(items[j].styles, items[i].styles)) ++j;
    if (j == i + 1 && !state.revocation_lists.empty()) {
      if (const Styles* revocation = revocation_suffix(state, items[i].styles, trunk)) {
        children.push_back(revoked_output(state, *items[i].content, *revocation));
        i = j;
        continue;
      }
    }
    Styles suffix = lib::style_chain_suffix(items[i].styles, depth);
    if (suffix.empty()) {
      for (size_t k = i; k < j; ++k) children.push_back(*items[k].content);
    } else {
      lib::EcoVec<Value> run;
      run.reserve(j - i);
      for (size_t k = i; k < j; ++k) run.push_back(*items[k].content);
      children.push_back(lib::style_content(lib::content_sequence(std::move(run)), std::move(suffix)));
    }
    i = j;
  }
  return body_sequence(state, std::move(children));
}

Done finish_paragraph(RealizeState& state, size_t start) {
  collapse_spaces(state.sink, start);
  std::span<const ContentStylePair> items(state.sink.data() + start, state.sink.size() - start);
  SpanBits span = first_span(items);
  StyleChain trunk = trunk_of(items);
  size_t depth = lib::style_chain_depth(trunk);
  lib::Rc<lib::ContentHeader> made = state.paragraphs.make();
  static_cast<lib::ParElem&>(*made).body =
      lib::ContentValue{paragraph_body(state, items, trunk, depth)};
  Value out = Value::content(std::move(made), record_of<lib::ParElem>(), span);
  state.sink.resize(start);
  return visit_made(state, std::move(out), trunk);
}

template <class Item>
void restyle_item(Value& item, Styles suffix) {
  if constexpr (std::is_same_v<Item, lib::TermItem>) {
    lib::style_two_content_fields(item, suffix);
  } else {
    if (suffix.empty()) return;
    auto& e = static_cast<Item&>(*lib::make_content_unique(item));
    e.hash.clear();
    lib::style_content_in_place(e.body.v, suffix);
  }
}

template <class List, class Item>
Done finish_list(RealizeState& state, size_t start) {
  std::span<const ContentStylePair> items(state.sink.data() + start, state.sink.size() - start);
  SpanBits span = first_span(items);
  bool tight = true;
  std::vector<ContentStylePair> members;
  for (const ContentStylePair& p : items) {
    if (is<lib::ParbreakElem>(*p.content)) tight = false;
    if (is<Item>(*p.content)) members.push_back(p);
  }
  StyleChain trunk = trunk_of(members);
  size_t depth = lib::style_chain_depth(trunk);
  lib::EcoVec<Value> children;
  for (const ContentStylePair& p : members) {
    Value item = *p.content;
    restyle_item<Item>(item, lib::style_chain_suffix(p.styles, depth));
    children.push_back(std::move(item));
  }
  List list;
  list.tight = tight;
  list.children = lib::ContentList{std::move(children)};
  Value out = lib::make_content(std::move(list));
  out.set_span(span);
  state.sink.resize(start);
  return visit_made(state, std::move(out), trunk);
}

Done finish_cite_group(RealizeState& state, size_t start) {
  std::span<const ContentStylePair> items(state.sink.data() + start, state.sink.size() - start);
  lib::CiteGroup group;
  for (const ContentStylePair& p : items) group.children.items.push_back(*p.content);
  StyleChain styles = items.empty() ? StyleChain() : items.front().styles;
  Value out = lib::make_content(std::move(group));
  out.set_span(first_span(items));
  state.sink.resize(start);
  return visit_made(state, std::move(out), styles);
}

bool has_paragraph_rule(const RealizeState& state) {
  return std::find(state.rules.begin(), state.rules.end(), &kParagraph) != state.rules.end();
}

bool innermost_is_open_paragraph(const RealizeState& state) {
  return state.open > 0 && state.groupings[state.open - 1].rule == &kParagraph &&
         !state.groupings[state.open - 1].interrupted;
}

Done finish_textual(RealizeState& state, size_t start) {
  std::span<const ContentStylePair> items(state.sink.data() + start, state.sink.size() - start);
  const bool matchless = std::exchange(state.run_without_match, false);
  if (std::optional<RegexMatch> m =
          matchless ? std::nullopt : find_regex_match_in_run(state, items)) {
    collapse_spaces(state.sink, start);
    SinkLoan taken(state);
    taken->assign(state.sink.begin() + static_cast<std::ptrdiff_t>(start), state.sink.end());
    state.sink.resize(start);
    LW_TRY(bool whole, realize_regex_matches(state, *taken, *m));
    if (!whole) return ok();
    // The rebuilt run holds no match: it is closed as finishing it next
    // would close it, only not searched again.
    const Grouping rebuilt = state.groupings[--state.open];
    state.run_without_match = true;
    return close_grouping(state, *rebuilt.rule, rebuilt.start);
  }
  if (innermost_is_open_paragraph(state)) return ok();
  const bool paragraphs = has_paragraph_rule(state);
  // With nothing open below, the run would be lifted out only to be put
  // back where it lies.
  if (state.open == 0) {
    if (paragraphs) state.groupings[state.open++] = Grouping{start, &kParagraph, false, false};
    return ok();
  }
  SinkLoan taken(state);
  taken->assign(state.sink.begin() + static_cast<std::ptrdiff_t>(start), state.sink.end());
  state.sink.resize(start);
  size_t finishes = 0;
  while (state.open > 0 && !innermost_is_open_paragraph(state)) {
    LW_TRY_VOID(finish_innermost_grouping(state));
    if (++finishes > kMaxGroupingFinishes)
      return support::err(grouping_depth_error(lib::kDetachedSpan));
  }
  size_t first = state.sink.size();
  state.sink.insert(state.sink.end(), taken->begin(), taken->end());
  if (state.open == 0 && paragraphs)
    state.groupings[state.open++] = Grouping{first, &kParagraph, false, false};
  return ok();
}

}  // namespace

ElementClasses* thread_element_classes() {
  thread_local std::array<ElementClasses, 32> table{};
  return table.data();
}

const GroupingRule& paragraph_rule() { return kParagraph; }
const GroupingRule& textual_rule() { return kTextual; }

std::span<const GroupingRule* const> rules_for(RealizationKind kind) {
  switch (kind) {
    case RealizationKind::Document:
    case RealizationKind::Fragment:
      return kBlockRules;
    case RealizationKind::Paragraph:
      return kParagraphRules;
    case RealizationKind::Math:
      return kMathRules;
    case RealizationKind::Bundle:
      break;
  }
  return {};
}

bool is_block_html(const Value& content) {
  return is<lib::HtmlElem>(content) && !lib::html_tag_in_grouping_set(html_tag(content));
}

bool fully_inline_so_far(const RealizeState& state) {
  if (state.kind != RealizationKind::Fragment || state.had_paragraph_break || state.open != 1 ||
      state.groupings[0].rule != &kParagraph)
    return false;
  for (size_t i = 0; i < state.groupings[0].start; ++i) {
    const Value& v = *state.sink[i].content;
    if (!is_tag(v) && !is_block_html(v)) return false;
  }
  return true;
}

namespace {

// What the innermost open grouping makes of content: takes it as a member
// or interior, lets a rule of higher priority open a grouping inside it,
// or must be finished first.
enum class Innermost : uint8_t { Takes, OpensInside, Finishes };

Innermost innermost_of(RealizeState& state, const Classes& classes,
                       const GroupingRule* matching) {
  const Grouping& a = state.groupings[state.open - 1];
  if (matching && matching->priority > a.rule->priority) return Innermost::OpensInside;
  const Class c = classes[a.rule->slot];
  return c == Class::Foreign || a.interrupted ? Innermost::Finishes : Innermost::Takes;
}

SourceResult<bool> join_innermost(RealizeState& state, const Classes& classes,
                                  const Value& content, const StyleChain& styles) {
  Grouping& a = state.groupings[state.open - 1];
  if (classes[a.rule->slot] == Class::BlockMember) a.has_block_members = true;
  append_pair(state.sink, content, styles);
  return true;
}

SourceResult<bool> open_grouping(RealizeState& state, const GroupingRule* matching,
                                 const Value& content, const StyleChain& styles) {
  if (!matching) return false;
  state.groupings[state.open++] = Grouping{state.sink.size(), matching, false, false};
  append_pair(state.sink, content, styles);
  return true;
}

// The groupings `content` ends finished, innermost first, then the rest of
// the grouping step. Out of line: mostly the content joins the innermost
// grouping, or none is open.
[[gnu::noinline]] SourceResult<bool> finish_groupings_before(RealizeState& state,
                                                             const Classes& classes,
                                                             const GroupingRule* matching,
                                                             const Value& content,
                                                             const StyleChain& styles) {
  size_t finishes = 0;
  while (true) {
    LW_TRY_VOID(finish_innermost_grouping(state));
    if (++finishes > kMaxGroupingFinishes)
      return support::err(grouping_depth_error(content.span()));
    if (state.open == 0) break;
    const Innermost next = innermost_of(state, classes, matching);
    if (next == Innermost::Takes) return join_innermost(state, classes, content, styles);
    if (next == Innermost::OpensInside) break;
  }
  return open_grouping(state, matching, content, styles);
}

}  // namespace

SourceResult<bool> apply_grouping_rules(RealizeState& state, const Value& content,
                                        const StyleChain& styles) {
  const ElementClasses of = classes_of(state, content);
  const Classes& classes = of.classes;
  const GroupingRule* matching = nullptr;
  if (of.members != 0)
    for (const GroupingRule* rule : state.rules)
      if ((of.members >> rule->slot) & 1) {
        matching = rule;
        break;
      }
  if (state.open > 0) {
    const Innermost innermost = innermost_of(state, classes, matching);
    if (innermost == Innermost::Takes) return join_innermost(state, classes, content, styles);
    if (innermost == Innermost::Finishes)
      return finish_groupings_before(state, classes, matching, content, styles);
  }
  return open_grouping(state, matching, content, styles);
}

Done interrupt_groupings(RealizeState& state, const ElementRecord* element) {
  size_t finishes = 0;
  while (true) {
    bool any = false;
    for (size_t i = 0; i < state.open && !any; ++i)
      any = state.groupings[i].rule->interrupted_by(element);
    if (!any) return ok();
    if (fully_inline_so_far(state)) {
      state.groupings[0].interrupted = true;
      return ok();
    }
    LW_TRY_VOID(finish_innermost_grouping(state));
    if (++finishes > kMaxGroupingFinishes)
      return support::err(grouping_depth_error(lib::kDetachedSpan));
  }
}

Done finish_innermost_grouping(RealizeState& state) {
  if (state.open == 0) return ok();
  ++state.finished_groupings;
  Grouping g = state.groupings[--state.open];
  if (!g.has_block_members) return close_grouping(state, *g.rule, g.start);
  SinkLoan loan(state);
  Sink& items = *loan;
  items.assign(state.sink.begin() + static_cast<std::ptrdiff_t>(g.start), state.sink.end());
  state.sink.resize(g.start);
  for (size_t i = 0; i < items.size();) {
    bool block = classify(state, *g.rule, *items[i].content) == Class::BlockMember;
    size_t j = i + 1;
    while (j < items.size() &&
           (classify(state, *g.rule, *items[j].content) == Class::BlockMember) == block)
      ++j;
    if (block) {
      for (size_t k = i; k < j; ++k) {
        LW_TRY_VOID(realize_visit(state, *items[k].content, items[k].styles));
      }
    } else {
      size_t k = i;
      for (; k < j && classify(state, *g.rule, *items[k].content) != Class::Member; ++k) {
        LW_TRY_VOID(realize_visit(state, *items[k].content, items[k].styles));
      }
      if (k < j) {
        size_t run_start = state.sink.size();
        state.sink.insert(state.sink.end(), items.begin() + static_cast<std::ptrdiff_t>(k),
                          items.begin() + static_cast<std::ptrdiff_t>(j));
        LW_TRY_VOID(close_grouping(state, *g.rule, run_start));
      }
    }
    i = j;
  }
  return ok();
}

}  // namespace orvel::realize
