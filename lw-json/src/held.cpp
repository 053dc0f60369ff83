/*
 * Builds, assigns and destroys the `Value` that lives inside the holder's raw bytes. Each
 * constructor puts a live `Value` there, which the assignments, comparisons and destructor rely
 * on.
 */
#include <new>
#include <utility>

#include "lw-json/json.h"

namespace lw::json {

// The holder's room is fixed in its header, which cannot see the value.
static_assert(sizeof(Value) <= 16 && alignof(Value) <= 8);

Held::Held() noexcept { new (bytes_) Value(); }
Held Held::object() { return Held(Value::object()); }
// Parentheses matter: braces could wrap the value in a one-element array.
Held::Held(const Value& value) { new (bytes_) Value(value); }
Held::Held(Value&& value) noexcept { new (bytes_) Value(std::move(value)); }
Held::Held(const Held& other) { new (bytes_) Value(*other); }
// The source keeps a live null value, which its own destructor still ends.
Held::Held(Held&& other) noexcept { new (bytes_) Value(std::move(*other)); }

Held& Held::operator=(const Held& other) {
  **this = *other;
  return *this;
}

Held& Held::operator=(Held&& other) noexcept {
  **this = std::move(*other);
  return *this;
}

Held& Held::operator=(const Value& value) {
  **this = value;
  return *this;
}

Held& Held::operator=(Value&& value) noexcept {
  **this = std::move(value);
  return *this;
}

Held::~Held() { (**this).~Value(); }

bool operator==(const Held& a, const Held& b) noexcept { return *a == *b; }
bool operator==(const Held& a, const Value& b) noexcept { return *a == b; }

}  // namespace lw::json
