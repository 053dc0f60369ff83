/*
 * Implements byte contents held in several kinds of storage, their conversion from and to text,
 * joining and comparison, and the constructor and methods that scripts call on them. Whatever the
 * storage, readers go through the span that a ByteSource's bytes() gives. Each source also carries
 * a cached hash, which comparison uses to tell contents apart early, so code that changes contents
 * in place has to clear it. Script indices may be negative and are turned into offsets by one
 * shared function before any byte is touched.
 */
#include "orvel-library/foundations/bytes.h"

#include <unicode/utf8.h>

#include <cstring>
#include <limits>
#include <string>

#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/records.h"

namespace orvel::library {

namespace {

// ICU reads UTF-8 with 32-bit lengths; longer contents go in pieces cut
// before a lead byte.
bool is_utf8(std::span<const uint8_t> b) {
  // 2^30 bytes, which fits the signed 32-bit length and index that U8_NEXT works with.
  constexpr size_t kPiece = size_t{1} << 30;
  while (!b.empty()) {
    size_t n = b.size();
    // b[n] is the first byte after the piece; while it is a continuation byte the cut moves back,
    // so no character is split. Four steps are enough, since a valid character has at most three
    // continuation bytes; on a longer run the next piece fails to decode.
    if (n > kPiece) {
      n = kPiece;
      while (n > kPiece - 4 && (b[n] & 0xC0) == 0x80) --n;
    }
    const uint8_t* s = b.data();
    int32_t len = static_cast<int32_t>(n);
    for (int32_t i = 0; i < len;) {
      UChar32 c;
      // Advances i past the character itself, which is why the loop has no increment, and sets c
      // negative on an ill-formed sequence.
      U8_NEXT(s, i, len, c);
      if (c < 0) return false;
    }
    b = b.subspan(n);
  }
  return true;
}

}  // namespace

// The view borrows this source's bytes and is valid only as long as they are. The whole content is
// checked on each call.
std::optional<std::string_view> ByteSource::text() const {
  std::span<const uint8_t> b = bytes();
  if (!is_utf8(b)) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
}

std::span<const uint8_t> StrBytes::bytes() const {
  return {reinterpret_cast<const uint8_t*>(str.data()), str.size()};
}

// Contents that fit the inline array, its full size included, stay there; longer ones go to the
// heap. bytes() repeats the same test on len_ to find them, so the two conditions must agree.
SmallBytes::SmallBytes(std::span<const uint8_t> d) : len_(d.size()) {
  if (d.size() <= inline_.size())
    std::memcpy(inline_.data(), d.data(), d.size());
  else
    heap_.assign(d.begin(), d.end());
}

std::span<const uint8_t> SmallBytes::bytes() const {
  if (len_ <= inline_.size()) return {inline_.data(), len_};
  return heap_;
}

// Gives the one storage kind that concat_bytes can extend in place.
Rc<ByteSource> byte_vector(std::vector<uint8_t> data) {
  return make_rc<VecBytes>(std::move(data));
}
Value bytes_of_vector(std::vector<uint8_t> data) {
  return Value::bytes(byte_vector(std::move(data)));
}
Value bytes_of_str(Str s) { return Value::bytes(make_rc<StrBytes>(std::move(s))); }
Value bytes_small(std::span<const uint8_t> data) { return Value::bytes(make_rc<SmallBytes>(data)); }
Value bytes_array4(const std::array<uint8_t, 4>& data) {
  return Value::bytes(make_rc<ArrayBytes<4>>(data));
}
Value bytes_array8(const std::array<uint8_t, 8>& data) {
  return Value::bytes(make_rc<ArrayBytes<8>>(data));
}

std::optional<Str> bytes_to_str(const Value& bytes) {
  const ByteSource& source = *bytes.as_bytes();
  // Contents made from a string hand that string back without a UTF-8 scan.
  if (source.kind() == StrBytes::kKind) return static_cast<const StrBytes&>(source).str;
  auto text = source.text();
  if (!text) return std::nullopt;
  // An empty vector's view has no data pointer, which Str must not copy from.
  if (text->empty()) return Str();
  return Str(*text);
}

// Joining with an empty side returns the other value as it is, with no new storage. Otherwise the
// left vector is extended if possible, and a new one is built if not.
Value concat_bytes(Value a, Value b) {
  if (bytes_view(b).empty()) return a;
  if (bytes_view(a).empty()) return b;
  Rc<ByteSource>& left = a.bytes_mut();
  std::span<const uint8_t> right = bytes_view(b);
  // Appending in place needs a left side that nobody else holds, or other values would change too.
  // This also covers joining a value with itself: both sides then hold the same source, so `right`
  // never points into a vector that the insert may reallocate.
  if (left.unique() && left->kind() == VecBytes::kKind) {
    auto& vec = static_cast<VecBytes&>(*left);
    vec.data.insert(vec.data.end(), right.begin(), right.end());
    // The cached hash belongs to the old contents; if it stayed, bytes_equal could call equal
    // contents different.
    vec.hash.clear();
    return a;
  }
  std::span<const uint8_t> l = left->bytes();
  std::vector<uint8_t> joined;
  joined.reserve(l.size() + right.size());
  joined.insert(joined.end(), l.begin(), l.end());
  joined.insert(joined.end(), right.begin(), right.end());
  return bytes_of_vector(std::move(joined));
}

// Goes from cheap tests to the full one: same object, length, then hashes if both are already
// cached. Differing hashes prove the contents differ, while matching ones prove nothing, so the
// bytes are still compared.
bool bytes_equal(const ByteSource& a, const ByteSource& b) {
  if (&a == &b) return true;
  std::span<const uint8_t> x = a.bytes(), y = b.bytes();
  if (x.size() != y.size()) return false;
  auto ha = a.hash.get(), hb = b.hash.get();
  if (ha && hb && *ha != *hb) return false;
  // Empty spans may have a null data pointer, which memcmp must not be given.
  return x.empty() || std::memcmp(x.data(), y.data(), x.size()) == 0;
}

// Shows the index as passed in, so a negative one appears unresolved: "byte index out of bounds
// (index: -6, len: 5)".
Str bytes_index_error(int64_t index, uint64_t len) {
  return Str("byte index out of bounds (index: " + std::to_string(index) +
             ", len: " + std::to_string(len) + ")");
}

Str bytes_index_no_default_error(int64_t index, uint64_t len) {
  return Str(std::string(bytes_index_error(index, len).view()) +
             " and no default value was specified");
}

// ---- The type's functions ----

namespace {

using BytesValue = ValueOf<ValueKind::Bytes>;

CastInfo bytes_value_input() {
  return CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::Array) +
         CastInfo::of(ValueKind::Bytes);
}

// Strings and symbols become their text's bytes, and bytes pass through unchanged. An array fails
// as a whole at its first item that is not an integer from 0 to 255.
HintedResult<Value> convert_to_bytes(Value v, SpanBits) {
  switch (v.kind()) {
    case ValueKind::Str:
      return bytes_of_str(v.as_str());
    case ValueKind::Symbol: {
      LW_TRY(Str text, cast_value_to_str(std::move(v)));
      return bytes_of_str(std::move(text));
    }
    case ValueKind::Bytes:
      return v;
    case ValueKind::Array: {
      std::vector<uint8_t> out;
      out.reserve(v.as_array().size());
      for (const Value& item : v.as_array()) {
        if (!item.is(ValueKind::Int))
          return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Int), item));
        int64_t n = item.as_int();
        // Checked before the narrowing cast, which would turn 256 into 0.
        if (n < 0 || n > 255)
          return support::err(error_from_message("number must be between 0 and 255"));
        out.push_back(static_cast<uint8_t>(n));
      }
      return bytes_of_vector(std::move(out));
    }
    default:
      return support::err(cast_mismatch_error(bytes_value_input(), v));
  }
}

struct BytesConstruct {
  static constexpr NativeInfo info{
      .name = "bytes",
      .title = "Construct",
      .docs = "Converts a value to bytes.\n\n- Strings are encoded in UTF-8.\n- Arrays of "
              "integers between `0` and `255` are converted directly. The dedicated byte "
              "representation is much more efficient than the array representation and thus "
              "typically used for large byte buffers (e.g. image data).",
      .qualified_name = "Bytes::construct",
  };
  static auto params() {
    return std::tuple{ConvertedPositional<Value, convert_to_bytes, bytes_value_input>{
        "value", "The value that should be converted to bytes."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Bytes); }
  // The conversion has already run as the argument was read, so the value is returned as it is.
  static SourceResult<Value> call(Call&, Value bytes) { return bytes; }
};

struct Len {
  static constexpr NativeInfo info{
      .name = "len",
      .title = "Length",
      .docs = "The length in bytes.",
      .qualified_name = "Bytes::len",
  };
  static auto params() { return std::tuple{Self<BytesValue>()}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Int); }
  static SourceResult<Value> call(Call&, BytesValue self) {
    return Value::integer(static_cast<int64_t>(bytes_view(self.v).size()));
  }
};

// A non-negative index stays, a negative one counts from the end; nothing
// outside [0, len].
std::optional<uint64_t> resolve(int64_t index, uint64_t len) {
  // With length 5, index 5 stays 5, -2 becomes 3, and 6 and -6 give nothing.
  if (index >= 0) {
    if (static_cast<uint64_t>(index) > len) return std::nullopt;
    return static_cast<uint64_t>(index);
  }
  // Negated as unsigned because the smallest int64_t has no positive counterpart; it becomes 2^63
  // here without overflow.
  uint64_t back = 0 - static_cast<uint64_t>(index);
  if (back > len) return std::nullopt;
  return len - back;
}

struct At {
  static constexpr NativeInfo info{
      .name = "at",
      .title = "At",
      .docs = "Returns the byte at the specified index. Returns the default value if the index "
              "is out of bounds or fails with an error if no default value was specified.",
      .qualified_name = "Bytes::at",
  };
  static auto params() {
    return std::tuple{
        Self<BytesValue>(),
        Positional<int64_t>{"index", "The index at which to retrieve the byte."},
        Named<Value>{"default", "A default value to return if the index is out of bounds."}};
  }
  static CastInfo returns() { return CastInfo::any(); }
  static SourceResult<Value> call(Call& call, BytesValue self, int64_t index,
                                  std::optional<Value> fallback) {
    std::span<const uint8_t> b = bytes_view(self.v);
    auto at = resolve(index, b.size());
    // An index equal to the length resolves, being a valid slice end, but has no byte behind it,
    // so it is excluded here.
    if (at && *at < b.size()) return Value::integer(b[*at]);
    if (fallback) return std::move(*fallback);
    return support::err(error_at(call.span, bytes_index_no_default_error(index, b.size())));
  }
};

struct Slice {
  static constexpr NativeInfo info{
      .name = "slice",
      .title = "Slice",
      .docs = "Extracts a subslice of the bytes. Fails with an error if the start or end index "
              "is out of bounds.",
      .qualified_name = "Bytes::slice",
  };
  static auto params() {
    return std::tuple{
        Self<BytesValue>(), Positional<int64_t>{"start", "The start index (inclusive)."},
        IntOrNonePositional{"end", "The end index (exclusive). If omitted, the whole slice "
                                   "until the end is extracted."},
        Named<int64_t>{"count", "The number of items to extract. This is equivalent to passing "
                                "`start + count` as the `end` position. Mutually exclusive with "
                                "`end`."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Bytes); }
  static SourceResult<Value> call(Call& call, BytesValue self, int64_t start,
                                  std::optional<int64_t> end, std::optional<int64_t> count) {
    std::span<const uint8_t> b = bytes_view(self.v);
    uint64_t len = b.size();
    auto from = resolve(start, len);
    if (!from) return support::err(error_at(call.span, bytes_index_error(start, len)));
    int64_t end_index = static_cast<int64_t>(len);
    // `end` takes precedence over `count`, and with neither the slice runs to the end of the
    // contents.
    if (end) {
      end_index = *end;
    } else if (count) {
      // Counts from the resolved start: with length 5, start -3 and count 2, the start is 2 and
      // the end 4.
      end_index = saturating_end(static_cast<int64_t>(*from), *count);
    }
    auto to = resolve(end_index, len);
    if (!to) return support::err(error_at(call.span, bytes_index_error(end_index, len)));
    // An end before the start gives an empty slice, not an error: start 3 and end 1 yield the
    // range from 3 to 3. Without this the vector would be built from a reversed range.
    if (*to < *from) to = from;
    // The slice is a copy, so it does not keep the source contents alive.
    return bytes_of_vector(std::vector<uint8_t>(b.begin() + static_cast<ptrdiff_t>(*from),
                                                b.begin() + static_cast<ptrdiff_t>(*to)));
  }
};

}  // namespace

const FunctionRecord* bytes_type_constructor() { return &native_record<BytesConstruct>(); }

const Scope* bytes_type_scope() {
  // Built on the first call and not freed, so the returned pointer stays valid for the rest of the
  // program.
  static const Scope* scope = [] {
    auto* s = new Scope();
    define_native(*s, "len", native_record<Len>());
    define_native(*s, "at", native_record<At>());
    define_native(*s, "slice", native_record<Slice>());
    return s;
  }();
  return scope;
}

}  // namespace orvel::library
