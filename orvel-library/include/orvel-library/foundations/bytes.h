// Bytes: the language's raw binary data (file contents, plugin data, the
// byte forms of numbers).
//
// A bytes value holds one counted allocation: the reference count, the
// 128-bit content-hash cell, then the backing source, a ByteSource of one
// of the kinds below (other libraries add their own for file contents). A
// source is never changed while shared; only concat_bytes extends a growable
// vector that nobody else holds, and it then clears the hash cell. The hash
// cell is filled at most once per allocation (two threads that race store
// the same value). Hashing, equality and the code representation read only
// the byte view, so equal contents are equal whatever their source.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "orvel-library/foundations/shared.h"
#include "orvel-library/foundations/value.h"

namespace orvel::library {

class ByteSource : public RcObject {
 public:
  virtual ~ByteSource() = default;
  // A constant per kind of source, so a consumer can recognise a kind and
  // reach its contents without copying.
  virtual Hash128 kind() const = 0;
  virtual std::span<const uint8_t> bytes() const = 0;
  // The contents as UTF-8 text; nothing when they are not well-formed.
  virtual std::optional<std::string_view> text() const;

  size_t size() const { return bytes().size(); }
  // The hash of the length and the bytes, empty until first needed.
  mutable HashCell hash;
};

// Bytes made from a string share its buffer; its text needs no check.
class StrBytes final : public ByteSource {
 public:
  static constexpr Hash128 kKind = {0x62797465732d7374ULL, 0x7200000000000001ULL};
  explicit StrBytes(Str s) : str(std::move(s)) {}
  Hash128 kind() const override { return kKind; }
  std::span<const uint8_t> bytes() const override;
  std::optional<std::string_view> text() const override { return str.view(); }
  Str str;
};

// A heap buffer; the only kind concat_bytes extends in place.
class VecBytes final : public ByteSource {
 public:
  static constexpr Hash128 kKind = {0x62797465732d7665ULL, 0x6300000000000002ULL};
  explicit VecBytes(std::vector<uint8_t> d) : data(std::move(d)) {}
  Hash128 kind() const override { return kKind; }
  std::span<const uint8_t> bytes() const override { return data; }
  std::vector<uint8_t> data;
};

// Exactly N bytes inside the allocation: the binary32 and binary64 forms.
template <size_t N>
class ArrayBytes final : public ByteSource {
 public:
  static constexpr Hash128 kKind = {0x62797465732d6172ULL, 0x7200000000000000ULL | N};
  explicit ArrayBytes(const std::array<uint8_t, N>& d) : data(d) {}
  Hash128 kind() const override { return kKind; }
  std::span<const uint8_t> bytes() const override { return data; }
  std::array<uint8_t, N> data;
};

// Up to 8 bytes inside the allocation, more in a heap buffer: the integer
// byte forms, which are 8 bytes or fewer but for explicit larger sizes.
class SmallBytes final : public ByteSource {
 public:
  static constexpr Hash128 kKind = {0x62797465732d736dULL, 0x6100000000000005ULL};
  explicit SmallBytes(std::span<const uint8_t> d);
  Hash128 kind() const override { return kKind; }
  std::span<const uint8_t> bytes() const override;

 private:
  std::array<uint8_t, 8> inline_{};
  std::vector<uint8_t> heap_;
  size_t len_;
};

// ---- Making and reading bytes values ----

Rc<ByteSource> byte_vector(std::vector<uint8_t> data);
Value bytes_of_vector(std::vector<uint8_t> data);
Value bytes_of_str(Str s);
Value bytes_small(std::span<const uint8_t> data);
Value bytes_array4(const std::array<uint8_t, 4>& data);
Value bytes_array8(const std::array<uint8_t, 8>& data);

// The contents of a bytes value.
inline std::span<const uint8_t> bytes_view(const Value& v) { return v.as_bytes()->bytes(); }

// The string a string source holds, shared and unchecked; otherwise a copy
// of well-formed UTF-8, or nothing.
std::optional<Str> bytes_to_str(const Value& bytes);

// a followed by b. An empty side gives the other unchanged; a growable
// vector that only a holds is extended in place.
Value concat_bytes(Value a, Value b);

// Equal contents (the cached hashes only rule out).
bool bytes_equal(const ByteSource& a, const ByteSource& b);

// "byte index out of bounds (index: i, len: n)", and the same with " and no
// default value was specified".
Str bytes_index_error(int64_t index, uint64_t len);
Str bytes_index_no_default_error(int64_t index, uint64_t len);

// The type's constructor `bytes` and its scope: len, at, slice.
const FunctionRecord* bytes_type_constructor();
const Scope* bytes_type_scope();

}  // namespace orvel::library
