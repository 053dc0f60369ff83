/*
 * Maps layout directions to sides, names, hashes and dynamic values, and exposes them to scripts
 * as a type with constants and native functions. The end-side and to-side lookups are derived from
 * their start-side counterparts through the inverse. The type record points at a function that
 * builds the scope on first use, and that scope holds the four constants and the native functions.
 * Results that are directions go back to scripts through dir_into_value, which hands out shared
 * values.
 */
#include "orvel-library/layout/dir.h"

#include <array>

#include "orvel-library/foundations/native.h"
#include "orvel-library/layout/align.h"

namespace orvel::library {

// Applying this twice gives the original direction back. dir_end_side and dir_to_side depend on
// the pairing, so a wrong pair here would also break them.
Dir dir_inv(Dir d) {
  switch (d) {
    case Dir::Ltr:
      return Dir::Rtl;
    case Dir::Rtl:
      return Dir::Ltr;
    case Dir::Ttb:
      return Dir::Btt;
    case Dir::Btt:
      return Dir::Ttb;
  }
  // Reached only by a value outside the cases above, which is returned unchanged.
  return d;
}

Side dir_start_side(Dir d) {
  switch (d) {
    case Dir::Ltr:
      return Side::Left;
    case Dir::Rtl:
      return Side::Right;
    case Dir::Ttb:
      return Side::Top;
    case Dir::Btt:
      return Side::Bottom;
  }
  return Side::Left;
}

// A direction ends where its inverse starts: Ltr becomes Rtl, whose start side is Right.
Side dir_end_side(Dir d) { return dir_start_side(dir_inv(d)); }

Dir dir_from_side(Side s) {
  switch (s) {
    case Side::Left:
      return Dir::Ltr;
    case Side::Top:
      return Dir::Ttb;
    case Side::Right:
      return Dir::Rtl;
    case Side::Bottom:
      return Dir::Btt;
  }
  return Dir::Ltr;
}

// The direction that ends at a side is the inverse of the one that starts there. For Right, the
// lookup gives Rtl and the inverse is Ltr, which runs towards the right.
Dir dir_to_side(Side s) { return dir_inv(dir_from_side(s)); }

std::string_view dir_debug(Dir d) {
  // Indexed by the numeric value of the direction, so the names must stay in the order of the
  // enumerators. The tables in dir_repr and dir_into_value rely on the same order.
  static constexpr std::array<std::string_view, 4> kNames = {"LTR", "RTL", "TTB", "BTT"};
  return kNames[static_cast<size_t>(d)];
}

// These spellings are also the names under which define_dir_constants registers the constants, so
// changing one renames what scripts can refer to.
std::string_view dir_repr(Dir d) {
  static constexpr std::array<std::string_view, 4> kNames = {"ltr", "rtl", "ttb", "btt"};
  return kNames[static_cast<size_t>(d)];
}

std::string_view axis_name(Axis a) { return a == Axis::X ? "horizontal" : "vertical"; }

const TypeRecord& DirValue::type() const { return dir_type_record(); }

// The type id goes in first, so that a value of another type with the same payload byte feeds the
// hasher different input.
void DirValue::hash(DynHasher& h) const {
  h.write_hash(kTypeId);
  h.write_u8(static_cast<uint8_t>(dir));
}

// The four values are built once, on the first call, and later calls share them by reference count
// instead of allocating again.
Value dir_into_value(Dir d) {
  static const std::array<Rc<DynamicValue>, 4> kShared = {
      make_rc<DirValue>(Dir::Ltr), make_rc<DirValue>(Dir::Rtl), make_rc<DirValue>(Dir::Ttb),
      make_rc<DirValue>(Dir::Btt)};
  return Value::dyn(kShared[static_cast<size_t>(d)]);
}

// Gives nullopt for a value that holds anything other than a direction, which lets the cast below
// choose its own error.
std::optional<Dir> dir_from_value(const Value& v) {
  if (const auto* d = dyn_cast<DirValue>(v)) return d->dir;
  return std::nullopt;
}

HintedResult<Dir> Cast<Dir>::cast(Value v) {
  if (auto d = dir_from_value(v)) return *d;
  // The error is built from the description of what was expected and the value that was found.
  return support::err(cast_mismatch_error(describe(), v));
}

std::string debug_text_dir(TextDir d) {
  if (d.is_auto()) return "TextDir(Auto)";
  return "TextDir(Custom(" + std::string(dir_debug(*d.dir())) + "))";
}

// A leading 0 or 1 tells the automatic case from a custom one, and only the custom case adds a
// direction byte. Without that marker, automatic could not be told from a direction by its input.
void hash_text_dir(TextDir d, DynHasher& h) {
  h.write_hash(TextDir::kTypeId);
  h.write_u8(d.is_auto() ? 0 : 1);
  if (!d.is_auto()) h.write_u8(static_cast<uint8_t>(*d.dir()));
}

namespace {

CastInfo dir_info() { return Cast<Dir>::describe(); }

// The parameters of call after the Call reference mirror the tuple from params in order and type,
// so the two must be changed together. The same layout holds for the structs that follow.
struct DirFrom {
  static constexpr NativeInfo info{
      .name = "from",
      .title = "From",
      .docs = "Returns a direction from a starting point.",
      .qualified_name = "Dir::from",
      .source_file = "layout/dir",
  };
  static auto params() { return std::tuple{Positional<Side>{"side", "The side to start from."}}; }
  static CastInfo returns() { return dir_info(); }
  static SourceResult<Value> call(Call&, Side side) { return dir_into_value(dir_from_side(side)); }
};

// Differs from DirFrom only in treating the side as the goal: Left gives rtl here but ltr there.
struct DirTo {
  static constexpr NativeInfo info{
      .name = "to",
      .title = "To",
      .docs = "Returns a direction from an end point.",
      .qualified_name = "Dir::to",
      .source_file = "layout/dir",
  };
  static auto params() { return std::tuple{Positional<Side>{"side", "The side to end at."}}; }
  static CastInfo returns() { return dir_info(); }
  static SourceResult<Value> call(Call&, Side side) { return dir_into_value(dir_to_side(side)); }
};

struct DirAxis {
  static constexpr NativeInfo info{
      .name = "axis",
      .title = "Axis",
      .docs = "The axis this direction belongs to, either `\"horizontal\"` or `\"vertical\"`.",
      .qualified_name = "Dir::axis",
      .source_file = "layout/dir",
  };
  // Self marks the direction the method is called on, so scripts write it before the dot rather
  // than as an ordinary argument.
  static auto params() { return std::tuple{Self<Dir>()}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Str); }
  static SourceResult<Value> call(Call&, Dir self) {
    return Value::str(Str(axis_name(dir_axis(self))));
  }
};

struct DirSign {
  static constexpr NativeInfo info{
      .name = "sign",
      .title = "Sign",
      .docs = "The corresponding sign, for use in calculations: 1 for `ltr` and `ttb`, -1 for "
              "`rtl` and `btt`.",
      .qualified_name = "Dir::sign",
      .source_file = "layout/dir",
  };
  static auto params() { return std::tuple{Self<Dir>()}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Int); }
  static SourceResult<Value> call(Call&, Dir self) { return Value::integer(dir_sign(self)); }
};

// Returns an alignment value, not the Side that dir_start_side gives, so the result can be used
// wherever scripts take an alignment.
struct DirStart {
  static constexpr NativeInfo info{
      .name = "start",
      .title = "Start",
      .docs = "The start point of this direction, as an alignment.",
      .qualified_name = "Dir::start",
      .source_file = "layout/dir",
  };
  static auto params() { return std::tuple{Self<Dir>()}; }
  static CastInfo returns() { return Cast<Alignment>::describe(); }
  static SourceResult<Value> call(Call&, Dir self) { return alignment_into_value(dir_start(self)); }
};

struct DirEnd {
  static constexpr NativeInfo info{
      .name = "end",
      .title = "End",
      .docs = "The end point of this direction, as an alignment.",
      .qualified_name = "Dir::end",
      .source_file = "layout/dir",
  };
  static auto params() { return std::tuple{Self<Dir>()}; }
  static CastInfo returns() { return Cast<Alignment>::describe(); }
  static SourceResult<Value> call(Call&, Dir self) { return alignment_into_value(dir_end(self)); }
};

struct DirInv {
  static constexpr NativeInfo info{
      .name = "inv",
      .title = "Inverse",
      .docs = "The inverse direction.",
      .qualified_name = "Dir::inv",
      .source_file = "layout/dir",
  };
  static auto params() { return std::tuple{Self<Dir>()}; }
  static CastInfo returns() { return dir_info(); }
  static SourceResult<Value> call(Call&, Dir self) { return dir_into_value(dir_inv(self)); }
};

// Built once and deliberately left allocated, so the returned pointer stays valid until the
// program ends. A native function struct becomes reachable from scripts only through its line
// here, and the string given here should match the struct's own name.
const Scope* dir_type_scope() {
  static const Scope* scope = [] {
    auto* s = new Scope();
    define_dir_constants(*s);
    define_native(*s, "from", native_record<DirFrom>());
    define_native(*s, "to", native_record<DirTo>());
    define_native(*s, "axis", native_record<DirAxis>());
    define_native(*s, "sign", native_record<DirSign>());
    define_native(*s, "start", native_record<DirStart>());
    define_native(*s, "end", native_record<DirEnd>());
    define_native(*s, "inv", native_record<DirInv>());
    return s;
  }();
  return scope;
}

}  // namespace

// Takes the target scope as an argument, so the constants can be defined in a scope other than the
// type's own.
void define_dir_constants(Scope& scope) {
  for (Dir d : {Dir::Ltr, Dir::Rtl, Dir::Ttb, Dir::Btt})
    define_constant(scope, dir_repr(d), dir_into_value(d));
}

const TypeRecord& dir_type_record() {
  static const TypeRecord record = {
      "direction", "direction", "Direction",
      "The four directions into which content can be laid out: `ltr` (left to right), `rtl` "
      "(right to left), `ttb` (top to bottom) and `btt` (bottom to top).",
      nullptr, &dir_type_scope};
  return record;
}

}  // namespace orvel::library
