// The run: entries in first-citation order, their numbers, the positions of
// the cites, and each request rendered as one citation (sorted, grouped and
// collapsed as the style asks, with the items' purposes).
#include "lw-csl/run.h"

#include <algorithm>
#include <numeric>

#include "render_context.h"
#include "run_context.h"
#include "support/expect.h"

namespace lw::csl {
namespace {

// Two cites without a locator count as the same place; one with and one without do not.
bool same_locator(const std::optional<Locator>& a, const std::optional<Locator>& b) {
  if (!a || !b) return !a && !b;
  // Only the engine knows when two payloads are equal.
  if (b->equal) return b->equal(a->payload, b->payload);
  return a->payload == b->payload;
}

// Whether the nodes reachable from `root` write the `year-suffix` text.
bool writes_year_suffix(const Style& style, std::uint32_t root) {
  // This reads the style, not an item: the branches of a choose are followed whatever their
  // conditions, so true means that the suffix can be written, not that it will be for a given
  // entry.
  if (root == kNoNode) return false;
  VariableId suffix = var("year-suffix");
  // A macro may be called from several places; marking nodes visits each once and also ends the
  // loop if calls form a circle.
  std::vector<bool> seen(style.nodes().size());
  std::vector<std::uint32_t> stack{root};
  while (!stack.empty()) {
    std::uint32_t i = stack.back();
    stack.pop_back();
    if (seen[i]) continue;
    seen[i] = true;
    const Node& n = style.node(i);
    if (const auto* t = std::get_if<TextData>(&n.data)) {
      if (t->source == TextData::Source::Variable && t->variable == suffix) return true;
      if (t->source == TextData::Source::Macro) stack.push_back(t->macro);
    }
    // A substitute is reached through the names data, so it is pushed here besides the ordinary
    // children.
    if (const auto* names = std::get_if<NamesData>(&n.data); names && names->substitute != kNoNode)
      stack.push_back(names->substitute);
    for (std::uint32_t c = 0; c < n.children.count; ++c) stack.push_back(n.children.first + c);
  }
  return false;
}

// Zero stands for a missing or literal date, so two entries without a usable year compare as
// having the same one.
std::int32_t issued_year(const ItemData& item) {
  const Date* d = item.date(var("issued"));
  return d && d->literal.empty() ? d->start.year : 0;
}

// "a" is 1, "z" 26, "aa" 27.
std::uint32_t suffix_index(std::string_view suffix) {
  // Base 26 with digits from 1 to 26 and no zero: "ab" is 1 * 26 + 2 = 28. An empty suffix gives
  // 0. The arithmetic expects lowercase letters a to z.
  std::uint32_t n = 0;
  for (char c : suffix) n = n * 26 + static_cast<std::uint32_t>(c - 'a' + 1);
  return n;
}

// Closing quote marks, found by their text (alone, or after the period or
// comma an item already moved inside), so that punctuation the citation's
// own affixes add can still move inside them; an apostrophe ending a word
// is not one.
std::vector<std::uint32_t> close_quotes(const Rendered& r, const LocaleChain& locale) {
  std::vector<std::uint32_t> out;
  // A term the locale lacks leaves its mark empty. The loop below skips empty marks, which would
  // otherwise match empty texts and a lone period or comma.
  std::string marks[2];
  if (auto t = locale.term("close-quote", TermForm::Long)) marks[0] = std::string(t->single);
  if (auto t = locale.term("close-inner-quote", TermForm::Long)) marks[1] = std::string(t->single);
  for (std::uint32_t i = 0; i < r.nodes.size(); ++i)
    if (const auto* t = std::get_if<RText>(&r.nodes[i]))
      for (const std::string& m : marks)
        if (!m.empty() && (t->text == m || (t->text.size() == m.size() + 1 && t->text.ends_with(m) &&
                                            (t->text[0] == '.' || t->text[0] == ','))))
          out.push_back(i);
  return out;
}

// The author when the citation layout writes no names (a numeric style):
// the family names, "A and B" for two, "A et al." for more.
std::string family_names(const ItemData& item, const LocaleChain& locale) {
  // Editors are used when the item has no author variable.
  const std::vector<Name>* names = item.names(var("author"));
  if (!names) names = item.names(var("editor"));
  if (!names) return {};
  auto family = [](const Name& n) {
    if (n.is_literal()) return n.literal;
    return n.non_dropping_particle.empty() ? n.family : n.non_dropping_particle + " " + n.family;
  };
  auto term = [&](std::string_view name) {
    auto t = locale.term(name, TermForm::Long);
    return t ? std::string(t->single) : std::string();
  };
  if (names->size() == 1) return family((*names)[0]);
  if (names->size() == 2) return family((*names)[0]) + " " + term("and") + " " + family((*names)[1]);
  return family((*names)[0]) + " " + term("et-al");
}

}  // namespace

// Decides how one section shows the year suffix by looking at both sections. If the bibliography
// alone writes the variable, the bibliography gets Text and citations get Hidden; if neither
// writes it, both get AfterDate.
SuffixPlace suffix_place(const Style& style, Section section) {
  bool in_cite = writes_year_suffix(style, style.citation().layout);
  bool in_bib = style.bibliography() && writes_year_suffix(style, style.bibliography()->layout);
  bool here = section == Section::Citation ? in_cite : in_bib;
  bool there = section == Section::Citation ? in_bib : in_cite;
  // A suffix one section writes as text is not added to the other's dates.
  return here ? SuffixPlace::Text : there ? SuffixPlace::Hidden : SuffixPlace::AfterDate;
}

// Child ids are indexes into the node vector, so they shift by the number of nodes already in
// `out`: with 10 nodes there, child 3 of the part becomes 13, and a root of 4 is returned as 14.
// The offset has to be taken before the first push. The part's nodes are moved from, so the caller
// must not use them afterwards.
std::uint32_t append_tree(Rendered& out, Rendered&& part) {
  auto offset = static_cast<std::uint32_t>(out.nodes.size());
  for (RNode& n : part.nodes) {
    if (auto* e = std::get_if<RElem>(&n))
      for (std::uint32_t& c : e->children) c += offset;
    out.nodes.push_back(std::move(n));
  }
  return part.root + offset;
}

// The request's own locale wins, then the style's default, then US English.
std::string locale_code(const Style& style, std::string_view requested) {
  if (!requested.empty()) return std::string(requested);
  if (!style.info().default_locale.empty()) return style.info().default_locale;
  return "en-US";
}

Run::Run(const RunInput& input) : in_(input), locales_(input.locales ? *input.locales : builtin_locales()) {}

// Resolves a locale once for each pair of style and code. Chains are held by pointer, so a
// returned reference stays valid when the list grows, and render_request can compare chains by
// address.
const LocaleChain& Run::chain(const Style* style, std::string_view code) {
  for (const ChainSlot& s : chains_)
    if (s.style == style && s.code == code) return *s.chain;
  chains_.push_back({style, std::string(code),
                     std::make_unique<LocaleChain>(resolve_locale(style, locales_, code))});
  return *chains_.back().chain;
}

// Finds or creates the state kept for one style, matched by address. The vectors are sized from
// entries_ at creation and indexed by entry, so collect_entries must have finished before the
// first call. The state is held by pointer, which keeps returned references valid as more styles
// are added.
StyleRun& Run::style_run(const Style* style) {
  for (auto& s : styles_)
    if (s->style == style) return *s;
  auto s = std::make_unique<StyleRun>();
  s->style = style;
  s->cite_suffix = suffix_place(*style, Section::Citation);
  s->bib_suffix = suffix_place(*style, Section::Bibliography);
  s->levels.resize(entries_.size());
  s->cited.resize(entries_.size());
  s->entry_locale.resize(entries_.size());
  s->first_render.resize(entries_.size());
  s->subsequent_render.resize(entries_.size());
  // Notes whether some if or else-if tests near-note. When none does, render_request can reuse a
  // kept rendering without regard to the cite's distance. An else is passed over because its
  // condition is not consulted.
  for (const Node& n : style->nodes())
    if (const auto* b = std::get_if<BranchData>(&n.data); b && n.kind != NodeKind::Else)
      if (style->condition(b->condition).positions & static_cast<std::uint8_t>(Position::NearNote))
        s->tests_near_note = true;
  styles_.push_back(std::move(s));
  return *styles_.back();
}

// The part of an item's state that depends on the entry and not on the cite; callers add position
// and locator. It reads the entry's number and disambiguation level, so what it returns depends on
// which steps of the run are already done.
ItemState Run::base_state(const StyleRun& s, std::uint32_t entry, Section section) const {
  ItemState state;
  state.citation_number = entries_[entry].number;
  const EntryLevel& level = s.levels[entry];
  SuffixPlace place = section == Section::Citation ? s.cite_suffix : s.bib_suffix;
  // A hidden suffix is left out of the state altogether, so a renderer working from this state has
  // none to write.
  if (place != SuffixPlace::Hidden) state.year_suffix = level.year_suffix;
  state.year_suffix_after_date = place == SuffixPlace::AfterDate;
  // Added names and the disambiguate flag are results for citations; a bibliography entry is
  // rendered without them.
  if (section == Section::Citation) {
    state.names_added = level.names_added;
    state.expanded_names = level.expanded_names;
    state.disambiguate = level.disambiguate;
  }
  return state;
}

std::string Run::bibliography_locale() const { return locale_code(*in_.bibliography.style, in_.bibliography.locale); }

// Gives every distinct key an index in the order of first citation; later vectors are indexed by
// it. When a key comes again, the first item's data is kept. Hidden items are collected too, so
// they take a number and a place in the list.
void Run::collect_entries() {
  std::size_t items = 0;
  for (const CitationRequest& r : in_.requests) items += r.items.size();
  entries_.reserve(items);
  entry_index_.reserve(items);
  for (const CitationRequest& r : in_.requests) {
    support::expect(r.style != nullptr, "a citation request names its style");
    for (const CitationItem& item : r.items) {
      support::expect(item.entry != nullptr, "a citation item names its entry");
      auto [it, added] = entry_index_.try_emplace(item.key, static_cast<std::uint32_t>(entries_.size()));
      if (added) entries_.push_back({item.key, item.entry, 0, 0});
    }
  }
}

void Run::number_entries() {
  const Style& style = *in_.bibliography.style;
  std::uint32_t offset = in_.citation_number_offset;
  // Numbers are set before sorting because the sort keys may read them through base_state. With an
  // offset of 10 the first cited entry gets 11.
  for (std::uint32_t i = 0; i < entries_.size(); ++i) entries_[i].number = offset + i + 1;
  list_order_.resize(entries_.size());
  std::iota(list_order_.begin(), list_order_.end(), 0u);
  const auto& bib = style.bibliography();
  if (bib && !bib->sort.empty()) {
    VariableId number = var("citation-number");
    // True if some key is something other than the citation number. A list sorted by the number
    // alone, even in descending order, keeps the first-citation numbers; otherwise renumbering
    // would undo the order asked for.
    bool other = std::any_of(bib->sort.begin(), bib->sort.end(),
                             [&](const SortKey& k) { return k.macro != kNoNode || k.variable != number; });
    std::string code = bibliography_locale();
    const LocaleChain& locale = chain(&style, code);
    StyleRun& s = style_run(&style);
    std::vector<std::vector<SortValue>> values(entries_.size());
    for (std::uint32_t i = 0; i < entries_.size(); ++i)
      values[i] = sort_values(style, Section::Bibliography, bib->sort, *entries_[i].data,
                              base_state(s, i, Section::Bibliography), locale, code);
    // What is sorted is a list of entry indexes, so entries_ and `values` stay in citation order
    // and indexes held elsewhere remain right. The sort is stable: entries with equal keys stay in
    // the order they were first cited.
    std::stable_sort(list_order_.begin(), list_order_.end(), [&](std::uint32_t a, std::uint32_t b) {
      return sort_less(bib->sort, values[a], values[b]);
    });
    // Sorted by anything else than the number, the list's order numbers.
    if (other)
      for (std::uint32_t i = 0; i < list_order_.size(); ++i) entries_[list_order_[i]].number = offset + i + 1;
  }
  // The inverse of list_order_: for an order of 2, 0, 1, entry 2 gets rank 0, entry 0 rank 1 and
  // entry 1 rank 2.
  for (std::uint32_t i = 0; i < list_order_.size(); ++i) entries_[list_order_[i]].list_rank = i;
}

// Works out the position of every cite by going through the requests in order. The last cite of an
// entry is remembered across styles, and hidden items count as cites as well.
void Run::place_cites() {
  struct Last {
    bool seen = false;
    std::size_t request = 0;
  };
  std::vector<Last> last(entries_.size());
  cites_.resize(in_.requests.size());
  for (std::size_t r = 0; r < in_.requests.size(); ++r) {
    const CitationRequest& request = in_.requests[r];
    StyleRun& s = style_run(request.style);
    std::string code = locale_code(*request.style, request.locale);
    std::vector<CiteState>& out = cites_[r];
    out.resize(request.items.size());
    for (std::size_t k = 0; k < request.items.size(); ++k) {
      const CitationItem& item = request.items[k];
      std::uint32_t e = entry_index_.at(item.key);
      CiteState& c = out[k];
      c.entry = e;
      // The first request that cites the entry in this style fixes the locale recorded for it;
      // render_request reuses kept renderings for that locale alone.
      if (!s.cited[e]) {
        s.cited[e] = true;
        s.entry_locale[e] = &chain(request.style, code);
      }
      // The first cite of an entry skips this block and keeps the default position.
      if (last[e].seen) {
        // An ibid follows a cite of the same entry: the one before it in
        // this request, or the only one of the request before.
        const CitationItem* prev = nullptr;
        if (k > 0 && cites_[r][k - 1].entry == e) prev = &request.items[k - 1];
        else if (k == 0 && r > 0 && in_.requests[r - 1].items.size() == 1 && cites_[r - 1][0].entry == e)
          prev = &in_.requests[r - 1].items[0];
        // After a cite of page 5, page 5 again is an ibid, page 6 an ibid with locator, and no
        // locator at all a plain subsequent cite, since an ibid would seem to point at page 5.
        if (!prev) c.position = CitePosition::Subsequent;
        else if (same_locator(prev->locator, item.locator)) c.position = CitePosition::Ibid;
        else if (item.locator) c.position = CitePosition::IbidWithLocator;
        else c.position = CitePosition::Subsequent;
        // The engine knows no note numbers: distance counts requests.
        c.near_note = r - last[e].request <= request.style->citation().near_note_distance;
      }
      // Updated after the checks, so that they see the cite before this one.
      last[e] = {true, r};
    }
  }
}

// Builds one tree for the request. Ids are indexes into the nodes of `out`, and `states` is
// indexed by the item's place in the request, also after sorting. Consecutive items without a
// purpose are gathered and go through `cluster` together; an item with a purpose is written by
// itself between such runs. Needs the cites placed and, for the levels it reads, disambiguation
// done.
Rendered Run::render_request(std::size_t r) {
  const CitationRequest& request = in_.requests[r];
  const Style& style = *request.style;
  const Citation& citation = style.citation();
  StyleRun& s = style_run(&style);
  std::string code = locale_code(style, request.locale);
  const LocaleChain& locale = chain(&style, code);
  const Node& layout = style.node(citation.layout);
  std::string delimiter(style.str(layout.delimiter));
  const Formatting& layout_format = layout.formatting;

  std::size_t n = request.items.size();
  std::vector<ItemState> states(n);
  for (std::size_t k = 0; k < n; ++k) {
    const CitationItem& item = request.items[k];
    const CiteState& c = cites_[r][k];
    states[k] = base_state(s, c.entry, Section::Citation);
    states[k].position = c.position;
    states[k].near_note = c.near_note;
    states[k].has_locator = item.locator.has_value();
    states[k].item_position = item.position;
  }
  // Renders one item, reusing a kept result where nothing about this cite could change it: full
  // names, no locator, not an ibid, near-note either untested or false, and the same locale chain
  // as the one recorded for the entry.
  auto render = [&](std::size_t k, RenderOptions::Names names = RenderOptions::Names::All) {
    const ItemState& st = states[k];
    std::uint32_t e = cites_[r][k].entry;
    bool plain_state = names == RenderOptions::Names::All && !st.has_locator &&
                       (st.position == CitePosition::First || st.position == CitePosition::Subsequent) &&
                       (!s.tests_near_note || !st.near_note) && s.entry_locale[e] == &locale;
    if (plain_state) {
      const auto& kept = st.position == CitePosition::First ? s.first_render[e] : s.subsequent_render[e];
      // A copy, because append_tree moves the nodes out of the tree it is given while the kept one
      // may be needed by later cites.
      if (kept) return Rendered(*kept);
    }
    RenderOptions options;
    options.names = names;
    return render_item(style, Section::Citation, *request.items[k].entry, states[k], locale, options);
  };

  Rendered out;
  out.nodes.reserve(n * 24 + 8);
  auto text = [&](std::string t, const Formatting& f) {
    out.nodes.emplace_back(RText{std::move(t), f});
    return static_cast<std::uint32_t>(out.nodes.size() - 1);
  };
  // An item's output is an element with the entry mark of its position.
  auto marked = [&](std::size_t k, Ids children) {
    // The mark carries the position the caller gave the item, not its index here, so it still
    // identifies the item after sorting and grouping.
    out.nodes.emplace_back(RElem{std::move(children), std::nullopt, RElem::Mark::Entry, request.items[k].position});
    return static_cast<std::uint32_t>(out.nodes.size() - 1);
  };
  // Copies the tree into `out` and hands back what lies under its root, which the caller wraps in
  // an element of its own. The old root stays in the vector, but nothing refers to it. The ids are
  // returned by value since later pushes may move the nodes.
  auto children_of = [&](Rendered&& tree) {
    std::uint32_t root = append_tree(out, std::move(tree));
    return std::get<RElem>(out.nodes[root]).children;
  };
  // The author as the style renders it, or plain family names when the layout gives none, as with
  // a numeric style.
  auto author_of = [&](std::size_t k) {
    Ids c = children_of(render(k, RenderOptions::Names::FirstOnly));
    if (c.empty()) {
      std::string names = family_names(*request.items[k].entry, locale);
      if (!names.empty()) c.push_back(text(std::move(names), {}));
    }
    return c;
  };
  auto with_affixes = [&](Ids body) {
    // Nothing rendered means no affixes either; otherwise an empty pair of brackets would be left.
    if (body.empty()) return body;
    // The layout's formatting covers its affixes too: a superscript
    // citation writes its brackets raised with the number.
    if (!layout.prefix.empty()) body.insert(body.begin(), text(std::string(style.str(layout.prefix)), layout_format));
    if (!layout.suffix.empty()) body.push_back(text(std::string(style.str(layout.suffix)), layout_format));
    return body;
  };

  // A run of plain items: sorted, grouped and collapsed as the style asks.
  auto cluster = [&](std::vector<std::size_t> items) -> Ids {
    if (!citation.sort.empty() && items.size() > 1) {
      // Sized for the whole request because `k` is the item's place in the request, not in
      // `items`.
      std::vector<std::vector<SortValue>> values(n);
      for (std::size_t k : items)
        values[k] = sort_values(style, Section::Citation, citation.sort, *request.items[k].entry, states[k], locale,
                                code);
      std::stable_sort(items.begin(), items.end(),
                       [&](std::size_t a, std::size_t b) { return sort_less(citation.sort, values[a], values[b]); });
    }
    std::string after_collapse =
        citation.after_collapse_delimiter ? std::string(style.str(*citation.after_collapse_delimiter)) : delimiter;
    Ids body;
    // Pieces that came out empty are dropped before the delimiter is added, so no delimiter stands
    // next to nothing.
    auto put = [&](const std::string& d, Ids piece) {
      if (piece.empty()) return;
      if (!body.empty() && !d.empty()) body.push_back(text(d, layout_format));
      body.insert(body.end(), piece.begin(), piece.end());
    };
    // An item that renders nothing gets no entry element, which lets `put` and `add` see it as
    // empty.
    auto whole = [&](std::size_t k, RenderOptions::Names names = RenderOptions::Names::All) -> Ids {
      Ids c = children_of(render(k, names));
      if (c.empty()) return {};
      return {marked(k, std::move(c))};
    };
    bool by_year = citation.collapse == Collapse::Year || citation.collapse == Collapse::YearSuffix ||
                   citation.collapse == Collapse::YearSuffixRanged;
    if (citation.collapse == Collapse::CitationNumber) {
      // Runs of three or more consecutive numbers without locators become
      // "first–last".
      bool after_range = false;
      for (std::size_t i = 0; i < items.size();) {
        // `j` moves to the last cite of the consecutive run that starts at `i`.
        std::size_t j = i;
        auto plain = [&](std::size_t at) { return !request.items[items[at]].locator && states[items[at]].citation_number > 0; };
        while (j + 1 < items.size() && plain(j) && plain(j + 1) &&
               states[items[j + 1]].citation_number == states[items[j]].citation_number + 1)
          ++j;
        const std::string& d = after_range ? after_collapse : delimiter;
        // For numbers 1, 2, 3, 5 the run from 1 ends two places on, so "1–3" is written and 5
        // follows with the after-collapse delimiter. For 1, 2, 5 the run is one place long, so 1
        // is written alone and the scan starts again at 2. Cites inside a range get no element of
        // their own.
        if (j - i >= 2) {
          Ids range = whole(items[i]);
          range.push_back(text("\u2013", layout_format));
          Ids end = whole(items[j]);
          range.insert(range.end(), end.begin(), end.end());
          put(d, std::move(range));
          after_range = true;
          i = j + 1;
        } else {
          put(d, whole(items[i]));
          after_range = false;
          ++i;
        }
      }
    } else if (by_year || citation.cite_group_delimiter) {
      // Cites with the same author stand together where the first of them
      // stood.
      std::vector<std::string> authors(n);
      // Authors are compared by the plain text of their rendered names, so cites group by what the
      // reader sees, including any shortening the style applies.
      for (std::size_t k : items) authors[k] = render(k, RenderOptions::Names::FirstOnly).plain();
      std::vector<std::vector<std::size_t>> groups;
      std::vector<bool> placed(n);
      for (std::size_t a = 0; a < items.size(); ++a) {
        if (placed[items[a]]) continue;
        groups.push_back({items[a]});
        placed[items[a]] = true;
        // Cites without a rendered author have nothing in common to group by, so each stays in a
        // group of its own.
        if (authors[items[a]].empty()) continue;
        // Later cites of the same author are pulled forward: authors A, B, A, C give the groups A
        // A, B, C.
        for (std::size_t b = a + 1; b < items.size(); ++b)
          if (!placed[items[b]] && authors[items[b]] == authors[items[a]]) {
            groups.back().push_back(items[b]);
            placed[items[b]] = true;
          }
      }
      std::string in_group =
          citation.cite_group_delimiter ? std::string(style.str(*citation.cite_group_delimiter)) : ", ";
      std::string between_suffixes =
          citation.year_suffix_delimiter ? std::string(style.str(*citation.year_suffix_delimiter)) : delimiter;
      bool suffixes = citation.collapse == Collapse::YearSuffix || citation.collapse == Collapse::YearSuffixRanged;
      bool after_group = false;
      for (const auto& group : groups) {
        const std::string& d = after_group ? after_collapse : delimiter;
        Ids piece;
        auto add = [&](const std::string& sep, Ids part) {
          if (part.empty()) return;
          if (!piece.empty()) piece.push_back(text(sep, layout_format));
          piece.insert(piece.end(), part.begin(), part.end());
        };
        // A cite of the same year as the one before it writes its suffix only.
        auto suffix_only = [&](std::size_t m) {
          // The first cite of a group has to write the year that later suffixes refer to. A
          // locator on either cite also rules the short form out, since it would come between the
          // suffixes or be lost.
          if (!suffixes || m == 0) return false;
          std::size_t k = group[m], p = group[m - 1];
          return !states[k].year_suffix.empty() && !states[p].year_suffix.empty() && !request.items[k].locator &&
                 !request.items[p].locator &&
                 issued_year(*request.items[k].entry) == issued_year(*request.items[p].entry);
        };
        for (std::size_t m = 0; m < group.size(); ++m) {
          std::size_t k = group[m];
          if (suffix_only(m)) {
            std::size_t last = m;
            // A range may begin here if this suffix directly follows the one before it, already
            // written. For 2020a, b, c the loop starts at b and moves `last` to c, giving
            // "2020a–c". For a, b alone `last` stays put and b is added with a delimiter; for a,
            // c, d, e the c is added and d to e extends it to "c–e".
            bool follows = suffix_index(states[k].year_suffix) == suffix_index(states[group[m - 1]].year_suffix) + 1;
            if (citation.collapse == Collapse::YearSuffixRanged && follows)
              while (last + 1 < group.size() && suffix_only(last + 1) &&
                     suffix_index(states[group[last + 1]].year_suffix) ==
                         suffix_index(states[group[last]].year_suffix) + 1)
                ++last;
            // "a–c": the run counts the cite that writes the year.
            if (last - m >= 1) {
              // Pushed directly and not through `add`, since the dash takes the place of the
              // separator.
              piece.push_back(text("\u2013", layout_format));
              piece.push_back(marked(group[last], {text(states[group[last]].year_suffix, layout_format)}));
              // The loop's own increment then moves on to the cite after the range.
              m = last;
              continue;
            }
            add(between_suffixes, {marked(k, {text(states[k].year_suffix, layout_format)})});
            continue;
          }
          // Only the year collapses drop repeated names. A style that merely sets a cite-group
          // delimiter has its cites brought together with their names kept.
          bool suppress = by_year && m > 0;
          add(in_group, whole(k, suppress ? RenderOptions::Names::SuppressFirst : RenderOptions::Names::All));
        }
        put(d, std::move(piece));
        // Grouping without a year collapse does not count as collapsed, so the ordinary delimiter
        // follows such a group.
        after_group = by_year && group.size() > 1;
      }
    } else {
      for (std::size_t k : items) put(delimiter, whole(k));
    }
    return with_affixes(std::move(body));
  };

  Ids top;
  auto put_piece = [&](Ids piece) {
    if (piece.empty()) return;
    if (!top.empty() && !delimiter.empty()) top.push_back(text(delimiter, layout_format));
    top.insert(top.end(), piece.begin(), piece.end());
  };
  std::vector<std::size_t> plain;
  // Writes out the plain items gathered so far. It runs before each item with a purpose and once
  // at the end, which keeps the pieces in request order. The vector is cleared after the move so
  // it can be filled again.
  auto flush = [&] {
    if (plain.empty()) return;
    put_piece(cluster(std::move(plain)));
    plain.clear();
  };
  for (std::size_t k = 0; k < n; ++k) {
    const CitationItem& item = request.items[k];
    // Hidden items write nothing here, though they have already counted for numbering and for the
    // positions of other cites.
    if (item.hidden) continue;
    if (item.purpose == Purpose::None) {
      plain.push_back(k);
      continue;
    }
    flush();
    switch (item.purpose) {
      case Purpose::AuthorOnly: {
        Ids c = author_of(k);
        put_piece({marked(k, std::move(c))});
        break;
      }
      case Purpose::YearOnly: {
        const Date* d = item.entry->date(var("issued"));
        Ids c;
        // A date with neither year nor month holds nothing to show. Year 0 with a month is
        // accepted as a real year.
        if (d && d->literal.empty() && (d->start.year != 0 || d->start.month != 0)) {
          std::int32_t y = d->start.year;
          // Year 0 is 1 BC, so -43 becomes 1 + 43 = 44. The subtraction is done in 64 bits because
          // negating the smallest 32-bit year would overflow.
          std::string year = y > 0 ? std::to_string(y) : std::to_string(1 - static_cast<std::int64_t>(y));
          if (y <= 0)
            if (auto bc = locale.term("bc", TermForm::Long)) year += bc->single;
          c.push_back(text(year + states[k].year_suffix, {}));
        }
        else if (d && !d->literal.empty())
          c.push_back(text(d->literal, {}));
        put_piece({marked(k, std::move(c))});
        break;
      }
      case Purpose::Prose: {
        Ids c = author_of(k);
        // The affixes go around the part without the names, so the author stands in the sentence
        // before the brackets, as in "Author (2020)". If that part is empty, just the author is
        // written.
        Ids rest = with_affixes(children_of(render(k, RenderOptions::Names::SuppressFirst)));
        if (!c.empty() && !rest.empty()) c.push_back(text(" ", {}));
        c.insert(c.end(), rest.begin(), rest.end());
        put_piece({marked(k, std::move(c))});
        break;
      }
      case Purpose::Full: {
        // A style without a bibliography writes its citation instead.
        Section section = style.bibliography() ? Section::Bibliography : Section::Citation;
        // The state is built anew for the chosen section, because the one in `states` carries the
        // citation's suffix rule and added names. The entry is still written in the request's
        // locale, not the bibliography's.
        ItemState state = base_state(s, cites_[r][k].entry, section);
        state.position = states[k].position;
        state.has_locator = states[k].has_locator;
        state.item_position = item.position;
        Rendered tree = render_item(style, section, *item.entry, state, locale);
        Ids c = children_of(std::move(tree));
        put_piece({marked(k, std::move(c))});
        break;
      }
      case Purpose::None: break;
    }
  }
  flush();
  // The root is pushed last, when its children are complete.
  out.nodes.emplace_back(RElem{std::move(top), std::nullopt, RElem::Mark::None, 0});
  out.root = static_cast<std::uint32_t>(out.nodes.size() - 1);
  // Punctuation is settled on the finished tree, since a mark and the closing quote it should move
  // into may come from different items, delimiters or affixes.
  settle_punctuation(out, close_quotes(out, locale), locale.punctuation_in_quote(), false);
  return out;
}

// Runs the steps in the order they depend on one another: entries first, since the style states
// are sized by them, then numbers and positions, then disambiguation, whose levels the rendering
// of citations reads.
RunOutput Run::go() {
  support::expect(in_.bibliography.style != nullptr, "a run names its bibliography style");
  collect_entries();
  style_run(in_.bibliography.style);
  number_entries();
  place_cites();
  // The bibliography's style sees every entry, for the year suffixes of the list.
  StyleRun& bib = style_run(in_.bibliography.style);
  std::string code = bibliography_locale();
  // Entries that no request cited in this style have no locale yet and take the bibliography's;
  // those already set keep theirs.
  for (std::uint32_t e = 0; e < entries_.size(); ++e)
    if (!bib.entry_locale[e]) bib.entry_locale[e] = &chain(bib.style, code);
  std::fill(bib.cited.begin(), bib.cited.end(), true);
  // Covers every style before anything is rendered for output, as a citation may use any of them.
  for (auto& s : styles_) disambiguate(*s);

  RunOutput out;
  out.is_note_style = in_.bibliography.style->info().style_class == StyleClass::Note;
  out.citations.reserve(in_.requests.size());
  for (std::size_t r = 0; r < in_.requests.size(); ++r) out.citations.push_back(render_request(r));
  // A style without a bibliography section leaves the list at its default.
  if (in_.bibliography.style->bibliography()) out.bibliography = reference_list();
  return out;
}

RunOutput run(const RunInput& input) { return Run(input).go(); }

}  // namespace lw::csl
