/*
 * Turns the static tag and attribute tables into callable records and runs the calls made through
 * them. A tag's index picks a pair of template-made functions, one for the call and one for the
 * parameter list, and both pass the table entry on to a shared function. A call fetches the
 * records, whose interned names sit at the same indices as the table rows, then takes the named
 * attributes, then the body, and packs the element. Attribute lookup is a binary search, so it
 * relies on the table's name order.
 */
#include "typed/typed_elements.h"

#include <array>
#include <mutex>
#include <string>
#include <utility>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/html/html_names.h"
#include "typed/attr_cast.h"

namespace orvel::html {

using library::Args;
using library::EngineContext;
using library::FunctionRecord;
using library::ParamInfo;
using library::SourceResult;
using library::Str;
using library::Value;

namespace {

constexpr std::string_view kKeywordList[] = {"typed-html"};

// The records and the interned names their calls write.
struct TypedRecords {
  // Index i means kTypedTags[i] in the first four arrays, but kTypedAttrs[i] in `attrs`.
  std::array<FunctionRecord, kTypedTagCount> records{};
  std::array<const FunctionRecord*, kTypedTagCount> pointers{};
  std::array<std::string, kTypedTagCount> titles;
  std::array<utils::PicoString, kTypedTagCount> tags;
  std::array<utils::PicoString, kTypedAttrCount> attrs;
};

// The tag is part of the function's type because the call signature has no parameter that could
// carry it.
template <std::size_t I>
SourceResult<Value> call_tag(EngineContext& engine, library::CallContext&, Args& args) {
  return call_typed_element(kTypedTags[I], engine, args);
}

// The list is allocated anew on each call and handed over to the caller.
template <std::size_t I>
std::vector<ParamInfo>* params_of_tag() {
  return new std::vector<ParamInfo>(typed_element_params(kTypedTags[I]));
}

library::CastInfo* content_output() {
  return new library::CastInfo(library::CastInfo::of(library::ValueKind::Content));
}

struct Thunks {
  library::NativeImpl call;
  std::vector<ParamInfo>* (*params)();
};

// Expands to {call_tag<0>, params_of_tag<0>}, {call_tag<1>, params_of_tag<1>} and so on, so that
// kThunks[i] belongs to kTypedTags[i].
template <std::size_t... I>
constexpr std::array<Thunks, sizeof...(I)> make_thunks(std::index_sequence<I...>) {
  return {Thunks{&call_tag<I>, &params_of_tag<I>}...};
}
constexpr auto kThunks = make_thunks(std::make_index_sequence<kTypedTagCount>());

// A name that fails validation is a mistake in the tables, not in a user's document, hence the
// expectation instead of an error result.
utils::PicoString intern_name(support::Result<utils::PicoString, Str> r) {
  support::expect(r.ok(), "the typed tables hold valid names");
  return *r;
}

// `pointers` refers to elements of `records` in the same object, so the object must stay where it
// was allocated; it is never copied or moved.
TypedRecords* build_records() {
  auto* t = new TypedRecords();
  for (std::size_t i = 0; i < kTypedTagCount; ++i) {
    const TypedTag& tag = kTypedTags[i];
    std::string title(tag.tag);
    // Only an ASCII lowercase first letter changes: "h1" gives "H1".
    if (title[0] >= 'a' && title[0] <= 'z') title[0] = static_cast<char>(title[0] - 'a' + 'A');
    t->titles[i] = std::move(title);
    FunctionRecord& r = t->records[i];
    r.implementation = kThunks[i].call;
    r.name = tag.tag;
    r.title = t->titles[i];
    r.docs = tag.docs;
    r.keywords = kKeywordList;
    r.qualified_name = tag.tag;
    r.params_builder = kThunks[i].params;
    r.returns_builder = &content_output;
    t->pointers[i] = &r;
    t->tags[i] = intern_name(library::validate_tag_name(tag.tag));
  }
  for (std::size_t i = 0; i < kTypedAttrCount; ++i)
    t->attrs[i] = intern_name(library::validate_attribute_name(kTypedAttrs[i].name));
  return t;
}

// Threads arriving during the build wait in call_once, so none sees a null pointer or half-filled
// records.
const TypedRecords& typed_records() {
  static std::once_flag once;
  static const TypedRecords* records = nullptr;
  std::call_once(once, [] { records = build_records(); });
  return *records;
}

ParamInfo attr_param(const TypedAttr& attr) {
  ParamInfo p;
  p.input = attr_type_cast_info(attr.type);
  p.name = attr.name;
  p.docs = attr.docs;
  p.qualified_name = std::string(attr.name);
  p.named = true;
  return p;
}

// The index of `name` among the entries `indices` picks from kTypedAttrs,
// which are in byte order of their names; -1 when none has it.
template <class Index>
int bisect(std::size_t count, Index index, std::string_view name) {
  // A match, if there is one, lies in [lo, hi). With five entries the first probe is 2; a smaller
  // name there moves lo to 3, a larger one moves hi to 2.
  std::size_t lo = 0, hi = count;
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    int entry = index(mid);
    int c = kTypedAttrs[entry].name.compare(name);
    if (c == 0) return entry;
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return -1;
}

// An empty outer optional means that no body was given. For a void tag a positional argument is
// not even taken, so it stays in `args`.
SourceResult<std::optional<library::OptionalContent>> take_body(const TypedTag& tag, Args& args) {
  using Body = std::optional<library::OptionalContent>;
  if (tag.body == TagBody::Void) return Body();
  auto taken = args.take_positional_value();
  if (!taken) return Body();
  Value content;
  if (tag.body == TagBody::Text) {
    // Text-only tags go through the string cast first, so whatever it refuses is an error here
    // even if it could have become content.
    auto text = library::cast_value_to_str(std::move(taken->value));
    if (!text) return support::err(library::hinted_error_at(taken->span, std::move(text).error()));
    content = *library::value_to_content(Value::str(std::move(*text)));
  } else {
    auto converted = library::value_to_content(std::move(taken->value));
    if (!converted)
      return support::err(library::hinted_error_at(taken->span, std::move(converted).error()));
    content = std::move(*converted);
  }
  // Content that already has a source position keeps it; detached content gets the argument's.
  if (content.span() == library::kDetachedSpan) content.set_span(taken->span);
  return Body(library::OptionalContent(library::ContentValue{std::move(content)}));
}

}  // namespace

std::span<const FunctionRecord* const> typed_element_records() { return typed_records().pointers; }

// Both searches return a row of kTypedAttrs, not a position in the list searched. The globals are
// the table's first rows, so there position and row are the same.
int find_typed_attr(const TypedTag& tag, std::string_view name) {
  auto own = tag_attr_indices(tag);
  int found = bisect(
      own.size(), [&](std::size_t i) { return int(own[i]); }, name);
  if (found >= 0) return found;
  return bisect(
      kGlobalAttrCount, [](std::size_t i) { return int(i); }, name);
}

std::vector<ParamInfo> typed_element_params(const TypedTag& tag) {
  std::vector<ParamInfo> params;
  params.reserve(tag.attrs_count + kGlobalAttrCount + 1);
  for (uint16_t i : tag_attr_indices(tag)) params.push_back(attr_param(kTypedAttrs[i]));
  for (std::size_t i = 0; i < kGlobalAttrCount; ++i) params.push_back(attr_param(kTypedAttrs[i]));
  // Must agree with take_body: a void tag lists no body because none is taken.
  if (tag.body != TagBody::Void) {
    ParamInfo body;
    body.name = "body";
    body.qualified_name = "body";
    body.positional = true;
    if (tag.body == TagBody::Text) {
      body.input = library::CastInfo::of(library::ValueKind::Str);
      body.docs = "The text content of the HTML element.";
    } else {
      body.input = library::CastInfo::of(library::ValueKind::Content);
      body.docs = "The contents of the HTML element.";
    }
    params.push_back(std::move(body));
  }
  return params;
}

SourceResult<Value> call_typed_element(const TypedTag& tag, EngineContext&, Args& args) {
  const TypedRecords& records = typed_records();
  library::HtmlAttrs attrs;
  std::size_t i = 0;
  // The index advances only past arguments that are not attributes, since a removal shifts the
  // next one into place i. From [id, 5, class] both names are taken and 5 is left for take_body.
  while (i < args.items.size()) {
    // Refers into the list, so it must not be read after the removal below.
    const library::Arg& arg = args.items[i];
    int entry = arg.name ? find_typed_attr(tag, arg.name->view()) : -1;
    if (entry < 0) {
      ++i;
      continue;
    }
    library::Arg taken = args.items.remove(i);
    auto text = cast_attr_value(kTypedAttrs[entry].type, std::move(taken.value));
    // The cast consumed the value, but the span beside it is still valid for the error.
    if (!text)
      return support::err(library::hinted_error_at(taken.value_span, std::move(text).error()));
    if (*text) attrs.push(records.attrs[static_cast<std::size_t>(entry)], std::move(**text));
  }
  // Runs after the loop, so a bad attribute is reported before a bad body, whatever their order in
  // the call.
  LW_TRY(auto body, take_body(tag, args));
  std::optional<library::HtmlAttrs> set_attrs;
  // No attribute written leaves the list unset, as html.elem without
  // `attrs` does.
  if (!attrs.list.empty()) set_attrs = std::move(attrs);
  // The index comes from the address, so `tag` must be an element of kTypedTags itself; an equal
  // copy would fail here.
  support::expect(&tag >= kTypedTags && &tag < kTypedTags + kTypedTagCount,
                  "a tag entry of the typed table");
  auto index = static_cast<std::size_t>(&tag - kTypedTags);
  return library::pack_html_elem(records.tags[index], std::move(set_attrs), std::move(body),
                                 std::nullopt, std::nullopt);
}

}  // namespace orvel::html
