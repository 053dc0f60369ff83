#include "orvel-library/loading/json_reader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "../diag/utf8_units.h"
#include "orvel-library/diag/load_error.h"
#include "orvel-library/foundations/ordered_map.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/loading/reader.h"
#include "container_runs.h"
#include "key_table.h"
#include "text_runs.h"

namespace orvel::library {

namespace {

constexpr const char* kEofValue = "EOF while parsing a value";
constexpr const char* kEofList = "EOF while parsing a list";
constexpr const char* kEofObject = "EOF while parsing an object";
constexpr const char* kEofString = "EOF while parsing a string";

inline bool is_ws(uint8_t b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; }
inline bool is_digit(uint8_t b) { return b >= '0' && b <= '9'; }

int hex_value(uint8_t b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

class Reader {
 public:
  Reader(std::span<const uint8_t> data, int depth)
      : begin_(data.data()), p_(data.data()), end_(data.data() + data.size()),
        budget_(kJsonNestingBudget - depth) {}

  bool document(Value& out) {
    if (!value(out)) return false;
    skip_ws();
    if (p_ != end_) return fail_at("trailing characters");
    return true;
  }

  JsonReadError error() const {
    // The bytes up to the failing position: each LF starts a line.
    uint64_t line = 1, column = 0;
    for (const uint8_t* q = begin_; q < error_end_; ++q) {
      if (*q == '\n') {
        ++line;
        column = 0;
      } else {
        ++column;
      }
    }
    JsonReadError e;
    e.line = saturate_u32(line);
    e.column = saturate_u32(column);
    e.detail = std::string(what_) + " at line " + std::to_string(line) + " column " +
               std::to_string(column);
    return e;
  }

 private:
  // The failure at the byte under p_ (counted), or after the last byte read
  // at the end of the data.
  bool fail_at(const char* what) {
    what_ = what;
    error_end_ = p_ < end_ ? p_ + 1 : end_;
    return false;
  }
  // The failure after the bytes read so far.
  bool fail_after(const char* what) {
    what_ = what;
    error_end_ = p_;
    return false;
  }

  void skip_ws() {
    while (p_ != end_ && is_ws(*p_)) ++p_;
  }

  bool value(Value& out) {
    skip_ws();
    if (p_ == end_) return fail_after(kEofValue);
    switch (*p_) {
      case 'n':
        return literal("null", Value::none(), out);
      case 't':
        return literal("true", Value::boolean(true), out);
      case 'f':
        return literal("false", Value::boolean(false), out);
      case '"': {
        ++p_;
        std::string_view s;
        if (!string(s)) return false;
        // A text without escapes lies in the data, which stays until the
        // read ends; an escaped one in the scratch buffer, which does not.
        out = Value::str(s.data() == scratch_.data() ? texts_.passing_text(s)
                                                     : texts_.lasting_text(s));
        return true;
      }
      case '[':
        return array(out);
      case '{':
        return object(out);
      default:
        if (*p_ == '-' || is_digit(*p_)) return number(out);
        return fail_at("expected value");
    }
  }

  bool literal(std::string_view word, Value v, Value& out) {
    for (char c : word) {
      if (p_ == end_) return fail_after(kEofValue);
      if (*p_ != static_cast<uint8_t>(c)) return fail_at("expected ident");
      ++p_;
    }
    out = std::move(v);
    return true;
  }

  bool enter() {
    if (budget_ <= 1) return fail_at("recursion limit exceeded");
    --budget_;
    ++p_;
    return true;
  }

  // The items of every open array lie in one list, each array's after its
  // parent's, and leave it for a buffer of their exact number when the
  // array ends; buffers and records come from runs kept for the read.
  bool array(Value& out) {
    if (!enter()) return false;
    const size_t first = items_.size();
    skip_ws();
    if (p_ == end_) return fail_after(kEofList);
    if (*p_ != ']') {
      while (true) {
        Value item;
        if (!value(item)) return false;
        items_.push_back(std::move(item));
        skip_ws();
        if (p_ == end_) return fail_after(kEofList);
        if (*p_ == ']') break;
        if (*p_ != ',') return fail_at("expected `,` or `]`");
        ++p_;
        skip_ws();
        if (p_ != end_ && *p_ == ']') return fail_at("trailing comma");
      }
    }
    ++p_;
    ++budget_;
    const size_t n = items_.size() - first;
    EcoVec<Value> items = runs_.items(n);
    Value* from = items_.data() + first;
    items.append_made(n, [from](size_t i) { return std::move(from[i]); });
    items_.resize(first);
    out = ValueVisitor::seq(std::move(items));
    return true;
  }

  // An object's entries wait in one list shared as the arrays' is, and go
  // into a record of their exact number when it ends. An object of more
  // entries than a record is carved for is built as a map of its own.
  bool object(Value& out) {
    if (!enter()) return false;
    const size_t first = entries_.size();
    // The key table's slots this object's keys took: a key in a slot none
    // took before is new to the object, without a look through it.
    std::array<uint64_t, KeyTable::kSlots / 64> taken{};
    OrderedMap<Value> large;
    bool is_large = false;
    skip_ws();
    if (p_ == end_) return fail_after(kEofObject);
    if (*p_ != '}') {
      while (true) {
        if (*p_ != '"') return fail_at("key must be a string");
        ++p_;
        std::string_view text;
        if (!string(text)) return false;
        // Copied: the value read below may replace the key in its slot.
        const HashedKey& met = keys_.get(text);
        HashedKey key = met;
        const size_t slot = keys_.slot_number(met);
        skip_ws();
        if (p_ == end_) return fail_after(kEofObject);
        if (*p_ != ':') return fail_at("expected `:`");
        ++p_;
        Value v;
        if (!value(v)) return false;
        if (is_large) {
          large.insert(std::move(key.key), std::move(v));
        } else {
          uint64_t& slots_word = taken[slot / 64];
          const uint64_t slot_bit = uint64_t{1} << (slot % 64);
          const bool may_repeat = (slots_word & slot_bit) != 0;
          slots_word |= slot_bit;
          // A repeated key keeps its first place and takes the last value.
          PendingEntry* repeated = may_repeat ? pending_with(first, key) : nullptr;
          if (repeated) {
            repeated->value = std::move(v);
          } else if (entries_.size() - first < kLongestRecord) {
            entries_.push_back({std::move(key), std::move(v)});
          } else {
            is_large = true;
            large.reserve(2 * kLongestRecord);
            for (size_t i = first; i < entries_.size(); ++i)
              large.append_new(entries_[i].key, std::move(entries_[i].value));
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(first), entries_.end());
            large.append_new(key, std::move(v));
          }
        }
        skip_ws();
        if (p_ == end_) return fail_after(kEofObject);
        if (*p_ == '}') break;
        if (*p_ != ',') return fail_at("expected `,` or `}`");
        ++p_;
        skip_ws();
        if (p_ == end_) return fail_after(kEofObject);
        if (*p_ == '}') return fail_at("trailing comma");
      }
    }
    ++p_;
    ++budget_;
    if (is_large) {
      out = ValueVisitor::map(std::move(large));
      return true;
    }
    const size_t n = entries_.size() - first;
    Rc<DictRecord> record = runs_.record(n);
    for (size_t i = first; i < entries_.size(); ++i) {
      PendingEntry& e = entries_[i];
      record->map.append_made(e.key, [&] { return std::move(e.value); });
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(first), entries_.end());
    // Only an object of one entry under the datetime key can be a datetime.
    if (n == 1 && record->map.entries()[0].key.view() == kTomlDatetimeKey)
      out = ValueVisitor::record(std::move(record));
    else
      out = Value::dict(std::move(record));
    return true;
  }

  struct PendingEntry {
    HashedKey key;
    Value value;
  };
  // The entry of the open object starting at `first` under `key`, if any.
  PendingEntry* pending_with(size_t first, const HashedKey& key) {
    for (size_t i = first; i < entries_.size(); ++i)
      if (entries_[i].key.hash == key.hash && entries_[i].key.key.view() == key.key.view())
        return &entries_[i];
    return nullptr;
  }

  // After the opening quote; the text is a view into the data when it has
  // no escapes, else into the scratch buffer (valid until the next string).
  bool string(std::string_view& out) {
    const uint8_t* start = p_;
    while (true) {
      if (p_ == end_) return fail_after(kEofString);
      uint8_t b = *p_;
      if (b == '"') {
        out = {reinterpret_cast<const char*>(start), static_cast<size_t>(p_ - start)};
        ++p_;
        return true;
      }
      if (b == '\\') break;
      if (!plain_byte()) return false;
    }
    scratch_.assign(reinterpret_cast<const char*>(start), static_cast<size_t>(p_ - start));
    while (true) {
      if (p_ == end_) return fail_after(kEofString);
      uint8_t b = *p_;
      if (b == '"') {
        ++p_;
        out = scratch_;
        return true;
      }
      if (b == '\\') {
        ++p_;
        if (!escape()) return false;
        continue;
      }
      const uint8_t* from = p_;
      if (!plain_byte()) return false;
      scratch_.append(reinterpret_cast<const char*>(from), static_cast<size_t>(p_ - from));
    }
  }

  // One unescaped character of a string, checked.
  bool plain_byte() {
    uint8_t b = *p_;
    if (b < 0x20)
      return fail_at("control character (\\u0000-\\u001F) found while parsing a string");
    if (b < 0x80) {
      ++p_;
      return true;
    }
    auto unit = utf8_units::next_unit(p_, static_cast<size_t>(end_ - p_));
    if (!unit.valid) {
      if (unit.truncated) {
        p_ = end_;
        return fail_after(kEofString);
      }
      return fail_at("invalid unicode code point");
    }
    p_ += unit.len;
    return true;
  }

  bool hex4(uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      if (p_ == end_) return fail_after(kEofString);
      int h = hex_value(*p_);
      if (h < 0) return fail_at("unexpected end of hex escape");
      out = out * 16 + static_cast<uint32_t>(h);
      ++p_;
    }
    return true;
  }

  bool escape() {
    if (p_ == end_) return fail_after(kEofString);
    uint8_t b = *p_++;
    switch (b) {
      case '"':
        scratch_.push_back('"');
        return true;
      case '\\':
        scratch_.push_back('\\');
        return true;
      case '/':
        scratch_.push_back('/');
        return true;
      case 'b':
        scratch_.push_back('\b');
        return true;
      case 'f':
        scratch_.push_back('\f');
        return true;
      case 'n':
        scratch_.push_back('\n');
        return true;
      case 'r':
        scratch_.push_back('\r');
        return true;
      case 't':
        scratch_.push_back('\t');
        return true;
      case 'u':
        break;
      default:
        --p_;
        return fail_at("invalid escape");
    }
    uint32_t c;
    if (!hex4(c)) return false;
    if (c >= 0xDC00 && c <= 0xDFFF) {
      --p_;
      return fail_at("invalid unicode code point");
    }
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (p_ == end_) return fail_after(kEofString);
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') {
        return fail_at("lone leading surrogate in hex escape");
      }
      p_ += 2;
      uint32_t low;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) {
        --p_;
        return fail_at("invalid unicode code point");
      }
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(scratch_, c);
    return true;
  }

  bool number(Value& out) {
    const uint8_t* start = p_;
    bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_) return fail_after(kEofValue);
    uint64_t magnitude = 0;
    bool overflow = false;
    if (*p_ == '0') {
      ++p_;
      if (p_ != end_ && is_digit(*p_)) return fail_at("invalid number");
    } else if (is_digit(*p_)) {
      while (p_ != end_ && is_digit(*p_)) {
        uint64_t d = *p_ - '0';
        if (magnitude > (UINT64_MAX - d) / 10)
          overflow = true;
        else
          magnitude = magnitude * 10 + d;
        ++p_;
      }
    } else {
      return fail_at("invalid number");
    }
    bool fraction = false;
    if (p_ != end_ && *p_ == '.') {
      fraction = true;
      ++p_;
      if (!digits()) return false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      fraction = true;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return false;
    }
    if (!fraction && !overflow) {
      if (!negative) {
        out = ValueVisitor::u64(magnitude);
        return true;
      }
      if (magnitude == 0) {
        out = ValueVisitor::f64(-0.0);
        return true;
      }
      if (magnitude <= uint64_t{1} << 63) {
        out = ValueVisitor::i64(static_cast<int64_t>(0 - magnitude));
        return true;
      }
    }
    return float_of(start, out);
  }

  // At least one digit, then as many as follow.
  bool digits() {
    if (p_ == end_) return fail_after(kEofValue);
    if (!is_digit(*p_)) return fail_at("invalid number");
    while (p_ != end_ && is_digit(*p_)) ++p_;
    return true;
  }

  bool float_of(const uint8_t* start, Value& out) {
    const char* s = reinterpret_cast<const char*>(start);
    const char* e = reinterpret_cast<const char*>(p_);
    double x = 0;
    auto r = std::from_chars(s, e, x);
    if (r.ec == std::errc::result_out_of_range) {
      // Too small rounds to zero (or a subnormal); too large is refused.
      std::string text(s, e);
      x = std::strtod(text.c_str(), nullptr);
    }
    if (std::isinf(x)) return fail_after("number out of range");
    out = ValueVisitor::f64(x);
    return true;
  }

  const uint8_t* begin_;
  const uint8_t* p_;
  const uint8_t* end_;
  int budget_;
  const char* what_ = "";
  const uint8_t* error_end_ = nullptr;
  std::string scratch_;
  // The most entries an object keeps in the shared list; the record runs
  // carve records of up to this many.
  static constexpr size_t kLongestRecord = 16;
  std::vector<Value> items_;
  std::vector<PendingEntry> entries_;
  KeyTable keys_;
  ContainerRuns runs_;
  TextRuns texts_;
};

}  // namespace

support::Result<Value, JsonReadError> read_json(std::span<const uint8_t> data, int depth) {
  Reader reader(data, depth);
  Value out;
  if (!reader.document(out)) return support::err(reader.error());
  return out;
}

}  // namespace orvel::library
