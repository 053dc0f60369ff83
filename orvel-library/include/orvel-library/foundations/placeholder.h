// Placeholder records: a function, element or type the global scope binds
// under its final name before the code behind it exists. Every call fails
// with "`name` is not available yet", so a document that reaches one gets a
// clear error instead of a missing name, and the scope keeps its order and
// counts. The record that delivers the name replaces its placeholder where
// it is bound.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/func.h"

namespace orvel::library {

// A name as a template argument.
template <size_t N>
struct PlaceholderName {
  char text[N];
  constexpr PlaceholderName(const char (&s)[N]) { std::copy(s, s + N, text); }  // NOLINT
  constexpr std::string_view view() const { return {text, N - 1}; }
};

namespace placeholder_detail {

DiagList not_available(SpanBits span, std::string_view name);

template <PlaceholderName Name>
SourceResult<Value> call(EngineContext&, CallContext&, Args& args) {
  return support::err(not_available(args.span, Name.view()));
}
template <PlaceholderName Name>
SourceResult<Value> construct(EngineContext&, Args& args) {
  return support::err(not_available(args.span, Name.view()));
}
template <PlaceholderName Name>
SourceResult<Styles> set(EngineContext&, Args& args) {
  return support::err(not_available(args.span, Name.view()));
}
inline std::optional<uint8_t> no_field(std::string_view) { return std::nullopt; }

}  // namespace placeholder_detail

template <PlaceholderName Name>
const FunctionRecord& placeholder_function() {
  static const FunctionRecord record{
      .implementation = &placeholder_detail::call<Name>,
      .name = Name.view(),
      .title = Name.view(),
      .docs = "",
      .keywords = {},
      .source_file = "",
      .qualified_name = Name.view(),
  };
  return record;
}

// No content of a placeholder element ever exists, so only the operations
// that work without one are filled.
template <PlaceholderName Name>
const ElementRecord& placeholder_element() {
  static const ElementRecord record{
      .name = Name.view(),
      .title = Name.view(),
      .field_id = &placeholder_detail::no_field,
      .construct = &placeholder_detail::construct<Name>,
      .set = &placeholder_detail::set<Name>,
  };
  return record;
}

template <PlaceholderName Name>
const TypeRecord& placeholder_type() {
  static const TypeRecord record{
      .name = Name.view(),
      .long_name = Name.view(),
      .title = Name.view(),
      .docs = "",
      .constructor = [] { return &placeholder_function<Name>(); },
  };
  return record;
}

}  // namespace orvel::library
