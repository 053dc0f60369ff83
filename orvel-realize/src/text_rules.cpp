// Regular-expression show rules over text as the reader sees it: the run's
// text per style-chain segment, the leftmost match of the chain's regex
// rules, and the rebuilding of the run around the rule's output.
#include <re2/re2.h>

#include <cstring>

#include "orvel-library/foundations/show_rule.h"
#include "orvel-library/introspection/selector.h"
#include "orvel-library/text/linebreak.h"
#include "orvel-library/text/smartquote.h"
#include "orvel-library/text/space.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-utils/inline_vec.h"
#include "state.h"
#include "support/expect.h"

namespace orvel::realize {

namespace lib = library;
using library::Recipe;

namespace {

const lib::RegexRecord* regex_of(const Recipe& r) {
  if (!r.selector) return nullptr;
  const auto* s = lib::dyn_cast<lib::SelectorValue>(*r.selector);
  if (!s || s->selector.kind() != lib::SelectorKind::Regex) return nullptr;
  return s->selector.regex_value().get();
}

// The leftmost non-empty match of `re` in `text`: its start and length.
std::optional<std::pair<size_t, size_t>> leftmost(const lib::RegexRecord& re,
                                                  std::string_view text) {
  re2::StringPiece whole(text.data(), text.size()), found;
  if (!re.re2().Match(whole, 0, whole.size(), RE2::UNANCHORED, &found, 1)) return std::nullopt;
  if (found.empty()) return std::nullopt;
  return std::pair{static_cast<size_t>(found.data() - text.data()), found.size()};
}

// A rule's output holds one revocation per rule it passed through: a short
// list, kept in place instead of allocated for every search in an output.
using Revocations = orvel::utils::InlineVec<uint64_t, 4>;

bool revoked(const Revocations& set, uint64_t index) {
  return std::find(set.begin(), set.end(), index) != set.end();
}

const lib::Str& text_of(const Value& v) {
  if (is<lib::TextElem>(v)) return static_cast<const lib::TextElem&>(*v.as_content().header).text;
  return static_cast<const lib::SymbolElem&>(*v.as_content().header).text;
}

bool is_cuttable(const Value& v) { return is<lib::TextElem>(v) || is<lib::SymbolElem>(v); }

// A copy of a text or symbol element holding only [from, to) of its text.
Value cut(RealizeState& state, const Value& v, size_t from, size_t to) {
  support::expect(is_cuttable(v), "only text and symbol elements are cut");
  // Cloned straight away: a copy of `v` made unique would take a count of
  // the original only to give it back.
  const lib::ContentRef c = v.as_content();
  lib::Rc<lib::ContentHeader> copy =
      is<lib::TextElem>(v) ? state.cut_pieces.make(static_cast<const lib::TextElem&>(*c.header))
                           : lib::Rc<lib::ContentHeader>::adopt_fresh(c.elem->clone(*c.header));
  lib::ContentHeader* h = copy.get();
  Value out = Value::content(std::move(copy), c.elem, c.span);
  h->hash.clear();
  lib::Str& text = is<lib::TextElem>(v) ? static_cast<lib::TextElem*>(h)->text
                                        : static_cast<lib::SymbolElem*>(h)->text;
  text = lib::Str(text.view().substr(from, to - from), state.cut_texts);
  return out;
}

// Whether a match of the pattern may hang on what follows it: `$`, `\z`,
// `\b` and `\B` look past the match's end. Read from the pattern's text
// alone, so a literal `\$` or `\\b` counts too; that only costs a search.
bool looks_past_match(std::string_view pattern) {
  if (pattern.find('$') != std::string_view::npos) return true;
  for (size_t i = pattern.find('\\'); i != std::string_view::npos && i + 1 < pattern.size();
       i = pattern.find('\\', i + 1)) {
    const char next = pattern[i + 1];
    if (next == 'b' || next == 'B' || next == 'z' || next == 'Z') return true;
  }
  return false;
}

// The regex rules a search under `chain` tries, in the order of the walk:
// innermost first, each with its index (the recipe count minus its place
// in the walk), skipping a rule whose index a revocation further in names.
void collect_regex_rules(const StyleChain& chain, ChainRegexRules& out) {
  out.rules.clear();
  out.looks_past = false;
  uint64_t r = 0;
  std::optional<uint64_t> count;
  Revocations revocations;
  for (const StyleChain* link = &chain; link; link = link->outer()) {
    for (size_t i = link->size(); i-- > 0;) {
      const lib::Style& s = link->begin()[i];
      if (const lib::Revocation* rev = s.revocation()) {
        revocations.push_back(rev->index);
        continue;
      }
      const Recipe* recipe = s.recipe();
      if (!recipe) continue;
      uint64_t this_r = r++;
      const lib::RegexRecord* re = regex_of(*recipe);
      if (!re) continue;
      if (!count) {
        count = 0;
        for (const StyleChain* l = &chain; l; l = l->outer())
          for (size_t k = 0; k < l->size(); ++k)
            if (l->begin()[k].recipe()) ++*count;
      }
      const uint64_t index = *count - this_r;
      // A revoked rule's match would be passed over: the rule's own output
      // is not searched at all.
      if (!revocations.empty() && revoked(revocations, index)) continue;
      out.rules.push_back({re, recipe, index});
      out.looks_past = out.looks_past || looks_past_match(re->pattern().view());
    }
  }
}

const ChainRegexRules& regex_rules_of(RealizeState& state, const StyleChain& chain);

// The answer for a chain under which no regex rule searches.
const ChainRegexRules kNoRegexRules{};

// Whether the chain's innermost link, of revocations alone, revokes `index`.
bool revoked_by_link(const StyleChain& chain, uint64_t index) {
  for (size_t i = 0; i < chain.size(); ++i)
    if (chain.begin()[i].revocation()->index == index) return true;
  return false;
}

// The chain's regex rules, into the cached list next in turn: out of line,
// so that the common answer from the cache stays small.
[[gnu::noinline]] const ChainRegexRules& fresh_regex_rules(RealizeState& state,
                                                           const StyleChain& chain) {
  Scratch& scratch = *state.scratch;
  if (adds_only_revocations(chain)) {
    // The outer chain's rules less those revoked here: the revocations
    // stand further in than every rule, and the indices stay, as the count
    // of recipes does.
    const ChainRegexRules& outer = regex_rules_of(state, *chain.outer());
    size_t kept = 0;
    for (const ChainRegexRules::Rule& rule : outer.rules) kept += !revoked_by_link(chain, rule.index);
    // A rule's output under that rule alone: no slot is taken from the
    // run's lists for a chain asked about only while its output is visited.
    if (kept == 0) return kNoRegexRules;
    const size_t slot = take_ring_slot(scratch.regex_rules, scratch.next_regex_rules, &outer);
    scratch.last_regex_rules = slot;
    ChainRegexRules& list = scratch.regex_rules[slot];
    list.rules.clear();
    list.looks_past = false;
    for (const ChainRegexRules::Rule& rule : outer.rules) {
      if (revoked_by_link(chain, rule.index)) continue;
      list.rules.push_back(rule);
      list.looks_past = list.looks_past || looks_past_match(rule.re->pattern().view());
    }
    list.chain = chain;
    list.valid = true;
    return list;
  }
  // Properties alone hold no rule: the outer chain's list, without a slot
  // of its own for a chain mostly asked about for one styled output.
  if (adds_no_rules(chain)) return regex_rules_of(state, *chain.outer());
  scratch.last_regex_rules = take_ring_slot(scratch.regex_rules, scratch.next_regex_rules);
  ChainRegexRules& list = scratch.regex_rules[scratch.last_regex_rules];
  collect_regex_rules(chain, list);
  list.chain = chain;
  list.valid = true;
  return list;
}

// The chain's regex rules, from the realization's cached lists when the
// chain is one of them (the same links).
const ChainRegexRules& regex_rules_of(RealizeState& state, const StyleChain& chain) {
  Scratch& scratch = *state.scratch;
  // Mostly the chain asked last, as each item of a run is asked about.
  ChainRegexRules& last = scratch.regex_rules[scratch.last_regex_rules];
  if (last.valid && lib::same_chain(last.chain, chain)) return last;
  for (size_t i = 0; i < scratch.regex_rules.size(); ++i) {
    ChainRegexRules& list = scratch.regex_rules[i];
    if (list.valid && lib::same_chain(list.chain, chain)) {
      scratch.last_regex_rules = i;
      return list;
    }
  }
  return fresh_regex_rules(state, chain);
}

// The leftmost match of the rules in `text`; at equal starts the rule met
// first in the walk wins.
std::optional<RegexMatch> leftmost_of_rules(std::string_view text, const ChainRegexRules& list,
                                            const StyleChain& chain) {
  std::optional<RegexMatch> best;
  for (const ChainRegexRules::Rule& rule : list.rules) {
    auto m = leftmost(*rule.re, text);
    if (!m || (best && best->offset <= m->first)) continue;
    best = RegexMatch{m->first, std::string(text.substr(m->first, m->second)), rule.index,
                      rule.recipe, chain};
  }
  return best;
}

bool known_matchless(const Scratch& scratch, const StyleChain& chain, std::string_view text) {
  for (const Scratch::MatchlessText& m : scratch.matchless)
    if (m.text.size() == text.size() && m.valid && lib::same_chain(m.chain, chain) &&
        std::memcmp(m.text.data(), text.data(), text.size()) == 0)
      return true;
  return false;
}

void remember_matchless(Scratch& scratch, const StyleChain& chain, std::string_view text) {
  Scratch::MatchlessText& m = scratch.matchless[scratch.next_matchless];
  scratch.next_matchless = (scratch.next_matchless + 1) % scratch.matchless.size();
  m.chain = chain;
  m.valid = true;
  m.text.assign(text);
}

// The search of one segment's text under its chain. A match cuts the run,
// whose pieces come back in the next run with the text before the match as
// a segment of its own. That text holds no match when no rule looks past a
// match's end: a match inside it would have been one in the whole text,
// further left. So it is kept, and not searched again under the same chain.
std::optional<RegexMatch> search_segment(RealizeState& state, std::string_view text,
                                         const StyleChain& chain, const ChainRegexRules& rules) {
  Scratch& scratch = *state.scratch;
  if (known_matchless(scratch, chain, text)) return std::nullopt;
  std::optional<RegexMatch> m = leftmost_of_rules(text, rules, chain);
  if (m && m->offset > 0 && !rules.looks_past)
    remember_matchless(scratch, chain, text.substr(0, m->offset));
  return m;
}

// The one-entry style list revoking `index`, stored once per realization:
// each output still gets a chain of its own, as its outer link is new.
const Styles& revocation_list(RealizeState& state, uint64_t index) {
  for (const auto& [revoked_index, list] : state.revocation_lists)
    if (revoked_index == index) return *list;
  Styles revocation;
  revocation.push_back(lib::Style(lib::Revocation{index}));
  const Styles& stored = state.arena.store_styles(std::move(revocation));
  state.revocation_lists.emplace_back(index, &stored);
  return stored;
}

bool smart_quote_double(const Value& v, const StyleChain& styles) {
  const auto& q = static_cast<const lib::SmartQuoteElem&>(*v.as_content().header);
  auto d = lib::field_get_or_style<&lib::SmartQuoteElem::double_>(q, styles);
  return d.value_or(true);
}

}  // namespace

bool chain_has_regex_rule(RealizeState& state, const StyleChain& chain) {
  return !regex_rules_of(state, chain).rules.empty();
}

std::optional<RegexMatch> find_regex_match(std::string_view text, const StyleChain& chain) {
  ChainRegexRules list;
  collect_regex_rules(chain, list);
  return leftmost_of_rules(text, list, chain);
}

std::optional<RegexMatch> find_regex_match(RealizeState& state, std::string_view text,
                                           const StyleChain& chain) {
  const ChainRegexRules& list = regex_rules_of(state, chain);
  if (list.rules.empty()) return std::nullopt;
  return leftmost_of_rules(text, list, chain);
}

// Whether any item of the run is under a chain with a regex rule: most
// runs are not, and then their text need not be gathered.
bool run_has_regex_rule(RealizeState& state, std::span<const ContentStylePair> items) {
  const StyleChain* checked = nullptr;
  for (const ContentStylePair& p : items) {
    if (checked && lib::same_chain(p.styles, *checked)) continue;
    if (chain_has_regex_rule(state, p.styles)) return true;
    checked = &p.styles;
  }
  return false;
}

namespace {

// Where a run's text stands after an item: spaces are dropped after a
// destructive or a space, and a line break takes back the space before it.
enum class At : uint8_t { Destructive, Supportive, Space };

// Appends a textual item's text to a run's text: a space, a line break, a
// smart quote as its plain character, or a text's own.
At append_run_text(std::string& text, const ContentStylePair& p) {
  const Value& v = *p.content;
  if (is<lib::SpaceElem>(v)) {
    text += ' ';
    return At::Space;
  }
  if (is<lib::LinebreakElem>(v)) {
    text += '\n';
    return At::Destructive;
  }
  if (is<lib::SmartQuoteElem>(v)) {
    text += smart_quote_double(v, p.styles) ? '"' : '\'';
    return At::Supportive;
  }
  support::expect(is<lib::TextElem>(v), "a textual run holds only textual elements");
  text += text_of(v).view();
  return At::Supportive;
}

// The text of a run as regex rules see it, gathered one segment (a stretch
// under one style chain) at a time: tags left out, spaces collapsed (none
// after a destructive or a space), a line break taking back the space
// before it, smart quotes as their plain characters.
class RunText {
 public:
  RunText(std::span<const ContentStylePair> items, std::string& text)
      : items_(items), text_(text) {}
  const std::string& text() const { return text_; }
  // The next segment: its range of the text and its chain; false at the end.
  bool next(size_t& from, size_t& to, StyleChain& chain) {
    for (; i_ < items_.size(); ++i_) {
      const ContentStylePair& p = items_[i_];
      const Value& v = *p.content;
      if (is_tag(v)) continue;
      const bool space = is<lib::SpaceElem>(v);
      if (space && at_ != At::Supportive) continue;
      // An item that ended the last segment comes back only to be appended.
      if (!resumed_) {
        if (is<lib::LinebreakElem>(v) && at_ == At::Space) text_.pop_back();
        if (!lib::same_chain(p.styles, current_)) {
          const bool ends_segment = text_.size() > base_;
          if (ends_segment) {
            from = base_;
            to = base_ = text_.size();
            chain = current_;
          }
          current_ = p.styles;
          if (ends_segment) {
            resumed_ = true;
            return true;
          }
        }
      }
      resumed_ = false;
      append(p);
    }
    if (text_.size() == base_) return false;
    from = base_;
    to = base_ = text_.size();
    chain = current_;
    return true;
  }

 private:
  void append(const ContentStylePair& p) { at_ = append_run_text(text_, p); }
  std::span<const ContentStylePair> items_;
  std::string& text_;
  size_t i_ = 0;
  size_t base_ = 0;
  StyleChain current_;
  At at_ = At::Destructive;
  bool resumed_ = false;
};

}  // namespace

std::optional<RegexMatch> find_regex_match_in_run(RealizeState& state,
                                                  std::span<const ContentStylePair> items) {
  if (!run_has_regex_rule(state, items)) return std::nullopt;
  // The realization's buffer, so each run's text does not grow a new one.
  std::string& text = state.scratch->run_text;
  text.clear();
  RunText run(items, text);
  size_t from = 0, to = 0;
  StyleChain chain;
  while (run.next(from, to, chain)) {
    const ChainRegexRules& rules = regex_rules_of(state, chain);
    if (rules.rules.empty()) continue;
    std::optional<RegexMatch> m =
        search_segment(state, std::string_view(text).substr(from, to - from), chain, rules);
    if (m) {
      m->offset += from;
      return m;
    }
  }
  return std::nullopt;
}

namespace {

// Makes the rule's output for `match`, whose start lies in `v` (the run's
// text from `start` to `end`), and visits it. `plain_text`, when given, is
// set when the output was text no show rule concerns, taken straight to
// grouping.
Done realize_match_output(RealizeState& state, const Value& v, size_t start, size_t end,
                          const RegexMatch& match, bool* plain_text = nullptr) {
  const size_t match_start = match.offset, match_end = match.offset + match.text.size();
  // Only a style list or a function receives the matched piece; any other
  // transformation is shown in its place as it is.
  const bool takes_piece = match.recipe->transform.is(lib::ValueKind::Styles) ||
                           match.recipe->transform.is(lib::ValueKind::Func);
  Value piece;
  if (takes_piece && end >= match_end && is_cuttable(v)) {
    piece = cut(state, v, match_start - start, match_end - start);
  } else if (takes_piece) {
    piece = lib::text_element_content(lib::Str(match.text));
    piece.set_span(v.span());
  }
  lib::CallContext context{std::nullopt, match.styles};
  LW_TRY(Value out, lib::apply_transformation(*match.recipe, state.engine, context,
                                              std::move(piece)));
  const StyleChain* outer = state.arena.store_chain(match.styles);
  const StyleChain chain(revocation_list(state, match.index), outer);
  const Value& stored = store(state, std::move(out));
  // Mostly plain text no rule concerns, taken to grouping without the
  // verdict over the chain's recipes.
  if (stored.is(lib::ValueKind::Content) && UnshownUnder(chain).skips(state, stored)) {
    if (plain_text) *plain_text = is<lib::TextElem>(stored);
    return visit_unshown(state, stored, chain);
  }
  return realize_visit(state, stored, chain);
}

// Whether the run rebuilt around `match`'s output, finished again, would
// find its next match where the rest of the match's segment alone gives
// it: the text before the output then holds none (no rule looks past a
// match's end), the output is text of its own chains under no regex rule,
// visited again as it lies, and what follows it joins the same run with
// the text it had (the match ends in a word, the output is a word).
bool output_keeps_run(RealizeState& state, size_t open, size_t out_begin, size_t finished,
                      std::string_view text, const RegexMatch& match, bool looks_past,
                      bool plain_text) {
  if (looks_past) return false;
  // An output that finished a grouping may have rebuilt the sink below it.
  if (state.finished_groupings != finished) return false;
  const char last = text[match.offset + match.text.size() - 1];
  if (last == ' ' || last == '\n') return false;
  if (state.open != open + 1 || state.groupings[open].rule != &textual_rule()) return false;
  // Text that went to grouping unshown is the one pair it left.
  if (plain_text && state.sink.size() == out_begin + 1)
    return !chain_has_regex_rule(state, state.sink.back().styles);
  bool any = false;
  std::optional<UnshownUnder> unshown;
  for (size_t i = out_begin; i < state.sink.size(); ++i) {
    const ContentStylePair& p = state.sink[i];
    if (is_tag(*p.content)) continue;
    if (!is<lib::TextElem>(*p.content) || chain_has_regex_rule(state, p.styles)) return false;
    if (!unshown || !lib::same_chain(unshown->chain(), p.styles)) unshown.emplace(p.styles);
    if (!unshown->skips(state, *p.content)) return false;
    any = true;
  }
  return any;
}

}  // namespace

Done realize_regex_match(RealizeState& state, std::span<const ContentStylePair> items,
                         const RegexMatch& match) {
  size_t match_start = match.offset, match_end = match.offset + match.text.size();
  size_t cursor = 0;
  bool made = false;
  RunVisits visits;
  for (const ContentStylePair& p : items) {
    const Value& v = *p.content;
    if (is_tag(v)) {
      LW_TRY_VOID(visits.visit(state, v, p.styles));
      continue;
    }
    size_t len = is_cuttable(v) ? text_of(v).view().size() : 1;
    size_t start = cursor, end = cursor + len;
    if (start < match_start) {
      if (end <= match_start) {
        LW_TRY_VOID(visits.visit(state, v, p.styles));
      } else {
        LW_TRY_VOID(
            visits.visit(state, store(state, cut(state, v, 0, match_start - start)), p.styles));
      }
    }
    if (match_start < end && !made) {
      made = true;
      LW_TRY_VOID(realize_match_output(state, v, start, end, match));
    }
    if (end > match_end) {
      if (start >= match_end) {
        LW_TRY_VOID(visits.visit(state, v, p.styles));
      } else {
        LW_TRY_VOID(
            visits.visit(state, store(state, cut(state, v, match_end - start, len)), p.styles));
      }
    }
    cursor = end;
  }
  return ok();
}

// Finishing the rebuilt run would gather it again and search every
// segment up to the next match, and visit all its items again, once for
// every match. Here each item is visited once and the text after a match
// alone is searched, as long as the rebuilt run is known to give the same.
SourceResult<bool> realize_regex_matches(RealizeState& state,
                                         std::span<const ContentStylePair> items,
                                         const RegexMatch& first) {
  TextLoan loan(state);
  RunText run(items, *loan);
  size_t seg_from = 0, seg_to = 0;
  StyleChain seg_chain;
  // The segments before the first match's were searched already.
  while (run.next(seg_from, seg_to, seg_chain) && seg_to <= first.offset) {
  }
  support::expect(seg_from <= first.offset && first.offset < seg_to,
                  "the first match lies in a segment of the run");
  const size_t open = state.open;
  // Whether every item visited so far went straight to grouping, as it
  // would again when the rebuilt run is visited.
  bool unshown_all = true;
  std::optional<UnshownUnder> unshown;
  auto visit = [&](const Value& v, const StyleChain& styles) -> Done {
    if (!unshown || !lib::same_chain(unshown->chain(), styles)) unshown.emplace(styles);
    if (!is_tag(v) && unshown->skips(state, v)) return visit_unshown(state, v, styles);
    unshown_all = unshown_all && is_tag(v);
    return realize_visit(state, v, styles);
  };
  std::optional<RegexMatch> match = first;
  bool made = false, going_on = true, plain_output = false;
  size_t out_begin = 0, finished = 0;
  // The match after `match`, or none; none with `going_on` false when the
  // rest goes over to the general path.
  auto next_match = [&]() -> std::optional<RegexMatch> {
    const bool looks_past = regex_rules_of(state, seg_chain).looks_past;
    going_on = going_on && unshown_all &&
               output_keeps_run(state, open, out_begin, finished, run.text(), *match, looks_past,
                                plain_output);
    if (!going_on) return std::nullopt;
    size_t from = match->offset + match->text.size();
    while (true) {
      const ChainRegexRules& rules = regex_rules_of(state, seg_chain);
      if (!rules.rules.empty() && from < seg_to) {
        std::string_view rest = std::string_view(run.text()).substr(from, seg_to - from);
        if (std::optional<RegexMatch> m = leftmost_of_rules(rest, rules, seg_chain)) {
          m->offset += from;
          return m;
        }
      }
      if (!run.next(seg_from, seg_to, seg_chain)) return std::nullopt;
      from = seg_from;
    }
  };
  size_t cursor = 0;
  for (const ContentStylePair& p : items) {
    const Value& v = *p.content;
    if (is_tag(v)) {
      LW_TRY_VOID(visit(v, p.styles));
      continue;
    }
    const size_t len = is_cuttable(v) ? text_of(v).view().size() : 1;
    const size_t start = cursor, end = cursor + len;
    cursor = end;
    // The item's text before `from` is visited or was matched.
    size_t from = 0;
    while (true) {
      if (match && made) {
        const size_t match_end = match->offset + match->text.size();
        if (end <= match_end) break;
        if (match_end > start) from = match_end - start;
        match = going_on ? next_match() : std::nullopt;
        made = false;
      }
      if (!match || match->offset >= end) {
        if (from == 0) {
          LW_TRY_VOID(visit(v, p.styles));
        } else {
          LW_TRY_VOID(visit(store(state, cut(state, v, from, len)), p.styles));
        }
        break;
      }
      if (start + from < match->offset) {
        LW_TRY_VOID(visit(store(state, cut(state, v, from, match->offset - start)), p.styles));
      }
      out_begin = state.sink.size();
      finished = state.finished_groupings;
      plain_output = false;
      LW_TRY_VOID(realize_match_output(state, v, start, end, *match, &plain_output));
      made = true;
    }
  }
  // A match at the run's end was not yet checked.
  if (match && made && going_on) {
    const bool looks_past = regex_rules_of(state, seg_chain).looks_past;
    going_on = output_keeps_run(state, open, out_begin, finished, run.text(), *match, looks_past,
                                plain_output);
  }
  return going_on && unshown_all && state.open == open + 1 &&
         state.groupings[open].rule == &textual_rule();
}

}  // namespace orvel::realize
