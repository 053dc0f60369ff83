// Directions: which way content is laid out (ltr, rtl, ttb, btt), the sides
// and axes they start and end at, and the text direction setting.
//
// Contract: a Dir is a plain one-byte value. In the language it is a
// dynamic value of the type "direction"; `dir_into_value` hands out one of
// four shared objects made once, so making a direction value allocates
// nothing. Equality and hashing look at the type identity and the
// direction alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orvel-library/foundations/cast.h"
#include "orvel-library/foundations/records.h"

namespace orvel::library {

enum class Dir : uint8_t { Ltr, Rtl, Ttb, Btt };
enum class Side : uint8_t { Left, Top, Right, Bottom };
enum class Axis : uint8_t { X, Y };

inline bool dir_is_horizontal(Dir d) { return d == Dir::Ltr || d == Dir::Rtl; }
inline Axis dir_axis(Dir d) { return dir_is_horizontal(d) ? Axis::X : Axis::Y; }
// Positive for the directions that run with their axis (ltr, ttb).
inline int dir_sign(Dir d) { return d == Dir::Ltr || d == Dir::Ttb ? 1 : -1; }
Dir dir_inv(Dir d);
Side dir_start_side(Dir d);
Side dir_end_side(Dir d);
// The direction that starts (from) or ends (to) at a side.
Dir dir_from_side(Side s);
Dir dir_to_side(Side s);

// "LTR", "RTL", "TTB", "BTT" and "ltr", "rtl", "ttb", "btt".
std::string_view dir_debug(Dir d);
std::string_view dir_repr(Dir d);
// "horizontal" or "vertical", as the methods return an axis.
std::string_view axis_name(Axis a);

class DirValue final : public DynamicValue {
 public:
  static constexpr Hash128 kTypeId = {0x6c61796f75746469ULL, 0x0000000000000001ULL};
  explicit DirValue(Dir d) : dir(d) {}
  const Dir dir;

  std::string debug() const override { return std::string(dir_debug(dir)); }
  std::string repr() const override { return std::string(dir_repr(dir)); }
  Hash128 type_id() const override { return kTypeId; }
  bool eq_same_type(const DynamicValue& other) const override {
    return static_cast<const DirValue&>(other).dir == dir;
  }
  const TypeRecord& type() const override;
  void hash(DynHasher& h) const override;
};

Value dir_into_value(Dir d);
std::optional<Dir> dir_from_value(const Value& v);

// The type "direction" with its constants and methods.
const TypeRecord& dir_type_record();
// Binds ltr, rtl, ttb and btt, as the global scope does.
void define_dir_constants(Scope& scope);

template <>
struct Cast<Dir> {
  static bool accepts(const Value& v) { return dir_from_value(v).has_value(); }
  static HintedResult<Dir> cast(Value v);
  static CastInfo describe() { return CastInfo::type(Type{&dir_type_record()}); }
};

// The text element's direction setting: auto, or a direction. One byte.
class TextDir {
 public:
  static constexpr Hash128 kTypeId = {0x6c61796f75746469ULL, 0x0000000000000003ULL};
  TextDir() = default;
  explicit TextDir(Dir d) : bits_(static_cast<uint8_t>(d)) {}
  bool is_auto() const { return bits_ == kAuto; }
  std::optional<Dir> dir() const {
    if (is_auto()) return std::nullopt;
    return static_cast<Dir>(bits_);
  }
  friend bool operator==(TextDir, TextDir) = default;

 private:
  static constexpr uint8_t kAuto = 0xFF;
  uint8_t bits_ = kAuto;
};
static_assert(sizeof(TextDir) == 1);

// "TextDir(Auto)" or "TextDir(Custom(LTR))".
std::string debug_text_dir(TextDir d);
// The type identity, whether it is set, then the direction.
void hash_text_dir(TextDir d, DynHasher& h);

}  // namespace orvel::library
