/*
 * Keeps native show rules by element and target, and supplies two stock rules: one yields empty
 * content, the other the element's body. The rules sit in entries_, while index_ maps each key to
 * a position there.
 */
#include "orvel-library/foundations/native_show_rules.h"

#include <atomic>
#include <string>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element.h"
#include "support/expect.h"

namespace orvel::library {

void NativeShowRules::add(const ElementRecord& element, Target target, NativeShowRuleFn rule) {
  // The size before the push is the new entry's position. A duplicate key leaves index_ unchanged
  // and throws before entries_ grows, so the two stay in step.
  auto [at, fresh] = index_.emplace(std::pair{&element, target}, entries_.size());
  if (!fresh) {
    throw support::InvariantFailure("duplicate native show rule for `" +
                                    std::string(element.name) + "` on " +
                                    FieldType<Target>::debug(target) + " target");
  }
  entries_.push_back({&element, target, rule});
  serial_ = fresh_serial();
}

uint64_t NativeShowRules::fresh_serial() {
  static std::atomic<uint64_t> next{1};
  // One counter serves all registries; relaxed order is enough, since only distinct numbers
  // matter.
  return next.fetch_add(1, std::memory_order_relaxed);
}

NativeShowRuleFn NativeShowRules::find(const ElementRecord* element, Target target) const {
  auto at = index_.find(std::pair{element, target});
  return at == index_.end() ? nullptr : entries_[at->second].rule;
}

SourceResult<Value> native_empty_rule(const Value&, EngineContext&, StyleChain) {
  return empty_content();
}

SourceResult<Value> native_body_rule(const Value& elem, EngineContext&, StyleChain) {
  ContentRef c = elem.as_content();
  std::optional<uint8_t> body = c.elem->field_id ? c.elem->field_id("body") : std::nullopt;
  support::expect(body.has_value() && *body < c.elem->fields.size(),
                  "the body rule's element has a body");
  std::optional<Value> v = c.elem->fields[*body].get(*c.header);
  // A body field without a value yields empty content, not an error.
  return v ? *v : empty_content();
}

}  // namespace orvel::library
