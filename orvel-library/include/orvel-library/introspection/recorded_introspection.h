// Convergence records: what each introspective lookup leaves behind so that
// a document that does not converge can be explained.
//
// Contract: a record is immutable once pushed and shared by reference count.
// After the fifth compile attempt failed to converge, the compile loop calls
// `diagnose` once per record of that attempt with the six introspectors the
// attempts saw; the record asks its question again of each (with a fresh
// engine context whose sink is discarded) and returns a warning when the
// last two answers differ. `diagnose` changes nothing outside its scratch
// state. Equality is false across record types (type identities differ);
// hashing feeds the type identity, then the fields.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/location.h"
#include "orvel-utils/memo.h"

namespace orvel::library {

class Introspector;
class World;
struct Routines;
class Selector;

// The six introspectors: the empty one attempt 1 ran against, then the
// document introspectors of attempts 1 to 5. Entries 0 to 4 are labelled
// "run 1" to "run 5", entry 5 "final".
struct IntrospectionHistory {
  std::array<const Introspector*, 6> runs{};
};
inline constexpr size_t kHistoryRuns = 6;
// "run 1" ... "run 5", "final".
std::string history_label(size_t index);

// What the compile loop hands every record.
struct DiagnoseInputs {
  const utils::Tracked<World>* world = nullptr;
  const Routines* routines = nullptr;
};

class RecordedIntrospection : public RcObject {
 public:
  virtual ~RecordedIntrospection() = default;
  // The record's name and its fields in tuple form.
  virtual std::string debug() const = 0;
  virtual Hash128 type_id() const = 0;
  virtual std::optional<Diagnostic> diagnose(const DiagnoseInputs& inputs,
                                             const IntrospectionHistory& history) const = 0;
  // Only called with a record of the same type identity.
  virtual bool eq_same_type(const RecordedIntrospection& other) const = 0;
  virtual void hash_fields(DynHasher& h) const = 0;

  bool equal(const RecordedIntrospection& other) const {
    return type_id() == other.type_id() && eq_same_type(other);
  }
  void hash(DynHasher& h) const {
    h.write_hash(type_id());
    hash_fields(h);
  }
};

using RecordRef = Rc<RecordedIntrospection>;

// The shape most records share: the location asked about and the span of
// the call that asked. Debug text "Name(Location(..), Span(..))"; equal
// when both fields are; hashed as the location's halves, then the span.
class LocatedRecord : public RecordedIntrospection {
 public:
  LocatedRecord(Location location, SpanBits span) : location_(location), span_(span) {}
  std::string debug() const override;
  bool eq_same_type(const RecordedIntrospection& other) const override;
  void hash_fields(DynHasher& h) const override;

  Location location() const { return location_; }
  SpanBits span() const { return span_; }

 protected:
  virtual const char* name() const = 0;

  Location location_;
  SpanBits span_;
};

// Words for what a selector designates: "heading element", "matching
// heading elements", "elements labelled `<intro>`", "element matching `..`".
std::string describe_selector_matches(const Selector& selector, std::string_view noun);

// The warning of a lookup whose result is a number (how many elements were
// found): "{subject} did not stabilize", and, when the last two numbers
// differ, the hint listing the six numbers.
Diagnostic describe_introspection_change(SpanBits span, std::string_view subject,
                                         const std::array<uint64_t, kHistoryRuns>& numbers);

}  // namespace orvel::library
