/*
 * Implements an element whose body is a function pointer plus the content it captured. Hashing,
 * equality and debug text all work on that pair, so two elements match when they hold the same
 * routine and equal captured content.
 */
#include "orvel-library/layout/inline.h"

#include <cstdio>

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/introspection/tag.h"

namespace orvel::library {

template const ElementRecord& element_record<InlineElem>();

namespace {

const InlineCallback& body_of(const ContentHeader& c) {
  return static_cast<const InlineElem&>(c).body;
}

std::string routine_address(const void* f) {
  // Room for `0x`, two hex digits per pointer byte and the terminator: 2 + 16 + 1 = 19 bytes with
  // 8-byte pointers.
  char buf[2 + 2 * sizeof(void*) + 1];
  std::snprintf(buf, sizeof buf, "%p", f);
  return buf;
}

}  // namespace

SourceResult<Value> InlineElem::construct(EngineContext& engine, Args& args) {
  return cannot_construct(engine, args);
}

void InlineElem::hash(const ContentHeader& c, DynHasher& h) {
  const InlineCallback& b = body_of(c);
  FieldType<ContentValue>::hash(h, b.captured);
  // The routine counts by its address, which has a meaning only within one run of the program.
  h.write_u64(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(b.f)));
}

std::string InlineElem::debug(const ContentHeader& c) {
  const InlineCallback& b = body_of(c);
  return "InlineElem { body: InlineCallback { captured: " +
         FieldType<ContentValue>::debug(b.captured) +
         ", f: " + routine_address(reinterpret_cast<const void*>(b.f)) + " } }";
}

bool InlineElem::eq(const ContentHeader& a, const ContentHeader& b) {
  return body_of(a).f == body_of(b).f &&
         FieldType<ContentValue>::eq(body_of(a).captured, body_of(b).captured);
}

Value make_inline_content(InlineCallback body) {
  InlineElem e;
  e.body = std::move(body);
  return make_content(std::move(e));
}

}  // namespace orvel::library
