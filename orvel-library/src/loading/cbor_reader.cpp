#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "../diag/utf8_units.h"
#include "orvel-library/foundations/ordered_map.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/loading/cbor_format.h"
#include "orvel-library/loading/reader.h"
#include "container_runs.h"
#include "key_table.h"
#include "text_runs.h"

namespace orvel::library {

namespace {

constexpr const char* kEndOfInput = "IO error: failed to fill whole buffer";
constexpr const char* kSyntax = "syntax error";
constexpr size_t kMaxKeyBytes = 4096;
constexpr uint64_t kIndefinite = UINT64_MAX;
constexpr uint64_t kMaxRoom = 1024;

enum Major : uint8_t {
  kUnsigned = 0,
  kNegative = 1,
  kByteString = 2,
  kTextString = 3,
  kArray = 4,
  kMap = 5,
  kTag = 6,
  kSimple = 7,
};

struct Header {
  uint8_t major;
  uint8_t info;    // the low five bits of the initial byte
  uint64_t value;  // the argument, kIndefinite for info 31
};

// What a key position found instead of a short definite text.
const char* item_kind(Header h) {
  switch (h.major) {
    case kUnsigned:
    case kNegative:
      return "integer";
    case kByteString:
      return "byte array";
    case kTextString:
      return "string";
    case kArray:
      return "sequence";
    case kMap:
      return "map";
    case kTag:
      return "tagged value";
    default:
      return h.info >= 25 && h.info <= 27 ? "floating point" : "simple value";
  }
}

// A word loaded from big-endian bytes, as its value.
uint32_t big_endian(uint32_t w) {
  return std::endian::native == std::endian::little ? __builtin_bswap32(w) : w;
}
uint64_t big_endian(uint64_t w) {
  return std::endian::native == std::endian::little ? __builtin_bswap64(w) : w;
}

class Decoder {
 public:
  explicit Decoder(std::span<const uint8_t> data) : p_(data.data()), end_(data.data() + data.size()) {}

  // Every item comes back as the value it reads, built where the caller
  // puts it: a value stored word by word and then moved whole would be read
  // back before its stores retire. A failure gives none and sets `failed()`.
  Value item() {
    Header h{};
    if (!header(h)) return {};
    return item_after(h);
  }

  bool failed() const { return failed_; }
  std::string take_error() { return std::move(error_); }

 private:
  bool fail(std::string what) {
    error_ = std::move(what);
    failed_ = true;
    return false;
  }
  Value fail_value(std::string what) {
    fail(std::move(what));
    return {};
  }

  size_t left() const { return static_cast<size_t>(end_ - p_); }

  bool take(size_t n, const uint8_t*& at) {
    if (left() < n) return fail(kEndOfInput);
    at = p_;
    p_ += n;
    return true;
  }

  // The one-byte header of most items is read inline; longer arguments
  // out of line.
  bool header(Header& h) {
    if (p_ == end_) [[unlikely]]
      return fail(kEndOfInput);
    uint8_t initial = *p_++;
    h.major = initial >> 5;
    h.info = initial & 0x1F;
    if (h.info < 24) [[likely]] {
      h.value = h.info;
      return true;
    }
    // A one-byte argument (a text of 24 to 255 bytes, a small count) inline too.
    if (h.info == 24 && p_ != end_) {
      h.value = *p_++;
      return true;
    }
    const Argument argument = long_header(h.info);
    h.value = argument.value;
    return argument.ok;
  }

  // A longer argument, or none for a failure. The header stays in
  // registers: a header whose address went out of line would be kept in
  // memory, and stored and loaded again, at every item.
  struct Argument {
    uint64_t value;
    bool ok;
  };
  [[gnu::noinline]] Argument long_header(uint8_t info) {
    const uint8_t* at;
    if (info == 31) return {kIndefinite, true};
    if (info > 27) return {0, fail(kSyntax)};
    size_t n = size_t{1} << (info - 24);
    if (!take(n, at)) return {0, false};
    // The big-endian argument in one load and a byte swap, not a byte at a
    // time: floats and longer texts, common in data, have one each.
    switch (n) {
      case 1:
        return {at[0], true};
      case 2:
        return {(uint64_t{at[0]} << 8) | at[1], true};
      case 4: {
        uint32_t w;
        std::memcpy(&w, at, 4);
        return {big_endian(w), true};
      }
      default: {
        uint64_t w;
        std::memcpy(&w, at, 8);
        return {big_endian(w), true};
      }
    }
  }

  bool enter() {
    if (budget_ == 0) return fail("recursion limit exceeded");
    --budget_;
    return true;
  }

  // An item inside a container. A nested map or array goes straight to its
  // reader: the general dispatch saves and restores every register its
  // other kinds use, once for each container of the document.
  [[gnu::always_inline]] Value member() {
    Header h{};
    if (!header(h)) return {};
    return member_after(h);
  }
  [[gnu::always_inline]] Value member_after(Header h) {
    if (h.major == kMap) return map(h);
    if (h.major == kArray) return array(h);
    // The commonest fields (a short ASCII text, a flag, a float) are made
    // here: the general dispatch's call saves and restores the registers
    // its rarer kinds use.
    if (h.major == kTextString && h.info <= Str::kInlineLimit && short_ascii(p_, h.value)) {
      std::string_view in_place(reinterpret_cast<const char*>(p_), static_cast<size_t>(h.value));
      p_ += h.value;
      return Value::str(Str(in_place));
    }
    if (h.major == kSimple) {
      if (h.info == 20 || h.info == 21) return ValueVisitor::boolean(h.info == 21);
      if (h.info == 27) return ValueVisitor::f64(std::bit_cast<double>(h.value));
    }
    return item_after(h);
  }

  [[gnu::noinline]] Value item_after(Header h) {
    switch (h.major) {
      case kUnsigned:
        if (h.info == 31) return fail_value(kSyntax);
        return ValueVisitor::u64(h.value);
      case kNegative:
        if (h.info == 31) return fail_value(kSyntax);
        return ValueVisitor::i128(-1 - static_cast<__int128>(h.value));
      case kByteString: {
        std::string_view bytes;
        if (!string_view_of(h, bytes)) return {};
        return ValueVisitor::bytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
      }
      case kTextString: {
        // A definite text lies in the data: one met just before is shared,
        // its bytes checked already.
        const bool definite = h.info != 31;
        if (definite && h.value > Str::kInlineLimit && h.value <= left()) {
          std::string_view in_place(reinterpret_cast<const char*>(p_), static_cast<size_t>(h.value));
          if (const Str* met = texts_.met(in_place)) {
            p_ += h.value;
            return Value::str(*met);
          }
        }
        // A short ASCII text, the commonest field, is made inline here.
        if (definite && h.value <= Str::kInlineLimit && short_ascii(p_, h.value)) {
          std::string_view in_place(reinterpret_cast<const char*>(p_), static_cast<size_t>(h.value));
          p_ += h.value;
          return Value::str(Str(in_place));
        }
        std::string_view text;
        if (!string_view_of(h, text)) return {};
        return Value::str(definite ? texts_.lasting_text(text) : texts_.text(text));
      }
      case kArray:
        return array(h);
      case kMap:
        return map(h);
      case kTag:
        return tagged(h);
      default:
        return simple(h);
    }
  }

  // The bytes of a definite string in place, checked as UTF-8 for a text.
  bool definite_view(uint8_t major, uint64_t len, std::string_view& out) {
    // The length is compared with what is left, never allocated up front.
    if (len > left()) {
      p_ = end_;
      return fail(kEndOfInput);
    }
    const uint8_t* at = p_;
    p_ += len;
    if (major == kTextString && !short_ascii(at, len) && utf8_units::first_failure(at, len))
      return fail(kSyntax);
    out = {reinterpret_cast<const char*>(at), static_cast<size_t>(len)};
    return true;
  }

  // Whether a text of at most sixteen bytes, away from the data's end, is
  // ASCII: most fields are, and two masked words tell it without a loop.
  bool short_ascii(const uint8_t* at, size_t len) const {
    if (len > 16 || static_cast<size_t>(end_ - at) < 16) return false;
    const KeyTable::Words w = KeyTable::words_in_place(reinterpret_cast<const char*>(at), len);
    return ((w.first | w.last) & 0x8080808080808080u) == 0;
  }

  bool definite_chunk(uint8_t major, uint64_t len, std::string& out) {
    std::string_view piece;
    if (!definite_view(major, len, piece)) return false;
    out.append(piece);
    return true;
  }

  // A definite string is read in place; the chunks of an indefinite one are
  // joined in the scratch buffer (valid until the next string).
  bool string_view_of(Header h, std::string_view& out) {
    if (h.info != 31) return definite_view(h.major, h.value, out);
    scratch_.clear();
    if (!string_bytes(h, scratch_)) return false;
    out = scratch_;
    return true;
  }

  bool string_bytes(Header h, std::string& out) {
    if (h.info != 31) return definite_chunk(h.major, h.value, out);
    while (true) {
      Header chunk{};
      if (!header(chunk)) return false;
      if (chunk.major == kSimple && chunk.info == 31) return true;
      // Chunks are definite strings of the same kind.
      if (chunk.major != h.major || chunk.info == 31) return fail(kSyntax);
      if (!definite_chunk(chunk.major, chunk.value, out)) return false;
    }
  }

  // Room for the items a definite header declares, held to what the bytes
  // left could encode (`min_bytes` each) and to a fixed cap: a header that
  // lies reserves little, and a longer container grows as its items arrive.
  size_t declared_room(Header h, size_t min_bytes) const {
    if (h.info == 31) return 4;
    return static_cast<size_t>(std::min<uint64_t>({h.value, left() / min_bytes, kMaxRoom}));
  }

  Value array(Header h) {
    if (!enter()) return {};
    EcoVec<Value> items = runs_.items(declared_room(h, 1));
    // Counted down, or ended by a break, as a map's entries are.
    const bool definite = h.info != 31;
    for (uint64_t remaining = h.value; !definite || remaining != 0; --remaining) {
      Header ih{};
      if (!header(ih)) return {};
      if (!definite && ih.major == kSimple && ih.info == 31) break;
      items.append_made(1, [&](size_t) { return member_after(ih); });
      if (failed_) return {};
    }
    ++budget_;
    return ValueVisitor::seq(std::move(items));
  }

  // The key with its hash in the key table (valid until the next key), or
  // null on failure. Its bytes are checked as UTF-8 only the first time.
  //
  // A key met before, away from the data's end, is found inline; the rest
  // (tags, refusals, first meetings, the data's last bytes) out of line, so
  // that the common path keeps the key's words and text in registers.
  const HashedKey* key(Header h) {
    if (h.major == kTextString && h.info != 31 && left() >= 16 && h.value <= left()) {
      // A key longer than any kept is never found: the limit is checked on
      // the way out of line.
      const char* at = reinterpret_cast<const char*>(p_);
      const size_t n = static_cast<size_t>(h.value);
      if (const HashedKey* known = keys_.known(KeyTable::words_in_place(at, n), {at, n})) {
        p_ += n;
        return known;
      }
    }
    return key_out_of_line(h);
  }
  [[gnu::noinline]] const HashedKey* key_out_of_line(Header h) {
    while (h.major == kTag)
      if (!header(h)) return nullptr;
    if (h.major != kTextString || h.info == 31 || h.value > kMaxKeyBytes) {
      if (h.major == kSimple && h.info == 31) {
        fail("expected non-break");
      } else {
        fail(std::string("invalid type: ") + item_kind(h) + ", expected str");
      }
      return nullptr;
    }
    if (h.value > left()) {
      p_ = end_;
      fail(kEndOfInput);
      return nullptr;
    }
    std::string_view text(reinterpret_cast<const char*>(p_), static_cast<size_t>(h.value));
    // Away from the data's end the key's words are read whole in place.
    const KeyTable::Words words = left() >= 16 ? KeyTable::words_in_place(text.data(), text.size())
                                               : KeyTable::words_of(text);
    if (const HashedKey* known = keys_.known(words, text)) {
      p_ += h.value;
      return known;
    }
    if (!definite_view(kTextString, h.value, text)) return nullptr;
    return &keys_.get(text);
  }

  // Every way out returns the one value, so that it is built where the
  // caller puts it and its record is filled there: a record held apart
  // takes one more out-of-line release after it moves into the value. A
  // failure returns the entries read so far, which the caller drops.
  Value map(Header h) {
    Value out = runs_.dict(declared_room(h, 2));
    if (!enter()) return out;
    OrderedMap<Value>& entries = out.dict_mut()->map;
    // A definite map counts its entries down; an indefinite one ends at its
    // break.
    const bool definite = h.info != 31;
    // The key table's slots this map's keys took.
    std::array<uint64_t, KeyTable::kSlots / 64> taken{};
    for (uint64_t remaining = h.value; !definite || remaining != 0; --remaining) {
      Header kh{};
      if (!header(kh)) return out;
      if (!definite && kh.major == kSimple && kh.info == 31) break;
      // Valid until the next key: the value read below may replace it.
      const HashedKey* k = key(kh);
      if (!k) return out;
      // A key whose slot no earlier key of this map took is new to it,
      // without a look through the map.
      const size_t slot = keys_.slot_number(*k);
      uint64_t& slots_word = taken[slot / 64];
      const uint64_t slot_bit = uint64_t{1} << (slot % 64);
      const bool may_repeat = (slots_word & slot_bit) != 0;
      slots_word |= slot_bit;
      if (may_repeat && map_holds(entries, *k)) {
        // A repeated key keeps its first place and takes the last value;
        // the place is found before the value's own keys are read.
        Value* place = entries.find_mut(k->key.view());
        *place = member();
      } else {
        // The map takes the key before the value is read.
        entries.append_made(*k, [&] { return member(); });
      }
      if (failed_) return out;
    }
    ++budget_;
    // Only a map of one entry under the datetime key can be a datetime:
    // the others, a record's one field among them, skip the look.
    if (entries.size() == 1 && entries.entries()[0].key.view() == kTomlDatetimeKey)
      out = ValueVisitor::record(out.as_dict());
    return out;
  }

  Value tagged(Header h) {
    if (h.info == 31) return fail_value(kSyntax);
    if (h.value == 2 || h.value == 3) {
      const uint8_t* mark = p_;
      Header inner{};
      if (!header(inner)) return {};
      if (inner.major == kByteString && inner.info != 31 && inner.value <= 16) {
        const uint8_t* at;
        if (!take(static_cast<size_t>(inner.value), at)) return {};
        unsigned __int128 n = 0;
        for (uint64_t i = 0; i < inner.value; ++i) n = (n << 8) | at[i];
        if (h.value == 2) return ValueVisitor::u128(n);
        // -1 - n must stay within the signed 128-bit range.
        if (n > static_cast<unsigned __int128>(~static_cast<unsigned __int128>(0) >> 1))
          return fail_value("integer too large");
        return ValueVisitor::i128(-1 - static_cast<__int128>(n));
      }
      p_ = mark;
    }
    if (budget_ == 0) return fail_value("recursion limit exceeded");
    return fail_value(ValueVisitor::enum_error().str());
  }

  Value simple(Header h) {
    switch (h.info) {
      case 20:
      case 21:
        return ValueVisitor::boolean(h.info == 21);
      case 22:
      case 23:
        return ValueVisitor::none();
      case 25:
        return ValueVisitor::f64(half_to_double(static_cast<uint16_t>(h.value)));
      case 26:
        return ValueVisitor::f64(std::bit_cast<float>(static_cast<uint32_t>(h.value)));
      case 27:
        return ValueVisitor::f64(std::bit_cast<double>(h.value));
      case 31:
        return fail_value("expected non-break");
      default:
        return fail_value("expected known simple value");
    }
  }

  static double half_to_double(uint16_t half) {
    int exponent = (half >> 10) & 0x1F;
    double mantissa = half & 0x3FF;
    double magnitude;
    if (exponent == 0)
      magnitude = std::ldexp(mantissa, -24);
    else if (exponent == 31)
      magnitude = mantissa == 0 ? INFINITY : NAN;
    else
      magnitude = std::ldexp(mantissa + 1024, exponent - 25);
    return (half & 0x8000) ? -magnitude : magnitude;
  }

  const uint8_t* p_;
  const uint8_t* end_;
  int budget_ = kCborNestingBudget;
  bool failed_ = false;
  KeyTable keys_;
  ContainerRuns runs_;
  TextRuns texts_;
  std::string error_;
  std::string scratch_;
};

}  // namespace

support::Result<Value, std::string> read_cbor(std::span<const uint8_t> data) {
  Decoder decoder(data);
  Value out = decoder.item();
  if (decoder.failed()) return support::err(decoder.take_error());
  return out;
}

}  // namespace orvel::library
