#include "toml_nesting.h"

#include <cstring>
#include <vector>

namespace orvel::library {

namespace {

class NestingScan {
 public:
  explicit NestingScan(std::string_view text) : s_(text.data()), n_(text.size()) {}

  std::optional<size_t> run() {
    statement();
    while (i_ < n_) {
      const char c = s_[i_];
      bool ok = true;
      switch (where_) {
        case Where::kKey:
          ok = in_key(c);
          break;
        case Where::kValue:
          ok = in_value(c);
          break;
        case Where::kHeader:
          ok = in_header(c);
          break;
        case Where::kAfterHeader:
          skip_to_line_end();
          continue;
      }
      if (!ok) return i_;
    }
    return std::nullopt;
  }

 private:
  enum class Where : uint8_t { kKey, kValue, kHeader, kAfterHeader };

  // An open array or inline table: the level its values (or keys) start at.
  struct Open {
    uint32_t level;
    bool table;
  };

  // A key's first segment is counted up front: it is checked at its "=", a
  // later one at its ".".
  void key_from(uint32_t level) {
    where_ = Where::kKey;
    level_ = level + 1;
  }
  void statement() {
    open_.clear();
    key_from(header_level_);
  }
  bool deeper() { return ++level_ <= kTomlNestingLimit; }

  bool in_key(char c) {
    switch (c) {
      case '"':
      case '\'':
        skip_string(c);
        return true;
      case '#':
        skip_to_line_end();
        return true;
      case '.':
        if (!deeper()) return false;
        break;
      case '=':
        if (level_ > kTomlNestingLimit) return false;
        where_ = Where::kValue;
        break;
      case '[':
        // A table header, or an array of tables with "[[".
        if (!open_.empty()) break;
        ++i_;
        if (i_ < n_ && s_[i_] == '[') ++i_;
        where_ = Where::kHeader;
        level_ = 1;
        return true;
      case '\n':
        if (open_.empty()) {
          ++i_;
          statement();
          return true;
        }
        break;
      case ',':
        if (!open_.empty() && open_.back().table) key_from(open_.back().level);
        break;
      case '}':
        close(true);
        break;
      default:
        break;
    }
    ++i_;
    return true;
  }

  bool in_value(char c) {
    switch (c) {
      case '"':
      case '\'':
        skip_string(c);
        return true;
      case '#':
        skip_to_line_end();
        return true;
      case '[':
      case '{':
        if (!deeper()) return false;
        open_.push_back({level_, c == '{'});
        if (c == '{') key_from(level_);
        break;
      case ',':
        if (open_.empty()) break;
        if (open_.back().table)
          key_from(open_.back().level);
        else
          level_ = open_.back().level;
        break;
      case ']':
        close(false);
        break;
      case '}':
        close(true);
        break;
      case '\n':
        if (open_.empty()) {
          ++i_;
          statement();
          return true;
        }
        break;
      default:
        break;
    }
    ++i_;
    return true;
  }

  bool in_header(char c) {
    switch (c) {
      case '"':
      case '\'':
        skip_string(c);
        return true;
      case '.':
        if (!deeper()) return false;
        break;
      case ']':
        header_level_ = level_;
        where_ = Where::kAfterHeader;
        break;
      case '\n':
        header_level_ = level_;
        ++i_;
        statement();
        return true;
      default:
        break;
    }
    ++i_;
    return true;
  }

  // A bracket that closes nothing open of its kind belongs to broken text
  // and is left to the parser.
  void close(bool table) {
    if (!open_.empty() && open_.back().table == table) {
      open_.pop_back();
      where_ = Where::kValue;
    }
  }

  // Up to the line's end, which the caller then reads.
  void skip_to_line_end() {
    const void* nl = std::memchr(s_ + i_, '\n', n_ - i_);
    i_ = nl ? static_cast<size_t>(static_cast<const char*>(nl) - s_) : n_;
    if (where_ == Where::kAfterHeader && i_ < n_) {
      ++i_;
      statement();
    }
  }

  bool at(size_t k, char c) const { return k < n_ && s_[k] == c; }

  // Past the string that starts at `i_`: basic strings with their escapes,
  // literal strings without, and both multi-line forms. A single-line
  // string ends at its line's end even when unclosed.
  void skip_string(char quote) {
    const bool basic = quote == '"';
    if (at(i_ + 1, quote) && at(i_ + 2, quote)) {
      i_ += 3;
      while (i_ < n_) {
        const char c = s_[i_];
        if (basic && c == '\\') {
          i_ += 2;
        } else if (c == quote && at(i_ + 1, quote) && at(i_ + 2, quote)) {
          i_ += 3;
          // Up to two quotes more belong to the string.
          for (int extra = 0; extra < 2 && at(i_, quote); ++extra) ++i_;
          return;
        } else {
          ++i_;
        }
      }
      return;
    }
    ++i_;
    while (i_ < n_) {
      const char c = s_[i_];
      if (c == quote) {
        ++i_;
        return;
      }
      if (c == '\n') return;
      i_ += basic && c == '\\' ? 2 : 1;
    }
  }

  const char* s_;
  size_t n_;
  size_t i_ = 0;
  Where where_ = Where::kKey;
  uint32_t level_ = 0;
  uint32_t header_level_ = 0;
  std::vector<Open> open_;
};

}  // namespace

std::optional<size_t> toml_too_deep_at(std::string_view text) { return NestingScan(text).run(); }

}  // namespace orvel::library
