// The native show rules: per element type and output target, the built-in
// function that turns an element into what it shows as when no user show
// rule replaces it.
//
// Contract: a registry is filled once, while its Library is built, and only
// read afterwards (from any number of threads). Keys compare the element
// type by record identity and the target by value; there is at most one
// rule per key, and a second registration stops the program with the
// invariant message naming the element and target. Entries keep their
// registration order. A rule is only ever called with an element of its
// own type.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/styles.h"
#include "orvel-library/foundations/target.h"

namespace orvel::library {

struct EngineContext;

// The element (a content value of the rule's type), the engine and the
// chain in force; what it shows as, or errors.
using NativeShowRuleFn = SourceResult<Value> (*)(const Value& elem, EngineContext& engine,
                                                 StyleChain styles);

struct NativeShowRule {
  const ElementRecord* element = nullptr;
  Target target = Target::Paged;
  NativeShowRuleFn rule = nullptr;
};

class NativeShowRules {
 public:
  void add(const ElementRecord& element, Target target, NativeShowRuleFn rule);
  // The rule for the element type on the target, or null.
  NativeShowRuleFn find(const ElementRecord* element, Target target) const;
  const std::vector<NativeShowRule>& entries() const { return entries_; }
  size_t size() const { return entries_.size(); }
  // A number no other registry's contents had: taken afresh by every new
  // registry and on every change, so answers kept under it stay right.
  uint64_t serial() const { return serial_; }

 private:
  static uint64_t fresh_serial();
  uint64_t serial_ = fresh_serial();
  struct KeyHash {
    size_t operator()(const std::pair<const ElementRecord*, Target>& k) const {
      return std::hash<const void*>()(k.first) * 3 + static_cast<size_t>(k.second);
    }
  };
  std::vector<NativeShowRule> entries_;
  std::unordered_map<std::pair<const ElementRecord*, Target>, size_t, KeyHash> index_;
};

// The two rules several element types share: the empty rule shows as the
// shared empty content, the body rule as the element's `body` field.
SourceResult<Value> native_empty_rule(const Value& elem, EngineContext& engine, StyleChain styles);
SourceResult<Value> native_body_rule(const Value& elem, EngineContext& engine, StyleChain styles);

}  // namespace orvel::library
