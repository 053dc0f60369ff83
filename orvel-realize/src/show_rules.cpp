// Show-rule application: the verdict over the chain's recipes, preparing an
// element the first time realization meets it (location, show styles,
// derived fields, materialized properties, tags), one show step, and the
// visit of its result under the show-set styles.
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "orvel-library/foundations/context.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/native_show_rules.h"
#include "orvel-library/foundations/show_rule.h"
#include "orvel-library/foundations/target.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/layout/engine_locator.h"
#include "orvel-library/introspection/selector.h"
#include "element_keys.h"
#include "paragraph_hashes.h"
#include "state.h"

namespace orvel::realize {

using library::Capability;
using library::ContentRef;
using library::NativeShowRuleFn;
using library::Recipe;
using library::Style;
using library::Tag;

namespace {

constexpr size_t kPreparedBit = 0;

struct Step {
  const Recipe* recipe = nullptr;
  uint64_t index = 0;
  NativeShowRuleFn native = nullptr;
  explicit operator bool() const { return recipe || native; }
};

struct Tags {
  Value start;
  Value end;
};

const library::Selector* selector_of(const Recipe& r) {
  if (!r.selector) return nullptr;
  const auto* s = library::dyn_cast<library::SelectorValue>(*r.selector);
  return s ? &s->selector : nullptr;
}

// Selectors no element matches (`selector_matches` answers false for every
// one): a regex rule applies to textual runs, the others only in queries.
bool matches_no_element(const library::Selector& s) {
  switch (s.kind()) {
    case library::SelectorKind::Regex:
    case library::SelectorKind::Before:
    case library::SelectorKind::After:
    case library::SelectorKind::Within:
      return true;
    default:
      return false;
  }
}

library::Target current_target(const StyleChain& styles) {
  auto t = library::element_detail::lookup<library::TargetElem, 0>(styles);
  return t ? *t : library::Target::Paged;
}

const ChainRecipes& chain_recipes(RealizeState& state, const StyleChain& chain);

// Whether the chain's innermost link sets the export target.
bool sets_target(const StyleChain& chain) {
  const ElementRecord* target = record_of<library::TargetElem>();
  for (size_t i = 0; i < chain.size(); ++i)
    if (const library::Property* p = chain.begin()[i].property(); p && p->element == target)
      return true;
  return false;
}

// The chain's recipes, into the cached list next in turn: out of line, so
// that the common answer from the cache stays small.
[[gnu::noinline]] const ChainRecipes& fresh_chain_recipes(RealizeState& state,
                                                          const StyleChain& chain) {
  Scratch& scratch = *state.scratch;
  // A regex rule's output: revocations hold no recipe, so its list is its
  // outer chain's, which the run it came from mostly has in the cache. Not
  // copied into a slot of its own, which would push out the run's lists
  // for a chain asked about only while its one output is visited.
  if (adds_only_revocations(chain)) return chain_recipes(state, *chain.outer());
  // Properties alone, as the styled output of a native rule adds: the list
  // is the outer chain's, unless the link sets the target. Each such output
  // has a chain of its own, so a slot of its own would mostly be used once.
  if (adds_no_rules(chain) && !sets_target(chain)) return chain_recipes(state, *chain.outer());
  const size_t slot = take_ring_slot(scratch.recipe_lists, scratch.next_recipe_list);
  ChainRecipes& list = scratch.recipe_lists[slot];
  list.chain = chain;
  list.valid = true;
  list.entries.clear();
  list.named_rows = 0;
  list.other_selectors = false;
  for (ChainRecipes::ForElement& e : list.for_elements) e.elem = nullptr;
  list.next_for_element = 0;
  for (const StyleChain* link = &chain; link; link = link->outer())
    for (size_t i = link->size(); i-- > 0;)
      if (const Recipe* recipe = link->begin()[i].recipe()) {
        const library::Selector* selector = selector_of(*recipe);
        // Kept for the count, but never a candidate.
        if (selector && matches_no_element(*selector)) selector = nullptr;
        const ElementRecord* element =
            selector && selector->kind() == library::SelectorKind::Elem ? selector->element() : nullptr;
        list.entries.push_back({recipe, selector, element});
        if (element)
          list.named_rows |= uint64_t{1} << record_row<6>(element);
        else if (selector)
          list.other_selectors = true;
      }
  list.target = current_target(chain);
  return list;
}

}  // namespace

const std::vector<uint32_t>& ChainRecipes::entries_for(const ElementRecord* elem) const {
  for (const ForElement& e : for_elements)
    if (e.elem == elem) return e.entries;
  ForElement& e = for_elements[take_ring_slot(for_elements, next_for_element)];
  e.elem = elem;
  e.entries.clear();
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].selector && (!entries[i].element || entries[i].element == elem))
      e.entries.push_back(static_cast<uint32_t>(i));
  return e.entries;
}

namespace {

// The chain's recipes innermost first, from the realization's few cached
// lists when the chain is one of them (the same links).
const ChainRecipes& chain_recipes(RealizeState& state, const StyleChain& chain) {
  for (ChainRecipes& list : state.scratch->recipe_lists)
    if (list.valid && library::same_chain(list.chain, chain)) return list;
  return fresh_chain_recipes(state, chain);
}

// The world, and with it the registry, stays the same for the whole
// realization; the answers kept on the thread hold while the registry is
// the one they were found in.
[[gnu::noinline]] void fetch_native_registry(RealizeState& state) {
  state.native_registry_fetched = true;
  if (state.engine.world) state.native_registry = state.engine.world->get().library().show_rules;
  const uint64_t serial = state.native_registry ? state.native_registry->serial() : 0;
  Scratch& scratch = *state.scratch;
  if (scratch.native_serial == serial) return;
  scratch.native_serial = serial;
  for (NativeRule& r : scratch.native_rules) r = NativeRule{};
}

NativeShowRuleFn native_rule_for(RealizeState& state, const ElementRecord* element,
                                 library::Target target) {
  if (!state.native_registry_fetched) fetch_native_registry(state);
  // Two ways per row: a paragraph's few element types still collided in
  // eight rows, and every collision asked the registry again.
  NativeRule* set = state.scratch->native_rules.data() + 2 * record_row<4>(element);
  for (size_t way = 0; way < 2; ++way)
    if (set[way].elem == element && set[way].target == target) return set[way].rule;
  set[1] = set[0];
  set[0] = {element, target,
            state.native_registry ? state.native_registry->find(element, target) : nullptr};
  return set[0].rule;
}

// A tag element filled where it is allocated, marked before it is made,
// so the new content is not asked whether it is shared.
template <class Fill>
Value prepared_tag(RealizeState& state, bool introspect, bool tagged, Fill&& fill) {
  library::Rc<library::ContentHeader> made = state.tags.make();
  auto& e = static_cast<library::TagElem&>(*made);
  e.tag.introspectable = introspect;
  e.tag.tagged = tagged;
  fill(e.tag);
  e.lifecycle.insert(kPreparedBit);
  return Value::content(std::move(made), record_of<library::TagElem>(), library::kDetachedSpan);
}

struct Introspection {
  bool introspect = false;
  bool tagged = false;
  // The key of the element as it came, which only a located element uses
  // (for its location and its end tag): others are not hashed at all.
  utils::Hash128 key;
};

// Taken before the element is copied for preparation: the data hash the
// key needs then stays on the shared element, so a later realization of
// the same content (the next layout pass) finds it, and the copy keeps it.
// `paragraph`: the paragraph's remembered hashes, when it has them.
Introspection introspection_of(const Value& elem, const std::optional<ParagraphHashId>& paragraph) {
  ContentRef c = elem.as_content();
  Introspection out;
  out.introspect = c.elem->has(Capability::Locatable) || c.header->label.has_value() ||
                   c.header->location.has_value();
  out.tagged = c.elem->has(Capability::Tagged);
  if (out.introspect || out.tagged) {
    if (!paragraph) {
      out.key = element_key(elem);
      return out;
    }
    if (std::optional<utils::Hash128> key = remembered_key(*paragraph)) {
      out.key = *key;
      return out;
    }
    utils::Hasher h;
    library::hash_content(h, c);
    out.key = h.finish();
    remember_key(*paragraph, out.key);
  }
  return out;
}

bool paragraph_fields_unset(const library::ParElem& p) {
  return !p.leading && !p.spacing && !p.justify && !p.justification_limits && !p.linebreaks &&
         !p.first_line_indent && !p.hanging_indent;
}

// Names every settable field (all but the body): a paragraph given them
// all is materialized.
static_assert(library::element_detail::kFieldCount<library::ParElem> == 8);
void copy_paragraph_fields(library::ParElem& to, const library::ParElem& from) {
  to.leading = from.leading;
  to.spacing = from.spacing;
  to.justify = from.justify;
  to.justification_limits = from.justification_limits;
  to.linebreaks = from.linebreaks;
  to.first_line_indent = from.first_line_indent;
  to.hanging_indent = from.hanging_indent;
}

std::optional<utils::Hasher> paragraph_fields_stream_of(const library::ParElem& par,
                                                        utils::Hash128& full);

// Whether any link of the chain holds a paragraph property: without one,
// every settable field materializes to its default.
bool sets_paragraph_property(const StyleChain& chain) {
  const ElementRecord* par = record_of<library::ParElem>();
  for (const StyleChain* link = &chain; link; link = link->outer())
    for (size_t i = 0; i < link->size(); ++i)
      if (const library::Property* p = link->begin()[i].property(); p && p->element == par)
        return true;
  return false;
}

// The fields of a paragraph materialized under a chain that sets none of
// them, and their data-hash stream: the same for every such chain, so
// taken once from a sample instead of once per realization.
struct DefaultParagraphFields {
  Value sample;
  std::optional<utils::Hasher> stream;
  // The stream's own hash (see `fields_stream_name`), when there is one.
  std::optional<utils::Hash128> stream_name;
  const library::ParElem& fields() const {
    return static_cast<const library::ParElem&>(*sample.as_content().header);
  }
};

const DefaultParagraphFields& default_paragraph_fields() {
  static const DefaultParagraphFields fields = [] {
    DefaultParagraphFields out;
    out.sample = content_made_in_place<library::ParElem>(
        [](library::ParElem& par) { par.body = library::ContentValue{library::empty_content()}; });
    for (const library::FieldRecord& field : record_of<library::ParElem>()->fields)
      if (field.materialize) field.materialize(out.sample, StyleChain());
    utils::Hash128 full;
    out.stream = paragraph_fields_stream_of(out.fields(), full);
    if (out.stream) out.stream_name = out.stream->finish();
    return out;
  }();
  return fields;
}

// Materializes a paragraph none of whose settable fields is given: they
// hang on the chain alone, so one under the chain of the last such
// paragraph takes that one's. A chain with show-set styles is left out: its
// innermost link belongs to the caller's frame, so another may later sit
// at the same place with other styles. True when the paragraph's fields
// are then the remembered ones.
bool materialize_paragraph(RealizeState& state, Value& elem, const StyleChain& chained,
                           bool own_chain) {
  auto& par = static_cast<library::ParElem&>(*library::make_content_unique(elem));
  const bool plain = own_chain && paragraph_fields_unset(par);
  const bool taken = plain && state.paragraph_fields &&
                     library::same_chain(state.paragraph_fields_chain, chained);
  if (taken) {
    par.ContentHeader::hash.clear();
    copy_paragraph_fields(par, *state.paragraph_fields);
    return true;
  }
  if (plain && !sets_paragraph_property(chained)) {
    const DefaultParagraphFields& defaults = default_paragraph_fields();
    par.ContentHeader::hash.clear();
    copy_paragraph_fields(par, defaults.fields());
    state.paragraph_fields = &defaults.fields();
    state.paragraph_fields_chain = chained;
    state.paragraph_fields_stream = defaults.stream ? &*defaults.stream : nullptr;
    state.paragraph_fields_stream_name = defaults.stream_name;
    state.paragraph_fields_stream_tried = true;
    return true;
  }
  for (const library::FieldRecord& field : elem.as_content().elem->fields)
    if (field.materialize) field.materialize(elem, chained);
  if (plain) {
    if (!state.own_paragraph_fields) state.own_paragraph_fields.emplace();
    copy_paragraph_fields(*state.own_paragraph_fields,
                          static_cast<const library::ParElem&>(*elem.as_content().header));
    state.paragraph_fields = &*state.own_paragraph_fields;
    state.paragraph_fields_chain = chained;
    state.paragraph_fields_stream = nullptr;
    state.paragraph_fields_stream_name.reset();
    state.paragraph_fields_stream_tried = false;
  }
  return plain;
}

// The first bytes a stream takes, by the engine hasher's writing
// conventions, in a fixed room: a paragraph's fields and its body's header
// need a few hundred.
class StreamBytes final : public utils::DynHasher {
 public:
  void write_u8(uint8_t v) override { append(&v, 1); }
  void write_u64(uint64_t v) override { append(&v, 8); }
  void write_hash(utils::Hash128 h) override {
    write_u64(h.lo);
    write_u64(h.hi);
  }
  void write_len(uint64_t n) override { write_u64(n); }
  void write_str(std::string_view text) override {
    append(text.data(), text.size());
    write_u8(0xFF);
  }
  // The bytes, unless they overflowed the room.
  std::optional<std::string_view> bytes() const {
    if (overflow_) return std::nullopt;
    return std::string_view(bytes_.data(), size_);
  }

 private:
  void append(const void* data, size_t n) {
    if (n > bytes_.size() - size_) {
      overflow_ = true;
      return;
    }
    std::memcpy(bytes_.data() + size_, data, n);
    size_ += n;
  }
  std::array<char, 1024> bytes_;
  size_t size_ = 0;
  bool overflow_ = false;
};

// A paragraph's data hash from the stream of its fields alone: the body is
// its last field.
utils::Hash128 resume_with_body(const utils::Hasher& fields, const library::ParElem& par) {
  utils::Hasher h = fields;
  library::hash_content(h, par.body.v.as_content());
  return h.finish();
}

// The data-hash stream of a paragraph's fields alone, gathered as bytes
// once: hashed whole they are its data hash (the same feed its element
// record gives the hasher), and the bytes before its body's are the fields'
// part. Kept only if the plain hasher's feed of the body after it gives the
// same hash; `full` is that hash.
std::optional<utils::Hasher> paragraph_fields_stream_of(const library::ParElem& par,
                                                        utils::Hash128& full) {
  StreamBytes whole, body;
  record_of<library::ParElem>()->hash(par, whole);
  library::hash_content_dyn(body, par.body.v.as_content());
  std::optional<std::string_view> w = whole.bytes(), b = body.bytes();
  if (!w || !b || !w->ends_with(*b)) return std::nullopt;
  utils::Hasher fields;
  fields.write_bytes(w->data(), w->size() - b->size());
  utils::Hasher all = fields;
  all.write_bytes(b->data(), b->size());
  full = all.finish();
  if (resume_with_body(fields, par) != full) return std::nullopt;
  return fields;
}

// The name of the fields' stream the remembered materialized hashes go on
// from: its own hash, taken once per stream.
utils::Hash128 fields_stream_name(RealizeState& state) {
  if (!state.paragraph_fields_stream_name)
    state.paragraph_fields_stream_name = state.paragraph_fields_stream->finish();
  return *state.paragraph_fields_stream_name;
}

// The paragraph's remembered hashes, while its body is the one they were
// found by.
bool same_body(const std::optional<ParagraphHashId>& id, const library::ParElem& par) {
  return id && par.body.v.as_content().header == id->body && par.body.v.span() == id->body_span;
}

// Fills the data hash of a paragraph whose fields are the remembered ones.
// Their part of the stream is the same for all of them, so it is kept once
// it gave the first one's full hash, and each later one feeds its body
// alone.
void fill_paragraph_hash(RealizeState& state, const ContentRef& paragraph,
                         const std::optional<ParagraphHashId>& id) {
  const auto& par = static_cast<const library::ParElem&>(*paragraph.header);
  if (state.paragraph_fields_stream) {
    const bool remembers = same_body(id, par);
    const utils::Hash128 fields = remembers ? fields_stream_name(state) : utils::Hash128{};
    if (remembers)
      if (std::optional<utils::Hash128> h = remembered_materialized_hash(*id, fields)) {
        par.ContentHeader::hash.set(*h);
        return;
      }
    const utils::Hash128 h = resume_with_body(*state.paragraph_fields_stream, par);
    par.ContentHeader::hash.set(h);
    if (remembers) remember_materialized_hash(*id, fields, h);
    return;
  }
  if (state.paragraph_fields_stream_tried) {
    (void)library::content_data_hash(paragraph);
    return;
  }
  state.paragraph_fields_stream_tried = true;
  utils::Hash128 full;
  state.own_paragraph_fields_stream = paragraph_fields_stream_of(par, full);
  state.paragraph_fields_stream_name.reset();
  if (state.own_paragraph_fields_stream) {
    state.paragraph_fields_stream = &*state.own_paragraph_fields_stream;
    par.ContentHeader::hash.set(full);
  } else {
    (void)library::content_data_hash(paragraph);
  }
}

// The stream of a paragraph none of whose settable fields is given, as
// grouping makes them: the same for every one, taken once from a sample.
const std::optional<utils::Hasher>& unset_paragraph_fields_stream() {
  static const std::optional<utils::Hasher> stream = [] {
    const Value sample = content_made_in_place<library::ParElem>(
        [](library::ParElem& par) { par.body = library::ContentValue{library::empty_content()}; });
    utils::Hash128 full;
    return paragraph_fields_stream_of(
        static_cast<const library::ParElem&>(*sample.as_content().header), full);
  }();
  return stream;
}

// Fills the data hash of a paragraph with no field given, which its key
// needs, from that stream and its body alone, or as remembered; the
// paragraph's remembered hashes then.
std::optional<ParagraphHashId> fill_unset_paragraph_hash(const Value& elem) {
  const ContentRef c = elem.as_content();
  if (c.elem != record_of<library::ParElem>()) return std::nullopt;
  const auto& par = static_cast<const library::ParElem&>(*c.header);
  if (par.ContentHeader::hash.get() || !paragraph_fields_unset(par)) return std::nullopt;
  const std::optional<utils::Hasher>& stream = unset_paragraph_fields_stream();
  if (!stream) return std::nullopt;
  std::optional<ParagraphHashId> id = paragraph_hash_id(elem);
  if (id)
    if (std::optional<utils::Hash128> made = remembered_made_hash(*id)) {
      par.ContentHeader::hash.set(*made);
      return id;
    }
  const utils::Hash128 made = resume_with_body(*stream, par);
  par.ContentHeader::hash.set(made);
  if (id) remember_made_hash(*id, made);
  return id;
}

// A copy of `c` in the realization's run of its type, or null for a type
// without one.
template <class E>
library::Rc<library::ContentHeader> copy_in(ElementRun<E>& run, const ContentRef& c) {
  if (c.elem != record_of<E>()) return {};
  return run.make(static_cast<const E&>(*c.header));
}

// `elem` made unique, as `make_content_unique` does. Preparing an element
// copies it twice (once for its start tag, once prepared): the copies of
// paragraphs and of strong and emphasized text, the elements prose
// prepares by the thousand, are made in the realization's runs of them.
library::ContentHeader& unique_copy(RealizeState& state, Value& elem) {
  const ContentRef c = elem.as_content();
  if (elem.content_header().unique()) return *c.header;
  library::Rc<library::ContentHeader> copy = copy_in(state.paragraphs, c);
  if (!copy) copy = copy_in(state.strongs, c);
  if (!copy) copy = copy_in(state.emphs, c);
  if (!copy) return *library::make_content_unique(elem);
  library::ContentHeader& out = *copy;
  elem = Value::content(std::move(copy), c.elem, c.span);
  return out;
}

// Prepares `elem` (exclusively owned) in place; fills `tags` when it has a
// location afterwards.
Done prepare_element(RealizeState& state, Value& elem, Styles& show_set, const StyleChain& styles,
                     const Introspection& seen, const std::optional<ParagraphHashId>& paragraph,
                     std::optional<Tags>& tags) {
  ContentRef c = elem.as_content();
  const bool introspect = seen.introspect, tagged = seen.tagged;
  const utils::Hash128 key = seen.key;
  if (!c.header->location && (introspect || tagged))
    library::content_set_location(
        elem, library::locator_next_location_in(state.locator, state.engine, key, elem.span()));

  if (const auto* ops = c.elem->capability<library::ShowStylesOps>()) {
    Styles own = ops->show_styles(elem.as_content(), styles);
    library::merge_styles(show_set, std::move(own));
  }
  StyleChain chained = show_set.empty() ? styles : styles.chain(show_set);
  if (const auto* ops = c.elem->capability<library::DeriveFieldsOps>()) {
    LW_TRY_VOID(ops->derive_fields(elem, state.engine, chained));
  }
  bool remembered_fields = false;
  if (c.elem == record_of<library::ParElem>()) {
    remembered_fields = materialize_paragraph(state, elem, chained, show_set.empty());
  } else {
    for (const library::FieldRecord& field : c.elem->fields)
      if (field.materialize) field.materialize(elem, chained);
  }

  ContentRef now = elem.as_content();
  if (now.header->location) {
    // Materializing cleared the hash the key filled; the start tag's copy
    // and the prepared element below share it when it is filled again
    // here, so the layout's memo keys do not hash the element twice.
    if (remembered_fields)
      fill_paragraph_hash(state, now, paragraph);
    else
      (void)library::content_data_hash(now);
    tags.emplace();
    tags->start = prepared_tag(state, introspect, tagged, [&](Tag& t) {
      t.kind = Tag::Kind::Start;
      t.content = elem;
    });
    tags->end = prepared_tag(state, introspect, tagged, [&](Tag& t) {
      t.kind = Tag::Kind::End;
      t.location = *now.header->location;
      t.key = key;
    });
  }
  // After the start tag took its copy: the element inside it stays unprepared.
  unique_copy(state, elem).lifecycle.insert(kPreparedBit);
  return ok();
}

// Raises the innermost route level for the visit of a show rule's output.
class RouteStep {
 public:
  explicit RouteStep(const EngineContext& engine)
      : level_(const_cast<library::NestingRoute&>(engine.route->get())) {
    ++level_.steps;
  }
  ~RouteStep() { --level_.steps; }
  RouteStep(const RouteStep&) = delete;
  RouteStep& operator=(const RouteStep&) = delete;
  bool within(uint64_t depth) const { return library::nesting_route_within(level_, depth); }

 private:
  library::NestingRoute& level_;
};

DiagList show_depth_error(SpanBits span) {
  library::HintedMessage m;
  m.push_back(library::Str("maximum show rule depth exceeded"));
  m.push_back(library::Str("maybe a show rule matches its own output"));
  m.push_back(library::Str("maybe there are too deeply nested elements"));
  return library::hinted_error_at(span, std::move(m));
}

// Prepares the element when it is not yet, applies the step when there is
// one and visits the output under the show-set styles, between the tags.
// Kept apart from the verdict, so that the common answer (no step, nothing
// to prepare) sets none of this up.
// `unmatched`: no recipe of the chain can match an element of this type and
// none is native to it, so the prepared element's own visit would find no
// step either and is left to the later steps at once.
[[gnu::noinline]] SourceResult<bool> show(RealizeState& state, const Value& content,
                                          const StyleChain& styles, bool made, bool prepared,
                                          bool unmatched, const Step& step, Styles show_set) {
  // A just-made element nothing else holds is prepared in place: the slot
  // is never read again, since the result is stored and visited instead.
  Value output = made && !prepared && content.content_header().unique()
                     ? std::move(const_cast<Value&>(content))
                     : content;
  std::optional<Tags> tags;
  if (!prepared) {
    const std::optional<ParagraphHashId> paragraph = fill_unset_paragraph_hash(output);
    const Introspection seen = introspection_of(output, paragraph);
    unique_copy(state, output);
    LW_TRY_VOID(prepare_element(state, output, show_set, styles, seen, paragraph, tags));
  }

  const bool is_context = is<library::ContextElem>(output);
  const SpanBits span = output.span();
  Value result;
  if (step) {
    const StyleChain chained = show_set.empty() ? styles : styles.chain(show_set);
    SourceResult<Value> shown = [&]() -> SourceResult<Value> {
      if (step.recipe) {
        library::make_content_unique(output)->lifecycle.insert(step.index);
        library::CallContext context{output.as_content().header->location, chained};
        return library::apply_transformation(*step.recipe, state.engine, context, output);
      }
      LW_TRY(Value v, step.native(output, state.engine, chained));
      if (v.is(library::ValueKind::Content) && v.span() == library::kDetachedSpan)
        v.set_span(output.span());
      return v;
    }();
    if (shown) {
      result = std::move(*shown);
    } else {
      for (const library::Diagnostic& d : shown.error()) library::sink_delay_tracked(state.engine, d);
      result = library::empty_content();
    }
  } else {
    result = std::move(output);  // read no more below
  }
  const Value& stored = store(state, std::move(result));

  // A tag's visit only appends it to the sink.
  if (tags) append_pair(state.sink, store(state, std::move(tags->start)), styles);
  {
    bool saved = state.top_level;
    state.top_level = saved && is_context;
    RouteStep route(state.engine);
    if (!route.within(kMaxShowRuleDepth)) {
      state.top_level = saved;
      return support::err(show_depth_error(span));
    }
    Done done = ok();
    if (show_set.empty() && !step && unmatched) {
      done = visit_unhandled(state, stored, styles);
    } else {
      const Styles& local =
          show_set.empty() ? show_set : state.arena.store_styles(std::move(show_set));
      done = realize_styled(state, stored, local, styles);
    }
    state.top_level = saved;
    LW_TRY_VOID(std::move(done));
  }
  if (tags) append_pair(state.sink, store(state, std::move(tags->end)), styles);
  return true;
}

}  // namespace

bool UnshownUnder::skips(RealizeState& state, const Value& child) {
  const ElementRecord* e = elem_of(child);
  if (e == record_of<library::SequenceElem>() || e == record_of<library::StyledElem>())
    return false;
  return leaves_alone(state, child);
}

bool UnshownUnder::leaves_alone(RealizeState& state, const Value& child) {
  ContentRef c = child.as_content();
  const ElementRecord* e = c.elem;
  if (c.header->label || c.header->location || state.kind == RealizationKind::Math) return false;
  if (e != unshown_[0] && e != unshown_[1]) {
    if (e->has(Capability::Locatable) || e->has(Capability::Tagged) ||
        e->has(Capability::ShowStyles) || e->has(Capability::DeriveFields) ||
        e->has(Capability::MathOnly) || e == record_of<library::SymbolElem>() ||
        e == record_of<library::TagElem>())
      return false;
    if (!fetched_) {
      const ChainRecipes& list = chain_recipes(state, styles_);
      any_rule_ = list.other_selectors;
      named_rows_ = list.named_rows;
      target_ = list.target;
      fetched_ = true;
    }
    if (any_rule_ || native_rule_for(state, e, target_)) return false;
    unshown_[1] = unshown_[0];
    unshown_[0] = e;
  }
  return ((named_rows_ >> record_row<6>(e)) & 1) == 0;
}

SourceResult<bool> apply_show_rules(RealizeState& state, const Value& content,
                                    const StyleChain& styles, bool made) {
  ContentRef c = content.as_content();
  bool prepared = c.header->lifecycle.contains(kPreparedBit);

  // Nothing below re-enters this realization before the native lookup (a
  // derivation realizing content does so with lists of its own), so the
  // cached list stays in place until then.
  const ChainRecipes& chain = chain_recipes(state, styles);
  const std::vector<ChainRecipes::Entry>& recipes = chain.entries;
  const uint64_t depth = recipes.size();
  const bool candidates =
      chain.other_selectors || ((chain.named_rows >> record_row<6>(c.elem)) & 1) != 0;

  // Fields that only derivation fills are visible to selectors through a
  // private derived copy, which only a walk with candidates reads.
  Value derived;
  const Value* matched = &content;
  if (!prepared && candidates) {
    if (const auto* ops = c.elem->capability<library::DeriveFieldsOps>()) {
      derived = content;
      library::make_content_unique(derived);
      (void)ops->derive_fields(derived, state.engine, styles);
      matched = &derived;
    }
  }
  ContentRef m = matched->as_content();

  Styles show_set;
  Step step;
  // Only the entries that can match the element's type, innermost first;
  // none without candidates.
  std::span<const uint32_t> walk;
  if (candidates) walk = chain.entries_for(m.elem);
  for (const uint32_t this_r : walk) {
    const ChainRecipes::Entry& entry = recipes[this_r];
    if (!library::selector_matches(m, *entry.selector, &styles)) continue;
    const Recipe* recipe = entry.recipe;
    if (recipe->transform.is(library::ValueKind::Styles)) {
      if (!prepared) library::merge_styles(show_set, recipe->transform.as_styles());
      continue;
    }
    if (step) continue;
    uint64_t index = depth - this_r;
    if (c.header->lifecycle.contains(index)) continue;
    step.recipe = recipe;
    step.index = index;
    if (prepared) break;
  }
  derived = Value();
  if (!step) step.native = native_rule_for(state, c.elem, chain.target);
  if (!step && show_set.empty() &&
      (prepared || (!c.header->label && !c.header->location &&
                    !c.elem->has(Capability::ShowStyles) && !c.elem->has(Capability::Locatable) &&
                    !c.elem->has(Capability::Tagged) && !c.elem->has(Capability::DeriveFields))))
    return false;
  return show(state, content, styles, made, prepared, !candidates, step, std::move(show_set));
}

}  // namespace orvel::realize
