// The state of one realization and the operations its parts call on each
// other. Private to the library.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/native_show_rules.h"
#include "orvel-library/foundations/realization.h"
#include "orvel-library/foundations/target.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/layout/locator.h"
#include "orvel-library/model/emph.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/text/text_elem.h"
#include "element_run.h"

namespace orvel::library {
class RegexRecord;
}  // namespace orvel::library

namespace orvel::realize {

using library::ContentStylePair;
using library::DiagList;
using library::ElementRecord;
using library::EngineContext;
using library::RealizationArena;
using library::RealizationKind;
using library::SourceResult;
using library::SpanBits;
using library::StyleChain;
using library::Styles;
using library::Value;

using Sink = std::vector<ContentStylePair>;
using Done = SourceResult<std::monostate>;
inline Done ok() { return std::monostate{}; }

struct RealizeState;

// The row of a table of 2^Bits rows for a record. Records lie at regular
// strides, so the address is mixed (its product with a large odd
// constant) and the top bits pick the row.
template <unsigned Bits>
inline size_t record_row(const ElementRecord* e) {
  return static_cast<size_t>((static_cast<uint64_t>(reinterpret_cast<uintptr_t>(e)) * 0x9E3779B97F4A7C15ull) >>
                             (64 - Bits));
}

// How a grouping rule sees an element.
enum class Class : uint8_t { Member = 0, Interior = 1, BlockMember = 2, Foreign = 3 };

struct GroupingRule {
  Class (*classify)(const Value& content);
  // Whether styles for elements of this type end the grouping.
  bool (*interrupted_by)(const ElementRecord* element);
  Done (*finish)(RealizeState& state, size_t start);
  uint8_t priority;
  // Tags stay inside the grouping; otherwise they are visited after it.
  bool tags;
  // The rule's column in the classes remembered per element type.
  uint8_t slot;
};

inline constexpr size_t kGroupingRuleCount = 6;

// The class of one element type under every grouping rule, for the types
// whose class does not depend on the element's fields.
struct ElementClasses {
  const ElementRecord* elem = nullptr;
  std::array<Class, kGroupingRuleCount> classes{};
  // The slots of the rules the type is a member under, a bit each: most
  // types are a member under none, and then no rule need be asked.
  uint8_t members = 0;
};
// A type's classes are facts of its record, the same for every
// realization, so each thread keeps one table of them (two ways for each
// of 16 rows) instead of every realization classifying afresh.
ElementClasses* thread_element_classes();

struct Grouping {
  size_t start = 0;
  const GroupingRule* rule = nullptr;
  bool interrupted = false;
  bool has_block_members = false;
};

inline constexpr size_t kMaxGroupingFinishes = 512;
inline constexpr uint64_t kMaxShowRuleDepth = 64;

// The recipes of one chain, innermost first, each with its selector (null
// when it has none or it is not a selector value) and, for a selector of
// one element, that element, so the walk rejects others without touching
// the selector.
struct ChainRecipes {
  struct Entry {
    const library::Recipe* recipe;
    const library::Selector* selector;
    const ElementRecord* element;
  };
  StyleChain chain;
  bool valid = false;
  std::vector<Entry> entries;
  // The rows (`record_row<6>`) of the elements named by one-element
  // selectors, and whether any other selector is present: an element whose
  // row is unmarked, with no other selector, matches no entry.
  uint64_t named_rows = 0;
  bool other_selectors = false;
  // The export target the chain is in, for the native rules.
  library::Target target = library::Target::Paged;
  // For the last few element types walked, the entries that can match one
  // (those naming its type and those with any other selector), innermost
  // first: a chain of many rules names mostly other types, whose entries a
  // walk would otherwise pass over one by one for every element.
  struct ForElement {
    const ElementRecord* elem = nullptr;
    std::vector<uint32_t> entries;
  };
  mutable std::array<ForElement, 4> for_elements{};
  mutable size_t next_for_element = 0;
  const std::vector<uint32_t>& entries_for(const ElementRecord* elem) const;
};

// The regex rules a search under one chain tries, innermost first, each
// with its index; rules revoked in the chain are left out.
struct ChainRegexRules {
  struct Rule {
    const library::RegexRecord* re;
    const library::Recipe* recipe;
    uint64_t index;
  };
  StyleChain chain;
  bool valid = false;
  // Whether a rule may hang on what follows a match (see `search_segment`).
  bool looks_past = false;
  std::vector<Rule> rules;
};

// A native show rule looked up, by element and target.
struct NativeRule {
  const ElementRecord* elem = nullptr;
  library::Target target = library::Target::Paged;
  library::NativeShowRuleFn rule = nullptr;
};

// What a realization works in besides its sink: lists and buffers that
// only keep their room from one realization to the next. Each thread keeps
// one, which a realization borrows whole; a realization nested in another
// finds it taken and makes its own.
struct Scratch {
  // The native show rules last looked up in the registry numbered
  // `native_serial` (see `NativeShowRules::serial`): the registry is a hash
  // map asked for nearly every element type, and a short realization met
  // each type afresh. Cleared when a realization's registry is another.
  std::array<NativeRule, 32> native_rules{};
  uint64_t native_serial = 0;

  // The recipe lists of the last few chains the show rules were checked
  // under: consecutive elements mostly share a chain, and a paragraph's
  // words alternate between a handful.
  std::array<ChainRecipes, 4> recipe_lists{};
  size_t next_recipe_list = 0;
  // Vectors for the stretches grouping lifts out of the sink, kept for
  // reuse: steps nest, so each borrows its own (see `SinkLoan`).
  std::vector<Sink> spare_sinks;
  // The location sets of a grouping's edge tags, cleared for each use.
  std::array<std::vector<library::Location>, 3> edge_locations;
  // The text of the textual run searched for regex matches.
  std::string run_text;
  // Texts of runs whose matches are being realized, kept for reuse: the
  // rules' outputs realize runs of their own meanwhile.
  std::vector<std::string> spare_texts;
  // The texts before the last few regex matches, known to hold none under
  // their chain: a run cut at a match comes back with that text as a
  // segment of its own (see `search_segment`).
  struct MatchlessText {
    StyleChain chain;
    bool valid = false;
    std::string text;
  };
  std::array<MatchlessText, 4> matchless{};
  size_t next_matchless = 0;
  // The regex rules of the last few chains searched: a run's words share
  // one chain, and each rule's output adds one with a revocation.
  std::array<ChainRegexRules, 4> regex_rules{};
  size_t next_regex_rules = 0;
  size_t last_regex_rules = 0;
  // The room the sink of the last document realized here ended with: the
  // next one is mostly the same document in the next layout pass, and
  // reserving it at once spares copying every pair at each doubling.
  size_t document_room = 0;
};

struct RealizeState {
  // Borrows this thread's scratch, handed back on destruction, so a
  // realization neither sets up nor allocates afresh what the last one had.
  RealizeState(RealizationKind k, void* p, EngineContext& e, library::SplitLocator& l,
               RealizationArena& a);
  ~RealizeState();
  RealizeState(const RealizeState&) = delete;
  RealizeState& operator=(const RealizeState&) = delete;
  RealizationKind kind;
  void* payload;
  EngineContext& engine;
  library::SplitLocator& locator;
  RealizationArena& arena;
  Sink sink;
  std::span<const GroupingRule* const> rules;
  std::array<Grouping, 3> groupings{};
  size_t open = 0;
  bool top_level = false;
  bool after_paragraph = false;
  bool had_paragraph_break = false;
  // The arena slot a finisher just stored its new element in, holding the
  // only reference to it; the next visit alone may take the element from
  // the slot instead of copying it (see `visit_made`).
  const Value* made = nullptr;
  // The chain last stored by realize_styled, to reuse while it is the same.
  const StyleChain* last_stored_outer = nullptr;
  // The library's registry of native show rules (null when it has none),
  // fetched at the first lookup: each fetch was a call through the world.
  const library::NativeShowRules* native_registry = nullptr;
  bool native_registry_fetched = false;
  // Every element is classified under several rules, and a document has
  // few element types: their classes, from this thread's table.
  ElementClasses* classes;
  // The settable fields of the last paragraph materialized with none of
  // them given, and the chain they were read from: the next such paragraph
  // under the same chain takes them instead of reading the chain again.
  // They point at the defaults all chains setting none share, or at
  // `own_paragraph_fields`: a realization mostly sees the defaults alone,
  // and copying them in was a fixed part of its cost.
  const library::ParElem* paragraph_fields = nullptr;
  std::optional<library::ParElem> own_paragraph_fields;
  StyleChain paragraph_fields_chain;
  // The data-hash stream of those fields, once checked against a full hash
  // (the defaults' or `own_paragraph_fields_stream`).
  const utils::Hasher* paragraph_fields_stream = nullptr;
  std::optional<utils::Hasher> own_paragraph_fields_stream;
  // That stream's own hash, which names it where materialized hashes are
  // remembered.
  std::optional<utils::Hash128> paragraph_fields_stream_name;
  bool paragraph_fields_stream_tried = false;
  // The texts of the pieces regex matches cut, a few dozen to an
  // allocation: most are parts of a sentence.
  utils::EcoVec<char>::Run cut_texts{64, SIZE_MAX};
  // The pieces themselves, and the tags of located elements: two for each.
  ElementRun<library::TextElem> cut_pieces;
  ElementRun<library::TagElem> tags;
  // Paragraphs: each is made by grouping and copied once more when its
  // start tag is made (see `prepare_element`).
  ElementRun<library::ParElem> paragraphs;
  // The sequences their bodies mostly are.
  ElementRun<library::SequenceElem> bodies;
  // Strong and emphasized text: preparation copies each twice.
  ElementRun<library::StrongElem> strongs;
  ElementRun<library::EmphElem> emphs;
  // The revocation lists stored for regex rule outputs, by the index they
  // revoke (see `realize_regex_match`).
  std::vector<std::pair<uint64_t, const Styles*>> revocation_lists;
  // How many groupings were finished so far: a regex rule's output that
  // finished none left the groupings open before it as they were.
  size_t finished_groupings = 0;
  // Set just before the textual run about to be closed is finished, when
  // it is known to hold no regex match (see `realize_regex_matches`).
  bool run_without_match = false;
  // The last regex rule output a paragraph's body styled with its
  // revocation (see `paragraph_body`).
  struct RevokedOutput {
    const library::ContentHeader* output = nullptr;
    const Styles* revocation = nullptr;
    SpanBits span = library::kDetachedSpan;
    Value styled;
  };
  RevokedOutput last_revoked_output;
  // The thread's scratch, or `own` while a realization further out on the
  // thread holds that.
  Scratch* scratch;
  std::unique_ptr<Scratch> own;
};

// The slot of a ring of kept per-chain lists that a fresh list takes: the
// one next in turn, passing over `keep` (the list it is made from, which
// must stay whole while it is read).
template <class List, std::size_t N>
std::size_t take_ring_slot(std::array<List, N>& ring, std::size_t& next,
                           const List* keep = nullptr) {
  std::size_t slot = next;
  if (&ring[slot] == keep) slot = (slot + 1) % N;
  next = (slot + 1) % N;
  return slot;
}

// A thing borrowed from one of the realization's spare lists for one step
// (a sink, a run's text), handed back empty with its room when the step
// ends.
template <class T, std::vector<T> Scratch::*Spares>
class SpareLoan {
 public:
  explicit SpareLoan(RealizeState& state) : state_(state) {
    std::vector<T>& spares = state.scratch->*Spares;
    if (!spares.empty()) {
      item_ = std::move(spares.back());
      spares.pop_back();
    }
  }
  ~SpareLoan() {
    item_.clear();
    (state_.scratch->*Spares).push_back(std::move(item_));
  }
  SpareLoan(const SpareLoan&) = delete;
  SpareLoan& operator=(const SpareLoan&) = delete;
  T& operator*() { return item_; }
  T* operator->() { return &item_; }

 private:
  RealizeState& state_;
  T item_;
};

using SinkLoan = SpareLoan<Sink, &Scratch::spare_sinks>;
// A string for a run's text while its matches are realized.
using TextLoan = SpareLoan<std::string, &Scratch::spare_texts>;

// Appends a pair to the sink, its chain copied once into place: a pair
// built in braces and pushed copies the chain's words twice. Only while
// there is room: growing would free what `styles` may point into (a pair
// of the sink itself), which a pair built first has copied.
inline void append_pair(Sink& sink, const Value& content, const StyleChain& styles) {
  if (sink.size() == sink.capacity()) return sink.push_back({&content, styles});
  ContentStylePair& p = sink.emplace_back();
  p.content = &content;
  p.styles = styles;
}

inline const ElementRecord* elem_of(const Value& v) { return v.as_content().elem; }

// Whether the chain's innermost link holds revocations alone, as a regex
// rule's output gets: the chain then has the recipes and properties of its
// outer chain, and its lists derive from that one's.
inline bool adds_only_revocations(const StyleChain& chain) {
  if (!chain.outer() || chain.size() == 0) return false;
  for (size_t i = 0; i < chain.size(); ++i)
    if (!chain.begin()[i].revocation()) return false;
  return true;
}
// Whether the chain's innermost link holds no recipe and no revocation:
// its recipes and regex rules are then its outer chain's, with the same
// indices (a rule's index counts the recipes of the whole chain).
inline bool adds_no_rules(const StyleChain& chain) {
  if (!chain.outer()) return false;
  for (size_t i = 0; i < chain.size(); ++i)
    if (!chain.begin()[i].property()) return false;
  return true;
}
// The record of `E`, fetched once: `element_record` is an out-of-line call
// with its own guard, and the classifiers ask for several records per
// element. Fetched while the program starts, so that a read needs no guard
// of its own (a function's static checks one on every call); nothing
// realizes before main. Written once and only read after, so threads
// share it safely.
template <class E>
inline const ElementRecord* const kRecordOf = &library::element_record<E>();
template <class E>
[[gnu::always_inline]] inline const ElementRecord* record_of() {
  return kRecordOf<E>;
}
template <class E>
[[gnu::always_inline]] inline bool is(const Value& v) {
  return v.as_content().elem == record_of<E>();
}
// For elements not yet declared in the library, known by their unique name.
inline bool is_named(const Value& v, std::string_view name) {
  return v.as_content().elem->name == name;
}
inline bool is_tag(const Value& v) { return is<library::TagElem>(v); }

// A new element of type E filled by `fill(E&)` where it is allocated:
// `make_content` takes the element by value and moves it twice more.
template <class E, class Fill>
Value content_made_in_place(Fill&& fill) {
  library::Rc<E> e = library::make_rc<E>();
  fill(*e);
  return Value::content(library::Rc<library::ContentHeader>(std::move(e)), record_of<E>(),
                        library::kDetachedSpan);
}

// The driver.
Done realize_visit(RealizeState& state, const Value& content, const StyleChain& styles);
const Value& store(RealizeState& state, Value&& content);

// The steps of a visit after the show rules left `content` alone: a
// sequence's children, styled content, or grouping and the sink.
Done visit_unhandled(RealizeState& state, const Value& content, const StyleChain& styles);

// Visits an element a finisher just made, stored in the arena.
Done visit_made(RealizeState& state, Value made, const StyleChain& styles);

// Show rules: handled, not handled, or errors. `made`: `content` is the
// arena slot `visit_made` filled, which preparation may take over.
SourceResult<bool> apply_show_rules(RealizeState& state, const Value& content,
                                    const StyleChain& styles, bool made);

// The children of one sequence under one chain: most are words and spaces
// that no show rule can concern there, whose visit then goes straight to
// grouping. The chain's facts are fetched once, at the first candidate.
class UnshownUnder {
 public:
  explicit UnshownUnder(const StyleChain& styles) : styles_(styles) {}
  // True when applying the show rules would leave `child` to the later
  // steps untouched: no math step, no rule or native rule for it, nothing
  // to prepare, not a sequence or styled content.
  bool skips(RealizeState& state, const Value& child);
  // The same for any content, sequences and styled content too: true when
  // its visit would go straight to `visit_unhandled`.
  bool leaves_alone(RealizeState& state, const Value& child);
  const StyleChain& chain() const { return styles_; }

 private:
  const StyleChain& styles_;
  bool fetched_ = false;
  bool any_rule_ = false;  // a selector other than one element's
  uint64_t named_rows_ = 0;
  library::Target target_ = library::Target::Paged;
  // The last two element types found unshown, with no native rule.
  std::array<const ElementRecord*, 2> unshown_{};
};

// Steps after the show rules for content they left alone: grouping, the
// filter rules, the sink.
Done visit_unshown(RealizeState& state, const Value& content, const StyleChain& styles);

// Visits the items of a run, mostly under one chain, taking those no show
// rule concerns straight to grouping. The chains handed in must outlive it.
class RunVisits {
 public:
  Done visit(RealizeState& state, const Value& content, const StyleChain& styles);

 private:
  std::optional<UnshownUnder> unshown_;
};

// Children [from, to) of a sequence, each through the show rules unless
// none concerns it; stops at the first error.
Done visit_children(RealizeState& state, const library::EcoVec<Value>& items, size_t from,
                    size_t to, const StyleChain& styles);

// A long sequence of the document realized in parts, each found in or
// kept for later compiles; false when the sequence does not qualify, and
// the caller visits its children itself.
SourceResult<bool> realize_in_parts(RealizeState& state, const Value& sequence,
                                    const StyleChain& styles);

// Styled content; `local` is borrowed, or stored in the arena by the caller.
Done realize_styled(RealizeState& state, const Value& child, const Styles& local,
                    const StyleChain& outer);

// Grouping.
const GroupingRule& paragraph_rule();
const GroupingRule& textual_rule();
std::span<const GroupingRule* const> rules_for(RealizationKind kind);
SourceResult<bool> apply_grouping_rules(RealizeState& state, const Value& content,
                                        const StyleChain& styles);
Done interrupt_groupings(RealizeState& state, const ElementRecord* element);
Done finish_innermost_grouping(RealizeState& state);
// The fragment whose only open grouping is a paragraph preceded by nothing
// but tags and HTML elements outside the paragraph set.
bool fully_inline_so_far(const RealizeState& state);
bool is_block_html(const Value& content);

// Text show rules.
struct RegexMatch {
  size_t offset = 0;
  std::string text;
  uint64_t index = 0;
  const library::Recipe* recipe = nullptr;
  StyleChain styles;
};
std::optional<RegexMatch> find_regex_match(std::string_view text, const StyleChain& chain);
// The same, with the chain's rules from the realization's few cached lists.
std::optional<RegexMatch> find_regex_match(RealizeState& state, std::string_view text,
                                           const StyleChain& chain);
std::optional<RegexMatch> find_regex_match_in_run(RealizeState& state,
                                                  std::span<const ContentStylePair> items);
Done realize_regex_match(RealizeState& state, std::span<const ContentStylePair> items,
                         const RegexMatch& match);
// The same for a textual run whose spaces are collapsed and whose first
// match is `first`, going on to its later matches while that is known to
// give what finishing the rebuilt run again would. True when the run was
// handled whole: its pieces then lie as one textual run in the innermost
// grouping, opened over the ones open before, and hold no further match,
// so that it can be closed without a search.
// False when it went over to the general path after some match, whose
// rebuilt run the caller finishes again.
SourceResult<bool> realize_regex_matches(RealizeState& state,
                                         std::span<const ContentStylePair> items,
                                         const RegexMatch& first);
bool chain_has_regex_rule(RealizeState& state, const StyleChain& chain);
// Whether any item of the run is under a chain with a regex rule.
bool run_has_regex_rule(RealizeState& state, std::span<const ContentStylePair> items);

// Space collapsing over sink[start..].
void collapse_spaces(Sink& sink, size_t start);

DiagList grouping_depth_error(SpanBits span);

}  // namespace orvel::realize
