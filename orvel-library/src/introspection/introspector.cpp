/*
 * Lets a computation's questions to an introspector be recorded and checked again later. A tracked
 * function asks its question and, when a recorder is present, stores the call with a hash of the
 * answer; introspector_answer_hash puts a stored call to an introspector again and hashes that
 * answer. The two hashes can be compared only because both paths use the same hash function for
 * each operation, so a change to one has to be made to the other. hash_introspector_call hashes
 * the question itself.
 */
#include "orvel-library/introspection/introspector.h"

#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/repr.h"

namespace orvel::library {

Str label_missing_message(uint64_t label) {
  return Str("label `" + repr_label(label) + "` does not exist in the document");
}
Str label_repeated_message(uint64_t label) {
  return Str("label `" + repr_label(label) + "` occurs multiple times in the document");
}

// Gives the general message for every selector, even one made from a label, while query_label
// names the label.
IntrospectResult<Value> EmptyIntrospector::query_unique(const Selector&) const {
  return support::err(Str(kNoMatchMessage));
}
IntrospectResult<Value> EmptyIntrospector::query_label(uint64_t label) const {
  return support::err(label_missing_message(label));
}

// All callers share one object. A local static is initialized once, even if several threads make
// the first call together.
const Introspector& empty_introspector() {
  static const EmptyIntrospector empty;
  return empty;
}

// ---- Answer hashes ----

namespace {

// Answer hashes are compared only with the same question's answer in the
// same process, so a number's need only be one-to-one: the number, mixed
// by a bijection so that its bits spread over a table's slots, beside a
// mark of what the number is. Validating a stored layout asks thousands of
// these; a SipHash of eight bytes cost ten times as much.
constexpr uint64_t kCountMark = 0x9e3779b97f4a7c15;
// A count of 3 and page 3 have the same low half, and only the mark in the high half keeps them
// apart. So the marks must differ from one another.
constexpr uint64_t kPageMark = 0xc2b2ae3d27d4eb4f;
constexpr uint64_t kNoneMark = 0x165667b19e3779f9;

Hash128 scalar_answer(uint64_t n, uint64_t mark) {
  // The finalizer of SplitMix64: each step is invertible.
  n ^= n >> 30;
  // An odd multiplier has an inverse modulo 2^64, so no two numbers merge here; an even one would
  // lose the top bit.
  n *= 0xbf58476d1ce4e5b9;
  n ^= n >> 27;
  n *= 0x94d049bb133111eb;
  n ^= n >> 31;
  Hash128 h;
  // Zero passes through the steps above as zero, so an absent page and page 0 would be equal
  // without their marks.
  h.lo = n;
  h.hi = mark;
  return h;
}

void feed_content(Hasher& h, const Value& content) { hash_content(h, content.as_content()); }

}  // namespace

// The order of the list is part of the answer: the same elements in another order give another
// hash.
Hash128 hash_content_matches(const ContentMatches& list) {
  Hasher h;
  h.write_len(list.size());
  for (const Value& c : list) feed_content(h, c);
  return h.finish();
}

// Runs the whole query just to hash it. An introspector that caches its answers can override this,
// as the document's does, but must use hash_content_matches too, or equal lists would seem to
// differ.
Hash128 Introspector::query_hash(const Selector& selector) const {
  return hash_content_matches(query(selector));
}

Hash128 hash_optional_content(const std::optional<Value>& content) {
  Hasher h;
  h.write_presence(content.has_value());
  if (content) feed_content(h, *content);
  return h.finish();
}

Hash128 hash_content_result(const IntrospectResult<Value>& result) {
  Hasher h;
  // The flag keeps an error's text apart from content. The message counts as well, so a label that
  // goes from missing to repeated changes the answer although both are errors.
  h.write_bool(result.ok());
  if (result.ok())
    feed_content(h, result.value());
  else
    h.write_str(result.error().view());
  return h.finish();
}

Hash128 hash_position_answer(const PositionAnswer& position) {
  Hasher h;
  // The index of the alternative goes first, so a paged and a flow position cannot be confused. An
  // unknown position writes nothing but its index.
  h.write_len(position.index());
  if (const auto* p = std::get_if<PagedPosition>(&position)) {
    h.write_u64(p->page);
    h.write_f64(p->x);
    h.write_f64(p->y);
  } else if (const auto* f = std::get_if<FlowPosition>(&position)) {
    h.write_len(f->numbers.size());
    for (uint64_t n : f->numbers) h.write_u64(n);
    h.write_presence(f->extra.has_value());
    if (f->extra) h.write_str(f->extra->view());
  }
  return h.finish();
}

// Hashes what the numbering holds and not its address, so that equal numberings in two documents
// compare equal.
Hash128 hash_optional_numbering(const Numbering* numbering) {
  Hasher h;
  h.write_presence(numbering != nullptr);
  if (numbering) hash_numbering_dyn(h, *numbering);
  return h.finish();
}

// A location's hash is a hash already: it stands for itself, and no
// location hashes to the mark of none.
Hash128 hash_optional_location(const std::optional<Location>& location) {
  if (location) return location->hash;
  return scalar_answer(0, kNoneMark);
}

Hash128 hash_optional_str(const std::optional<Str>& text) {
  Hasher h;
  // The presence mark keeps an absent text apart from an empty one.
  h.write_presence(text.has_value());
  if (text) h.write_str(text->view());
  return h.finish();
}

Hash128 hash_count(uint64_t n) { return scalar_answer(n, kCountMark); }

namespace {

Hash128 hash_optional_page(const std::optional<uint64_t>& page) {
  return page ? scalar_answer(*page, kPageMark) : scalar_answer(0, kNoneMark);
}

Hash128 hash_supplement(const Value* supplement) {
  return hash_optional_content(supplement ? std::optional<Value>(*supplement) : std::nullopt);
}

}  // namespace

// ---- Calls ----

void hash_introspector_call(Hasher& h, const IntrospectorCall& call) {
  // The operation goes first, since many share the same operands: asking for the first match and
  // for the unique match of one selector must not hash alike.
  h.write_u64(call_number(call.op));
  switch (call.op) {
    case IntrospectorOp::Query:
    case IntrospectorOp::QueryFirst:
    case IntrospectorOp::QueryUnique:
      // The selector has to be present here. selector_call fills it in; calls made by
      // location_call or label_call leave it unset.
      hash_selector_dyn(h, *call.selector);
      return;
    case IntrospectorOp::QueryLabel:
    case IntrospectorOp::LabelCount:
      h.write_u64(call.label);
      return;
    case IntrospectorOp::QueryLabelled:
    case IntrospectorOp::Pages:
      // These questions take no operands, so the operation alone identifies them.
      return;
    case IntrospectorOp::QueryCountBefore:
      hash_selector_dyn(h, *call.selector);
      h.write_hash(call.location.hash);
      return;
    case IntrospectorOp::KeyedLocation:
      h.write_hash(call.key);
      // For this operation the location field carries the anchor. It is part of the question
      // because a key with several locations is resolved relative to it.
      h.write_hash(call.location.hash);
      return;
    case IntrospectorOp::Page:
    case IntrospectorOp::Position:
    case IntrospectorOp::PageNumbering:
    case IntrospectorOp::PageSupplement:
    case IntrospectorOp::DocumentOfLocation:
    case IntrospectorOp::LocationDetail:
    case IntrospectorOp::LocationAnchor:
      h.write_hash(call.location.hash);
      return;
  }
}

// Each case must pair its question with the hash function used by the matching tracked function
// below. If they differed, an unchanged answer would look changed.
Hash128 introspector_answer_hash(const Introspector& in, const IntrospectorCall& c) {
  switch (c.op) {
    case IntrospectorOp::Query:
      return in.query_hash(*c.selector);
    case IntrospectorOp::QueryFirst:
      return hash_optional_content(in.query_first(*c.selector));
    case IntrospectorOp::QueryUnique:
      return hash_content_result(in.query_unique(*c.selector));
    case IntrospectorOp::QueryLabel:
      return hash_content_result(in.query_label(c.label));
    case IntrospectorOp::QueryLabelled:
      return hash_content_matches(in.query_labelled());
    case IntrospectorOp::QueryCountBefore:
      return hash_count(in.query_count_before(*c.selector, c.location));
    case IntrospectorOp::LabelCount:
      return hash_count(in.label_count(c.label));
    case IntrospectorOp::KeyedLocation:
      return hash_optional_location(in.keyed_location(c.key, c.location));
    case IntrospectorOp::Pages:
      return hash_count(in.pages());
    case IntrospectorOp::Page:
      return hash_optional_page(in.page(c.location));
    case IntrospectorOp::Position:
      return hash_position_answer(in.position(c.location));
    case IntrospectorOp::PageNumbering:
      return hash_optional_numbering(in.page_numbering(c.location));
    case IntrospectorOp::PageSupplement:
      return hash_supplement(in.page_supplement(c.location));
    case IntrospectorOp::DocumentOfLocation:
      return hash_optional_str(in.document_of_location(c.location));
    case IntrospectorOp::LocationDetail:
      return hash_optional_location(in.location_detail(c.location));
    case IntrospectorOp::LocationAnchor:
      return hash_optional_str(in.location_anchor(c.location));
  }
  // Reached only for an operation without a case above. All its answers would hash alike and a
  // change would go unnoticed, so a new operation needs its own case here.
  return {};
}

// ---- Tracked questions ----

namespace {

IntrospectorCall selector_call(IntrospectorOp op, const Selector& s) {
  IntrospectorCall c;
  c.op = op;
  c.selector = s;
  return c;
}
IntrospectorCall location_call(IntrospectorOp op, Location location) {
  IntrospectorCall c;
  c.op = op;
  c.location = location;
  return c;
}
IntrospectorCall label_call(IntrospectorOp op, uint64_t label) {
  IntrospectorCall c;
  c.op = op;
  c.label = label;
  return c;
}

// Asks, then records the question with its answer's hash when someone is
// listening; the hash is computed only then.
template <class Answer, class MakeCall, class Ask, class HashAnswer>
Answer ask_tracked(const TrackedIntrospector& t, MakeCall&& make_call, Ask&& ask,
                   HashAnswer&& hash_answer) {
  Answer answer = ask(t.get());
  // The call and the hash are passed as functions so that a read without a recorder pays for
  // neither.
  if (t.recorder()) t.record(make_call(), hash_answer(answer));
  return answer;
}

}  // namespace

ContentMatches introspector_query_tracked(const TrackedIntrospector& t, const Selector& s) {
  ContentMatches answer = t.get().query(s);
  // Does not use ask_tracked, which would hash the list again: query_hash can take the hash that a
  // caching introspector has kept beside the list.
  if (t.recorder()) t.record(selector_call(IntrospectorOp::Query, s), t.get().query_hash(s));
  return answer;
}

std::optional<Value> introspector_query_first_tracked(const TrackedIntrospector& t,
                                                      const Selector& s) {
  return ask_tracked<std::optional<Value>>(
      t, [&] { return selector_call(IntrospectorOp::QueryFirst, s); },
      [&](const Introspector& i) { return i.query_first(s); }, hash_optional_content);
}

IntrospectResult<Value> introspector_query_unique_tracked(const TrackedIntrospector& t,
                                                          const Selector& s) {
  return ask_tracked<IntrospectResult<Value>>(
      t, [&] { return selector_call(IntrospectorOp::QueryUnique, s); },
      [&](const Introspector& i) { return i.query_unique(s); }, hash_content_result);
}

IntrospectResult<Value> introspector_query_label_tracked(const TrackedIntrospector& t,
                                                         uint64_t label) {
  return ask_tracked<IntrospectResult<Value>>(
      t, [&] { return label_call(IntrospectorOp::QueryLabel, label); },
      [&](const Introspector& i) { return i.query_label(label); }, hash_content_result);
}

// The answer covers each labelled element's content in full, so a change inside any one of them
// alters the recorded hash.
ContentMatches introspector_query_labelled_tracked(const TrackedIntrospector& t) {
  return ask_tracked<ContentMatches>(
      t, [&] { return IntrospectorCall{IntrospectorOp::QueryLabelled, {}, 0, {}, {}}; },
      [&](const Introspector& i) { return i.query_labelled(); }, hash_content_matches);
}

uint64_t introspector_query_count_before_tracked(const TrackedIntrospector& t, const Selector& s,
                                                 Location location) {
  return ask_tracked<uint64_t>(
      t,
      [&] {
        // This question has two operands, and selector_call sets only the selector. Without the
        // location, counts before different places would be recorded as one question.
        IntrospectorCall c = selector_call(IntrospectorOp::QueryCountBefore, s);
        c.location = location;
        return c;
      },
      [&](const Introspector& i) { return i.query_count_before(s, location); }, hash_count);
}

uint64_t introspector_label_count_tracked(const TrackedIntrospector& t, uint64_t label) {
  return ask_tracked<uint64_t>(
      t, [&] { return label_call(IntrospectorOp::LabelCount, label); },
      [&](const Introspector& i) { return i.label_count(label); }, hash_count);
}

std::optional<Location> introspector_keyed_location_tracked(const TrackedIntrospector& t,
                                                            Hash128 key, Location anchor) {
  return ask_tracked<std::optional<Location>>(
      t,
      [&] {
        IntrospectorCall c = location_call(IntrospectorOp::KeyedLocation, anchor);
        // location_call has stored the anchor as the location; the key is added here to complete
        // the question.
        c.key = key;
        return c;
      },
      [&](const Introspector& i) { return i.keyed_location(key, anchor); },
      hash_optional_location);
}

// The answer is a single number, so the recorded hash changes whenever a page is gained or lost
// anywhere in the document.
uint64_t introspector_pages_tracked(const TrackedIntrospector& t) {
  return ask_tracked<uint64_t>(
      t, [&] { return IntrospectorCall{IntrospectorOp::Pages, {}, 0, {}, {}}; },
      [&](const Introspector& i) { return i.pages(); }, hash_count);
}

// Gives no value for a location that the introspector does not know; the counter functions then
// take page 1.
std::optional<uint64_t> introspector_page_tracked(const TrackedIntrospector& t,
                                                  Location location) {
  return ask_tracked<std::optional<uint64_t>>(
      t, [&] { return location_call(IntrospectorOp::Page, location); },
      [&](const Introspector& i) { return i.page(location); }, hash_optional_page);
}

// The coordinates are part of the answer, so an element that moves within its page changes this
// hash but not that of introspector_page_tracked. Callers that need only the page should ask for
// that.
PositionAnswer introspector_position_tracked(const TrackedIntrospector& t, Location location) {
  return ask_tracked<PositionAnswer>(
      t, [&] { return location_call(IntrospectorOp::Position, location); },
      [&](const Introspector& i) { return i.position(location); }, hash_position_answer);
}

// The pointer belongs to the introspector behind the handle and must not be used after it is gone.
// Null is a regular answer and is recorded like any other.
const Numbering* introspector_page_numbering_tracked(const TrackedIntrospector& t,
                                                     Location location) {
  return ask_tracked<const Numbering*>(
      t, [&] { return location_call(IntrospectorOp::PageNumbering, location); },
      [&](const Introspector& i) { return i.page_numbering(location); }, hash_optional_numbering);
}

// The supplement is hashed by its content, while the caller gets a pointer into the introspector,
// with the same limit on its life as for the numbering.
const Value* introspector_page_supplement_tracked(const TrackedIntrospector& t,
                                                  Location location) {
  return ask_tracked<const Value*>(
      t, [&] { return location_call(IntrospectorOp::PageSupplement, location); },
      [&](const Introspector& i) { return i.page_supplement(location); }, hash_supplement);
}

std::optional<Str> introspector_document_of_location_tracked(const TrackedIntrospector& t,
                                                             Location location) {
  return ask_tracked<std::optional<Str>>(
      t, [&] { return location_call(IntrospectorOp::DocumentOfLocation, location); },
      [&](const Introspector& i) { return i.document_of_location(location); },
      hash_optional_str);
}

// counter_update_selector asks this for page counters and, when a location comes back, takes only
// the updates within it.
std::optional<Location> introspector_location_detail_tracked(const TrackedIntrospector& t,
                                                             Location location) {
  return ask_tracked<std::optional<Location>>(
      t, [&] { return location_call(IntrospectorOp::LocationDetail, location); },
      [&](const Introspector& i) { return i.location_detail(location); },
      hash_optional_location);
}

// The text of the anchor is the answer, so a different anchor for the same location changes the
// recorded hash.
std::optional<Str> introspector_location_anchor_tracked(const TrackedIntrospector& t,
                                                        Location location) {
  return ask_tracked<std::optional<Str>>(
      t, [&] { return location_call(IntrospectorOp::LocationAnchor, location); },
      [&](const Introspector& i) { return i.location_anchor(location); }, hash_optional_str);
}

}  // namespace orvel::library
