// Alignments: where content sits along one axis or both (left, center +
// horizon, ...), how two combine with `+` and how set rules fold them, and
// the fixed positions they come to once the text direction is known.
//
// Contract: an Alignment is a plain value of two bytes and a kind. In the
// language it is a dynamic value of the type "alignment"; all 23 possible
// alignments are made once as shared objects, so `alignment_into_value`
// allocates nothing. A Both alignment always prints and compares with its
// horizontal part first, whatever order the sum was written in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orvel-library/foundations/cast.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/layout/dir.h"

namespace orvel::library {

enum class HorizontalAlignment : uint8_t { Start, Left, Center, Right, End };
enum class VerticalAlignment : uint8_t { Top, Horizon, Bottom };
// A position along one axis once the text direction has been applied.
enum class FixedAlignment : uint8_t { Start, Center, End };

struct Alignment {
  enum class Kind : uint8_t { H, V, Both };
  Kind kind = Kind::H;
  HorizontalAlignment h = HorizontalAlignment::Start;  // H and Both
  VerticalAlignment v = VerticalAlignment::Top;        // V and Both

  static Alignment horizontal(HorizontalAlignment x) { return {Kind::H, x, {}}; }
  static Alignment vertical(VerticalAlignment y) { return {Kind::V, {}, y}; }
  static Alignment both(HorizontalAlignment x, VerticalAlignment y) { return {Kind::Both, x, y}; }

  std::optional<HorizontalAlignment> x() const {
    if (kind == Kind::V) return std::nullopt;
    return h;
  }
  std::optional<VerticalAlignment> y() const {
    if (kind == Kind::H) return std::nullopt;
    return v;
  }
  // Only the parts the kind holds take part.
  friend bool operator==(const Alignment& a, const Alignment& b) {
    return a.kind == b.kind && a.x() == b.x() && a.y() == b.y();
  }
};

Alignment alignment_inv(Alignment a);
// The axis of a one-axis alignment; none for Both.
std::optional<Axis> alignment_axis(Alignment a);
// The inner alignment over the outer one, as set rules layer them: a
// one-axis inner alignment takes the other axis from the outer one.
Alignment alignment_fold(Alignment inner, const Alignment& outer);
// `a + b`: one horizontal and one vertical alignment make Both; every other
// pairing fails with its message.
HintedResult<Alignment> combine_alignments(Alignment a, Alignment b);
// The `+` operator on two alignments: the combination as a value.
HintedResult<Value> add_alignments(Alignment a, Alignment b);

// "left", "center + horizon" (horizontal part first).
std::string alignment_repr(Alignment a);
// "H(Center)", "V(Top)", "Both(Center, Horizon)".
std::string alignment_debug(Alignment a);
std::string_view halign_name(HorizontalAlignment h);
std::string_view valign_name(VerticalAlignment v);

// The side an alignment names: left, top, right or bottom; nothing for the
// others.
std::optional<Side> alignment_to_side(Alignment a);
Alignment side_to_alignment(Side s);
// The alignment at which a direction starts or ends (ltr starts at left).
inline Alignment dir_start(Dir d) { return side_to_alignment(dir_start_side(d)); }
inline Alignment dir_end(Dir d) { return side_to_alignment(dir_end_side(d)); }

class AlignmentValue final : public DynamicValue {
 public:
  static constexpr Hash128 kTypeId = {0x6c61796f75746469ULL, 0x0000000000000002ULL};
  explicit AlignmentValue(Alignment a) : align(a) {}
  const Alignment align;

  std::string debug() const override { return alignment_debug(align); }
  std::string repr() const override { return alignment_repr(align); }
  Hash128 type_id() const override { return kTypeId; }
  bool eq_same_type(const DynamicValue& other) const override {
    return static_cast<const AlignmentValue&>(other).align == align;
  }
  const TypeRecord& type() const override;
  void hash(DynHasher& h) const override;
};

Value alignment_into_value(Alignment a);
std::optional<Alignment> alignment_from_value(const Value& v);

// The type "alignment" with its constants and methods.
const TypeRecord& alignment_type_record();
// Binds start, left, center, right, end, top, horizon and bottom, as the
// global scope does.
void define_alignment_constants(Scope& scope);

template <>
struct Cast<Alignment> {
  static bool accepts(const Value& v) { return alignment_from_value(v).has_value(); }
  static HintedResult<Alignment> cast(Value v);
  static CastInfo describe() { return CastInfo::type(Type{&alignment_type_record()}); }
};

// A side given as an alignment; the other alignments fail with "cannot
// convert this alignment to a side".
template <>
struct Cast<Side> {
  static bool accepts(const Value& v) { return alignment_from_value(v).has_value(); }
  static HintedResult<Side> cast(Value v);
  static CastInfo describe() { return Cast<Alignment>::describe(); }
};

}  // namespace orvel::library
