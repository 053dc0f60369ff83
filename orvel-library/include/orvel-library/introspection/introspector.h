// The Introspector: the read-only questions evaluation and layout ask of the
// laid-out document of the previous compile attempt.
//
// Contract: an introspector never changes its answers during its life and
// may be asked from many threads at once. Unknown locations, labels and keys
// are ordinary inputs: they answer none, an empty list or a count; only
// `query_unique` and `query_label` fail, with a plain message the caller
// places at its own span. List answers are shared: copying one raises
// reference counts only.
//
// Library code asks through the tracked handle of its EngineContext with the
// `introspector_*_tracked` functions below: each records its question as a
// call numbered 10 + the operation's position, with its arguments and the
// 128-bit hash of the answer, so memoized work is redone and the compile
// loop lays out again when a later document answers differently.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "orvel-library/foundations/location.h"
#include "orvel-library/introspection/numbering.h"
#include "orvel-library/introspection/selector.h"
#include "support/result.h"
#include "orvel-utils/memo.h"

namespace orvel::library {

// Content values in document order, each with its location set.
using ContentMatches = EcoVec<Value>;

// A page number (from 1) and a point from the page's top-left corner, in
// absolute length units (1/127 pt).
struct PagedPosition {
  uint64_t page = 1;
  double x = 0;
  double y = 0;
  friend bool operator==(const PagedPosition&, const PagedPosition&) = default;
};
// A position in a document that is not paged: a list of numbers and an
// optional extra part. The paged introspector never produces one.
struct FlowPosition {
  std::vector<uint64_t> numbers;
  std::optional<Str> extra;
};
using PositionAnswer = std::variant<std::monostate, PagedPosition, FlowPosition>;

template <class T>
using IntrospectResult = support::Result<T, Str>;

class Introspector {
 public:
  virtual ~Introspector() = default;
  // 1 to 16, in call-number order.
  virtual ContentMatches query(const Selector& selector) const = 0;
  // The hash of `query`'s answer (`hash_content_matches`), which the tracked
  // query records and every memo check asks again: an introspector that
  // keeps its answers keeps their hashes with them.
  virtual Hash128 query_hash(const Selector& selector) const;
  virtual std::optional<Value> query_first(const Selector& selector) const = 0;
  virtual IntrospectResult<Value> query_unique(const Selector& selector) const = 0;
  virtual IntrospectResult<Value> query_label(uint64_t label) const = 0;
  virtual ContentMatches query_labelled() const = 0;
  virtual uint64_t query_count_before(const Selector& selector, Location location) const = 0;
  virtual uint64_t label_count(uint64_t label) const = 0;
  virtual std::optional<Location> keyed_location(Hash128 key, Location anchor) const = 0;
  virtual uint64_t pages() const = 0;
  virtual std::optional<uint64_t> page(Location location) const = 0;
  virtual PositionAnswer position(Location location) const = 0;
  // Borrowed from the introspector; nullptr for none.
  virtual const Numbering* page_numbering(Location location) const = 0;
  virtual const Value* page_supplement(Location location) const = 0;
  // The path of the document holding the location (documents of a bundle).
  virtual std::optional<Str> document_of_location(Location location) const = 0;
  virtual std::optional<Location> location_detail(Location location) const = 0;
  // The anchor an export assigned to the location.
  virtual std::optional<Str> location_anchor(Location location) const = 0;
};

// The introspector of the first compile attempt: it knows nothing. Stand-ins
// that know one thing derive from it and override only that answer.
class EmptyIntrospector : public Introspector {
 public:
  ContentMatches query(const Selector&) const override { return {}; }
  std::optional<Value> query_first(const Selector&) const override { return std::nullopt; }
  IntrospectResult<Value> query_unique(const Selector&) const override;
  IntrospectResult<Value> query_label(uint64_t label) const override;
  ContentMatches query_labelled() const override { return {}; }
  uint64_t query_count_before(const Selector&, Location) const override { return 0; }
  uint64_t label_count(uint64_t) const override { return 0; }
  std::optional<Location> keyed_location(Hash128, Location) const override {
    return std::nullopt;
  }
  uint64_t pages() const override { return 0; }
  std::optional<uint64_t> page(Location) const override { return std::nullopt; }
  PositionAnswer position(Location) const override { return std::monostate{}; }
  const Numbering* page_numbering(Location) const override { return nullptr; }
  const Value* page_supplement(Location) const override { return nullptr; }
  std::optional<Str> document_of_location(Location) const override { return std::nullopt; }
  std::optional<Location> location_detail(Location) const override { return std::nullopt; }
  std::optional<Str> location_anchor(Location) const override { return std::nullopt; }
};

// The process-wide empty introspector.
const Introspector& empty_introspector();

// The shared messages of the unique and label lookups.
Str label_missing_message(uint64_t label);
Str label_repeated_message(uint64_t label);
inline constexpr std::string_view kNoMatchMessage = "selector does not match any element";
inline constexpr std::string_view kManyMatchesMessage = "selector matches multiple elements";
inline constexpr std::string_view kNoElementMessage = "element does not exist in the document";

// ---- Tracking ----

// The operations by position; the call number is 10 + the position.
enum class IntrospectorOp : uint8_t {
  Query = 1,
  QueryFirst,
  QueryUnique,
  QueryLabel,
  QueryLabelled,
  QueryCountBefore,
  LabelCount,
  KeyedLocation,
  Pages,
  Page,
  Position,
  PageNumbering,
  PageSupplement,
  DocumentOfLocation,
  LocationDetail,
  LocationAnchor,
};
inline constexpr uint64_t call_number(IntrospectorOp op) { return 10 + static_cast<uint64_t>(op); }

// One recorded question: the operation and the arguments it takes.
struct IntrospectorCall {
  IntrospectorOp op = IntrospectorOp::Pages;
  std::optional<Selector> selector;
  uint64_t label = 0;
  Location location{};
  Hash128 key{};
};

void hash_introspector_call(Hasher& h, const IntrospectorCall& call);
// Asks the question again and hashes the answer, as the tracked calls record it.
Hash128 introspector_answer_hash(const Introspector& introspector, const IntrospectorCall& call);

// The answer hashes, one per answer type.
Hash128 hash_content_matches(const ContentMatches& list);
Hash128 hash_optional_content(const std::optional<Value>& content);
Hash128 hash_content_result(const IntrospectResult<Value>& result);
Hash128 hash_position_answer(const PositionAnswer& position);
Hash128 hash_optional_numbering(const Numbering* numbering);
Hash128 hash_optional_location(const std::optional<Location>& location);
Hash128 hash_optional_str(const std::optional<Str>& text);
Hash128 hash_count(uint64_t n);

using TrackedIntrospector = utils::Tracked<Introspector>;

ContentMatches introspector_query_tracked(const TrackedIntrospector& t, const Selector& s);
std::optional<Value> introspector_query_first_tracked(const TrackedIntrospector& t,
                                                      const Selector& s);
IntrospectResult<Value> introspector_query_unique_tracked(const TrackedIntrospector& t,
                                                          const Selector& s);
IntrospectResult<Value> introspector_query_label_tracked(const TrackedIntrospector& t,
                                                         uint64_t label);
ContentMatches introspector_query_labelled_tracked(const TrackedIntrospector& t);
uint64_t introspector_query_count_before_tracked(const TrackedIntrospector& t, const Selector& s,
                                                 Location location);
uint64_t introspector_label_count_tracked(const TrackedIntrospector& t, uint64_t label);
std::optional<Location> introspector_keyed_location_tracked(const TrackedIntrospector& t,
                                                            Hash128 key, Location anchor);
uint64_t introspector_pages_tracked(const TrackedIntrospector& t);
std::optional<uint64_t> introspector_page_tracked(const TrackedIntrospector& t, Location location);
PositionAnswer introspector_position_tracked(const TrackedIntrospector& t, Location location);
const Numbering* introspector_page_numbering_tracked(const TrackedIntrospector& t,
                                                     Location location);
const Value* introspector_page_supplement_tracked(const TrackedIntrospector& t, Location location);
std::optional<Str> introspector_document_of_location_tracked(const TrackedIntrospector& t,
                                                             Location location);
std::optional<Location> introspector_location_detail_tracked(const TrackedIntrospector& t,
                                                             Location location);
std::optional<Str> introspector_location_anchor_tracked(const TrackedIntrospector& t,
                                                        Location location);

}  // namespace orvel::library

template <>
struct orvel::utils::TrackTraits<orvel::library::Introspector> {
  using Call = orvel::library::IntrospectorCall;
  static void hash_call(Hasher& h, const Call& c) { orvel::library::hash_introspector_call(h, c); }
  static Hash128 answer(const orvel::library::Introspector& i, const Call& c) {
    return orvel::library::introspector_answer_hash(i, c);
  }
};
