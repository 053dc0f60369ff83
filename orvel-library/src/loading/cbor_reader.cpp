#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "../diag/utf8_units.h"
#include "orvel-library/foundations/ordered_map.h"
#include "orvel-library/loading/cbor_format.h"
#include "orvel-library/loading/reader.h"

namespace orvel::library {

namespace {

constexpr const char* kEndOfInput = "IO error: failed to fill whole buffer";
constexpr const char* kSyntax = "syntax error";
constexpr size_t kMaxKeyBytes = 4096;
constexpr uint64_t kIndefinite = UINT64_MAX;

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
const char* item_kind(const Header& h) {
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

class Decoder {
 public:
  explicit Decoder(std::span<const uint8_t> data) : p_(data.data()), end_(data.data() + data.size()) {}

  bool item(Value& out) {
    Header h{};
    if (!header(h)) return false;
    return item_after(h, out);
  }

  std::string take_error() { return std::move(error_); }

 private:
  bool fail(std::string what) {
    error_ = std::move(what);
    return false;
  }

  size_t left() const { return static_cast<size_t>(end_ - p_); }

  bool take(size_t n, const uint8_t*& at) {
    if (left() < n) return fail(kEndOfInput);
    at = p_;
    p_ += n;
    return true;
  }

  bool header(Header& h) {
    const uint8_t* at;
    if (!take(1, at)) return false;
    h.major = *at >> 5;
    h.info = *at & 0x1F;
    if (h.info < 24) {
      h.value = h.info;
      return true;
    }
    if (h.info == 31) {
      h.value = kIndefinite;
      return true;
    }
    if (h.info > 27) return fail(kSyntax);
    size_t n = size_t{1} << (h.info - 24);
    if (!take(n, at)) return false;
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | at[i];
    h.value = v;
    return true;
  }

  bool enter() {
    if (budget_ == 0) return fail("recursion limit exceeded");
    --budget_;
    return true;
  }

  bool item_after(const Header& h, Value& out) {
    switch (h.major) {
      case kUnsigned:
        if (h.info == 31) return fail(kSyntax);
        out = ValueVisitor::u64(h.value);
        return true;
      case kNegative:
        if (h.info == 31) return fail(kSyntax);
        out = ValueVisitor::i128(-1 - static_cast<__int128>(h.value));
        return true;
      case kByteString: {
        std::string_view bytes;
        if (!string_view_of(h, bytes)) return false;
        out = ValueVisitor::bytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
        return true;
      }
      case kTextString: {
        std::string_view text;
        if (!string_view_of(h, text)) return false;
        out = ValueVisitor::str(text);
        return true;
      }
      case kArray:
        return array(h, out);
      case kMap:
        return map(h, out);
      case kTag:
        return tagged(h, out);
      default:
        return simple(h, out);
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
    if (major == kTextString && utf8_units::first_failure(at, len)) return fail(kSyntax);
    out = {reinterpret_cast<const char*>(at), static_cast<size_t>(len)};
    return true;
  }

  bool definite_chunk(uint8_t major, uint64_t len, std::string& out) {
    std::string_view piece;
    if (!definite_view(major, len, piece)) return false;
    out.append(piece);
    return true;
  }

  // A definite string is read in place; the chunks of an indefinite one are
  // joined in the scratch buffer (valid until the next string).
  bool string_view_of(const Header& h, std::string_view& out) {
    if (h.info != 31) return definite_view(h.major, h.value, out);
    scratch_.clear();
    if (!string_bytes(h, scratch_)) return false;
    out = scratch_;
    return true;
  }

  bool string_bytes(const Header& h, std::string& out) {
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

  // The next header, or false with `done` set at a break of an indefinite
  // container.
  bool next_in(const Header& container, uint64_t& remaining, Header& h, bool& done) {
    done = false;
    if (container.info != 31) {
      if (remaining == 0) {
        done = true;
        return true;
      }
      --remaining;
      return header(h);
    }
    if (!header(h)) return false;
    if (h.major == kSimple && h.info == 31) done = true;
    return true;
  }

  bool array(const Header& h, Value& out) {
    if (!enter()) return false;
    EcoVec<Value> items;
    uint64_t remaining = h.value;
    while (true) {
      Header ih{};
      bool done = false;
      if (!next_in(h, remaining, ih, done)) return false;
      if (done) break;
      Value v;
      if (!item_after(ih, v)) return false;
      items.push_back(std::move(v));
    }
    ++budget_;
    out = ValueVisitor::seq(std::move(items));
    return true;
  }

  bool key(Header h, Str& out) {
    while (h.major == kTag)
      if (!header(h)) return false;
    if (h.major != kTextString || h.info == 31 || h.value > kMaxKeyBytes) {
      if (h.major == kSimple && h.info == 31) return fail("expected non-break");
      return fail(std::string("invalid type: ") + item_kind(h) + ", expected str");
    }
    std::string_view text;
    if (!definite_view(kTextString, h.value, text)) return false;
    out = Str(text);
    return true;
  }

  bool map(const Header& h, Value& out) {
    if (!enter()) return false;
    OrderedMap<Value> entries;
    // Room for a few entries at once; a declared length never sizes more.
    const uint64_t few = h.info == 31 ? 4 : std::min<uint64_t>(h.value, 4);
    if (few) entries.reserve(static_cast<size_t>(few));
    uint64_t remaining = h.value;
    while (true) {
      Header kh{};
      bool done = false;
      if (!next_in(h, remaining, kh, done)) return false;
      if (done) break;
      Str k;
      if (!key(kh, k)) return false;
      Value v;
      if (!item(v)) return false;
      entries.insert(std::move(k), std::move(v));
    }
    ++budget_;
    out = ValueVisitor::map(std::move(entries));
    return true;
  }

  bool tagged(const Header& h, Value& out) {
    if (h.info == 31) return fail(kSyntax);
    if (h.value == 2 || h.value == 3) {
      const uint8_t* mark = p_;
      Header inner{};
      if (!header(inner)) return false;
      if (inner.major == kByteString && inner.info != 31 && inner.value <= 16) {
        const uint8_t* at;
        if (!take(static_cast<size_t>(inner.value), at)) return false;
        unsigned __int128 n = 0;
        for (uint64_t i = 0; i < inner.value; ++i) n = (n << 8) | at[i];
        if (h.value == 2) {
          out = ValueVisitor::u128(n);
          return true;
        }
        // -1 - n must stay within the signed 128-bit range.
        if (n > static_cast<unsigned __int128>(~static_cast<unsigned __int128>(0) >> 1))
          return fail("integer too large");
        out = ValueVisitor::i128(-1 - static_cast<__int128>(n));
        return true;
      }
      p_ = mark;
    }
    if (budget_ == 0) return fail("recursion limit exceeded");
    return fail(ValueVisitor::enum_error().str());
  }

  bool simple(const Header& h, Value& out) {
    switch (h.info) {
      case 20:
      case 21:
        out = ValueVisitor::boolean(h.info == 21);
        return true;
      case 22:
      case 23:
        out = ValueVisitor::none();
        return true;
      case 25:
        out = ValueVisitor::f64(half_to_double(static_cast<uint16_t>(h.value)));
        return true;
      case 26:
        out = ValueVisitor::f64(std::bit_cast<float>(static_cast<uint32_t>(h.value)));
        return true;
      case 27:
        out = ValueVisitor::f64(std::bit_cast<double>(h.value));
        return true;
      case 31:
        return fail("expected non-break");
      default:
        return fail("expected known simple value");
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
  std::string error_;
  std::string scratch_;
};

}  // namespace

support::Result<Value, std::string> read_cbor(std::span<const uint8_t> data) {
  Decoder decoder(data);
  Value out;
  if (!decoder.item(out)) return support::err(decoder.take_error());
  return out;
}

}  // namespace orvel::library
