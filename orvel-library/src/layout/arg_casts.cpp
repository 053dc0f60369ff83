/*
 * Converts argument values for layout elements: positive integers, optional content and optional
 * paint, some of them also allowing `auto`. The casts check for `auto` first, then for an
 * acceptable type, and then hand over to the plain cast. The take_named functions apply these
 * casts to a named argument, with an outer optional that tells a missing argument from one given
 * as `none` or `auto`.
 */
#include "orvel-library/layout/arg_casts.h"

#include "orvel-library/foundations/array.h"
#include "orvel-library/foundations/content.h"

namespace orvel::library {

HintedResult<PositiveInt> Cast<PositiveInt>::cast(Value v) {
  LW_TRY(int64_t n, value_to_positive_int(v));
  return PositiveInt{n};
}

HintedResult<Smart<PositiveInt>> Cast<Smart<PositiveInt>>::cast(Value v) {
  if (v.is(ValueKind::Auto)) return Smart<PositiveInt>::auto_();
  // Rejected here and not in the inner cast, so that the message lists `auto` among the accepted
  // inputs. An integer that is not positive still gets the inner cast's error.
  if (!v.is(ValueKind::Int)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(PositiveInt n, Cast<PositiveInt>::cast(std::move(v)));
  return Smart<PositiveInt>::of(n);
}

// `none` becomes an empty optional, and other accepted values are converted to content.
// Cast<OptionalContent> forwards to this function.
HintedResult<OptionalContent> cast_content(Value v) {
  if (v.is(ValueKind::None)) return OptionalContent();
  if (!Cast<ContentValue>::accepts(v))
    return support::err(cast_mismatch_error(Cast<OptionalContent>::describe(), v));
  LW_TRY(Value content, value_to_content(std::move(v)));
  return OptionalContent(ContentValue{std::move(content)});
}

void FieldType<OptionalContent>::hash(DynHasher& h, const OptionalContent& v) {
  // Hashing the presence first keeps missing content distinct from content that is there.
  h.write_u64(v ? 1 : 0);
  if (v) FieldType<ContentValue>::hash(h, *v);
}

bool FieldType<OptionalContent>::eq(const OptionalContent& a, const OptionalContent& b) {
  // If either is missing, they are equal just when both are; past this line both can be
  // dereferenced.
  if (!a || !b) return a.has_value() == b.has_value();
  return FieldType<ContentValue>::eq(*a, *b);
}

std::string FieldType<OptionalContent>::debug(const OptionalContent& v) {
  return v ? "Some(" + FieldType<ContentValue>::debug(*v) + ")" : "None";
}

HintedResult<Smart<OptionalContent>> Cast<Smart<OptionalContent>>::cast(Value v) {
  if (v.is(ValueKind::Auto)) return Smart<OptionalContent>::auto_();
  // Tested here so that an error describes the full type including `auto`, which cast_content
  // knows nothing of.
  if (!Cast<OptionalContent>::accepts(v)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(OptionalContent c, cast_content(std::move(v)));
  return Smart<OptionalContent>::of(std::move(c));
}

HintedResult<Smart<OptionalPaint>> Cast<Smart<OptionalPaint>>::cast(Value v) {
  if (v.is(ValueKind::Auto)) return Smart<OptionalPaint>::auto_();
  // The same order as for content: `auto`, then the type check with this cast's own description,
  // then the conversion, whose errors pass through.
  if (!Cast<OptionalPaint>::accepts(v)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(OptionalPaint p, cast_optional_paint(v));
  return Smart<OptionalPaint>::of(std::move(p));
}

SourceResult<std::optional<PositiveInt>> take_named_positive_int(Args& args,
                                                                 std::string_view name) {
  return args.take_named<PositiveInt>(name);
}

SourceResult<std::optional<Smart<OptionalPaint>>> take_named_auto_fill(Args& args) {
  return args.take_named<Smart<OptionalPaint>>("fill");
}

// Three outcomes stay apart: no argument gives an empty outer optional, `auto` gives the automatic
// value, and `none` gives a set value with no content inside.
SourceResult<std::optional<Smart<OptionalContent>>> take_named_auto_optional_content(
    Args& args, std::string_view name) {
  return args.take_named<Smart<OptionalContent>>(name);
}

SourceResult<std::optional<OptionalContent>> take_named_optional_content(Args& args,
                                                                         std::string_view name) {
  return args.take_named<OptionalContent>(name);
}

// `horizon` is refused along with horizontal and 2D alignments, and the message shows what was
// given, such as `left + top`.
HintedResult<VerticalAlignment> cast_top_bottom_alignment(Alignment a) {
  if (a.kind == Alignment::Kind::V &&
      (a.v == VerticalAlignment::Top || a.v == VerticalAlignment::Bottom))
    return a.v;
  return support::err(hinted(Str("expected `top` or `bottom`, found " + alignment_repr(a))));
}

HintedResult<OptionalContent> Cast<OptionalContent>::cast(Value v) {
  return cast_content(std::move(v));
}

}  // namespace orvel::library
