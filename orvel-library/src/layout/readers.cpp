/*
 * Gives names to typed argument reads that layout elements need, and adds two positional readers.
 * The named readers return an empty outer optional when the argument is absent, so an explicit
 * auto or `none` can still be told apart from it.
 */
#include "orvel-library/layout/readers.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/intake.h"

namespace orvel::library {

SourceResult<std::optional<Smart<Rel>>> take_named_auto_rel_length(Args& args,
                                                                   std::string_view name) {
  return args.take_named<Smart<Rel>>(name);
}

SourceResult<std::optional<Sizing>> take_named_sizing(Args& args, std::string_view name) {
  return args.take_named<Sizing>(name);
}

SourceResult<std::optional<OptionalPaint>> take_named_fill(Args& args) {
  return args.take_named<OptionalPaint>("fill");
}

SourceResult<std::optional<SidesStroke>> take_named_sides_stroke(Args& args) {
  return args.take_named<SidesStroke>("stroke");
}

SourceResult<std::optional<CornersRel>> take_named_corners_rel(Args& args) {
  return args.take_named<CornersRel>("radius");
}

SourceResult<std::optional<SidesRel>> take_named_sides_rel(Args& args, std::string_view name) {
  return args.take_named<SidesRel>(name);
}

SourceResult<std::optional<Smart<Spacing>>> take_named_smart_spacing(Args& args,
                                                                     std::string_view name) {
  return args.take_named<Smart<Spacing>>(name);
}

SourceResult<std::optional<OptionalContent>> find_positional_body(Args& args) {
  for (size_t i = 0; i < args.items.size(); ++i) {
    // Skips what cannot become content and leaves it in `args`, so the body need not be the first
    // positional argument.
    if (args.items[i].name || !Cast<ContentValue>::accepts(args.items[i].value)) continue;
    Arg arg = args.items.remove(i);
    auto body = cast_content(std::move(arg.value));
    // The argument has already been removed at this point; its saved span lets the error point at
    // the value.
    if (!body) return support::err(hinted_error_at(arg.value_span, std::move(body).error()));
    return std::optional<OptionalContent>(std::move(*body));
  }
  // The outer optional is empty here, meaning that no body was found.
  return std::optional<OptionalContent>();
}

SourceResult<uint64_t> expect_int_arg(Args& args, std::string_view name) {
  // Takes the next positional value whatever its kind, so a wrong kind is reported as a cast error
  // at that value rather than as a missing argument.
  auto taken = args.take_positional_value();
  if (!taken) return support::err(args.missing_argument_error(name));
  auto count = usize_from_value(taken->value);
  if (!count) return support::err(hinted_error_at(taken->span, std::move(count).error()));
  return *count;
}

}  // namespace orvel::library
