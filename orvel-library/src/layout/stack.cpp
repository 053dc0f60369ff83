/*
 * Casts, hashes, compares and prints the entries of a stack, each being either a spacing or a
 * piece of content. An entry with a spacing set is a spacing and its content is ignored; otherwise
 * the content counts.
 */
#include "orvel-library/layout/stack.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<StackElem>();

HintedResult<OptionalSpacing> Cast<OptionalSpacing>::cast(Value v) {
  if (v.is(ValueKind::None)) return OptionalSpacing();
  // Tested here so that the error comes from describe() of the optional type, not from
  // cast_spacing.
  if (!Cast<Spacing>::accepts(v)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(Spacing s, cast_spacing(v));
  return OptionalSpacing(s);
}

HintedResult<StackEntry> Cast<StackEntry>::cast(Value v) {
  // Spacing is tried before content, so a value that both would accept becomes a spacing.
  if (Cast<Spacing>::accepts(v)) {
    LW_TRY(Spacing s, cast_spacing(v));
    return StackEntry{s, {}};
  }
  if (!Cast<ContentValue>::accepts(v)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(ContentValue c, Cast<ContentValue>::cast(std::move(v)));
  return StackEntry{std::nullopt, std::move(c)};
}

void FieldType<StackEntry>::hash(DynHasher& h, const StackEntry& v) {
  // The tag keeps the two cases apart: 0 for spacing, 1 for content.
  h.write_u64(v.spacing ? 0 : 1);
  if (v.spacing)
    hash_spacing(h, *v.spacing);
  else
    FieldType<ContentValue>::hash(h, v.content);
}

bool FieldType<StackEntry>::eq(const StackEntry& a, const StackEntry& b) {
  if (a.spacing.has_value() != b.spacing.has_value()) return false;
  if (a.spacing) return *a.spacing == *b.spacing;
  return FieldType<ContentValue>::eq(a.content, b.content);
}

std::string FieldType<StackEntry>::debug(const StackEntry& v) {
  if (v.spacing) return "Spacing(" + debug_spacing(*v.spacing) + ")";
  return "Block(" + FieldType<ContentValue>::debug(v.content) + ")";
}

}  // namespace orvel::library
