/*
 * Compares and merges descriptions of accepted inputs, and turns a value that fits none of them
 * into an error message, with a hint where a likely fix is known. The casts to double, Rel and
 * ContentValue choose by the value's kind and pass their own describe() to cast_mismatch_error, so
 * the message names what the cast accepts. The constructor of the type "type" stands at the end
 * and returns the type of its argument.
 */
#include "orvel-library/foundations/cast.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/repr.h"

namespace orvel::library {

bool operator==(const CastInfo& a, const CastInfo& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case CastInfo::Kind::Any:
      return true;
    case CastInfo::Kind::Value:
      // The docs count as well as the value, so one value described in two ways stays as two
      // members of a union.
      return value_equal(a.value_, b.value_) && a.docs_ == b.docs_;
    case CastInfo::Kind::Type:
      return a.type_ == b.type_;
    case CastInfo::Kind::Union:
      // Members are compared in order, so two unions with the same members in a different order
      // are unequal.
      return a.members_ == b.members_;
  }
  return false;
}

// Takes both operands by value so that their member lists can be reused. Joining to an existing
// union adds to its list instead of nesting one union in another, and a member already in the list
// is not added again.
CastInfo cast_info_union(CastInfo a, CastInfo b) {
  using K = CastInfo::Kind;
  auto contains = [](const std::vector<CastInfo>& list, const CastInfo& c) {
    for (const auto& m : list)
      if (m == c) return true;
    return false;
  };
  if (a.kind() != K::Union && b.kind() != K::Union) return CastInfo::union_of({a, b});
  if (a.kind() != K::Union) {
    // A plain left operand goes to the front, so that the error text names the accepted types in
    // the order in which they were added.
    if (!contains(b.members_, a)) b.members_.insert(b.members_.begin(), std::move(a));
    return b;
  }
  if (b.kind() != K::Union) {
    if (!contains(a.members_, b)) a.members_.push_back(std::move(b));
    return a;
  }
  for (auto& m : b.members_)
    if (!contains(a.members_, m)) a.members_.push_back(std::move(m));
  return a;
}

CastInfo operator+(CastInfo a, CastInfo b) { return cast_info_union(std::move(a), std::move(b)); }

namespace {

void collect_parts(const CastInfo& info, const Value& found, std::vector<std::string>& parts,
                   bool& matching) {
  switch (info.kind()) {
    case CastInfo::Kind::Any:
      parts.push_back("anything");
      break;
    case CastInfo::Kind::Value:
      parts.push_back(repr_string(info.value()));
      // Set when a listed value has the type of the value found, as when one string is given and
      // other strings were expected.
      if (type_of_value(info.value()) == type_of_value(found)) matching = true;
      break;
    case CastInfo::Kind::Type:
      parts.push_back(std::string(info.accepted_type().long_name()));
      break;
    case CastInfo::Kind::Union:
      // The recursion shares parts and matching, so the members of a union end up in one flat
      // list.
      for (const auto& m : info.members()) collect_parts(m, found, parts, matching);
      break;
  }
}

bool has_part(const std::vector<std::string>& parts, std::string_view p) {
  for (const auto& x : parts)
    if (x == p) return true;
  return false;
}

}  // namespace

HintedMessage cast_mismatch_error(const CastInfo& expected, const Value& found) {
  std::vector<std::string> parts;
  bool matching = false;
  collect_parts(expected, found, parts, matching);
  std::string message = "expected ";
  message += parts.empty() ? "nothing" : describe_accepted_types(parts, "or");
  // With a listed value of the same type, "found string" would tell the user nothing new, so the
  // message ends after the expected part and no hint is tried.
  if (matching) return hinted(Str(message));
  message += ", found ";
  message += type_of_value(found).long_name();
  std::string hint;
  switch (found.kind()) {
    case ValueKind::Int:
      // The test goes by the type names collected above. An integer 12 where a length is accepted
      // gives "did you mean 12pt?".
      if (has_part(parts, "length"))
        hint = "a length needs a unit - did you mean " + std::to_string(found.as_int()) + "pt?";
      break;
    case ValueKind::Str:
      if (has_part(parts, "label")) {
        std::string_view s = found.as_str();
        // The short `<...>` form is offered only for text that can be written as a label literal;
        // other text gets the label() call alone.
        if (is_label_literal(s))
          hint = "use `<" + std::string(s) + ">` or `label(" + repr_string_literal(s) +
                 ")` to create a label";
        else
          hint = "use `label(" + repr_string_literal(s) + ")` to create a label";
      }
      break;
    case ValueKind::Decimal:
      if (has_part(parts, "float"))
        hint =
            "if loss of precision is acceptable, explicitly cast the decimal to a float with "
            "`float(value)`";
      break;
    default:
      break;
  }
  if (hint.empty()) return hinted(Str(message));
  return hinted(Str(message), Str(hint));
}

HintedResult<double> Cast<double>::cast(Value v) {
  // Integers are widened without an error; beyond 2^53 in magnitude the double may be a rounded
  // value.
  if (v.is(ValueKind::Int)) return static_cast<double>(v.as_int());
  if (v.is(ValueKind::Float)) return v.as_float();
  return support::err(cast_mismatch_error(describe(), v));
}

HintedResult<Rel> Cast<Rel>::cast(Value v) {
  switch (v.kind()) {
    case ValueKind::Length:
      // A lone length gets a zero ratio, and a lone ratio below gets a zero length, so the result
      // has both parts set.
      return Rel{v.as_length(), {0}};
    case ValueKind::Ratio:
      return Rel{{}, v.as_ratio()};
    case ValueKind::Relative:
      return v.as_relative();
    default:
      return support::err(cast_mismatch_error(describe(), v));
  }
}

HintedResult<ContentValue> Cast<ContentValue>::cast(Value v) {
  // Tested before the conversion, while v is still whole, so that the error can describe the value
  // found.
  if (!accepts(v)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(Value c, value_to_content(std::move(v)));
  return ContentValue{std::move(c)};
}

// ---- The constructor of the type "type" ----

namespace {

struct TypeConstruct {
  static constexpr NativeInfo info{
      .name = "type",
      .title = "Construct",
      .docs = "Determines a value's type.",
      .qualified_name = "Type::construct",
  };
  static auto params() {
    return std::tuple{Positional<Value>{"value", "The value whose type's to determine."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Type); }
  static SourceResult<Value> call(Call&, Value value) { return Value::type(type_of_value(value)); }
};

}  // namespace

const FunctionRecord& type_constructor() { return native_record<TypeConstruct>(); }

}  // namespace orvel::library
