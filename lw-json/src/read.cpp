// The strict reader: nlohmann-json's parser drives a document builder of our
// own, which refuses repeated keys, overlong nesting and out-of-range floats,
// and knows how far into the text the parser has read for its positions.
#include <cmath>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "lw-json/json.h"

namespace lw::json {
namespace {

// Walks the text for the parser and counts the bytes it has taken, so an
// error raised by the builder can say where it happened.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator() = default;
  CountingIterator(const char* p, std::size_t* taken) : p_(p), taken_(taken) {}

  reference operator*() const { return *p_; }
  CountingIterator& operator++() {
    ++p_;
    ++*taken_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator old = *this;
    ++*this;
    return old;
  }
  bool operator==(const CountingIterator& other) const { return p_ == other.p_; }
  bool operator!=(const CountingIterator& other) const { return p_ != other.p_; }

 private:
  const char* p_ = nullptr;
  std::size_t* taken_ = nullptr;
};

// 1-based line and column of the last byte the parser took (one past the end
// when it ran out of text).
void locate(std::string_view text, std::size_t taken, ParseError& error) {
  std::size_t at = taken == 0 ? 0 : taken - 1;
  if (at > text.size()) at = text.size();
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  error.line = line;
  error.column = at - line_start + 1;
}

// nlohmann's texts read "[json.exception.parse_error.101] parse error at line
// 1, column 4: syntax error ..."; we keep what follows the position, since we
// add our own.
std::string bare_message(const std::string& what) {
  std::size_t column = what.find("column ");
  if (column != std::string::npos) {
    std::size_t colon = what.find(": ", column);
    if (colon != std::string::npos) return what.substr(colon + 2);
  }
  std::size_t bracket = what.find("] ");
  if (bracket != std::string::npos) return what.substr(bracket + 2);
  return what;
}

// Builds the value, or with Build false only checks the text (for is_valid,
// which runs over every chapter when a book is opened).
template <class Json, bool Build = true>
class Builder {
 public:
  using number_integer_t = typename Json::number_integer_t;
  using number_unsigned_t = typename Json::number_unsigned_t;
  using number_float_t = typename Json::number_float_t;
  using string_t = typename Json::string_t;
  using binary_t = typename Json::binary_t;

  Builder(std::size_t max_depth, const std::size_t* taken) : max_depth_(max_depth), taken_(taken) {}

  bool null() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool number_integer(number_integer_t v) { return put(v); }
  bool number_unsigned(number_unsigned_t v) { return put(v); }
  bool number_float(number_float_t v, const string_t&) {
    if (!std::isfinite(v)) return fail("number out of range");
    return put(v);
  }
  bool string(string_t& v) { return put(std::move(v)); }
  bool binary(binary_t&) { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) {
    if (!open(Json::value_t::object)) return false;
    keys_.emplace_back();
    return true;
  }
  bool key(string_t& k) {
    if (!keys_.back().insert(k).second) return fail("duplicate key \"" + k + "\"");
    if constexpr (Build) pending_key_ = std::move(k);
    return true;
  }
  bool end_object() {
    keys_.pop_back();
    return close();
  }
  bool start_array(std::size_t) { return open(Json::value_t::array); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& ex) {
    error_.message = bare_message(ex.what());
    error_position_ = position;
    return false;
  }

  Json& root() { return root_; }
  const ParseError& error() const { return error_; }
  std::size_t error_position() const { return error_position_; }

 private:
  bool fail(std::string message) {
    error_.message = std::move(message);
    error_position_ = *taken_;
    return false;
  }

  bool open(typename Json::value_t type) {
    if (depth_ >= max_depth_)
      return fail("nesting deeper than " + std::to_string(max_depth_) + " levels");
    ++depth_;
    if constexpr (Build) stack_.push_back(place(Json(type)));
    return true;
  }

  bool close() {
    --depth_;
    if constexpr (Build) stack_.pop_back();
    return true;
  }

  template <class T>
  bool put(T&& v) {
    if constexpr (Build) place(Json(std::forward<T>(v)));
    return true;
  }

  // Puts a value where the parser is: the root, the next array element, or
  // the member named by the last key. Returns where it now lives.
  Json* place(Json&& v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      auto& array = parent.template get_ref<typename Json::array_t&>();
      array.push_back(std::move(v));
      return &array.back();
    }
    // The key is new (checked in key()), so it goes straight to the end.
    auto& object = parent.template get_ref<typename Json::object_t&>();
    if constexpr (std::is_same_v<Json, Ordered>) {
      object.emplace_back(std::move(pending_key_), std::move(v));
      return &object.back().second;
    } else {
      return &object.emplace_hint(object.end(), std::move(pending_key_), std::move(v))->second;
    }
  }

  std::size_t max_depth_;
  std::size_t depth_ = 0;
  const std::size_t* taken_;
  Json root_;
  std::vector<Json*> stack_;
  // Keys seen in each open object; a set of its own because an ordered
  // object looks keys up one by one.
  std::vector<std::unordered_set<std::string>> keys_;
  string_t pending_key_;
  ParseError error_;
  std::size_t error_position_ = 0;
};

template <class Json, bool Build = true>
support::Result<Json, ParseError> parse_as(std::string_view text, std::size_t max_depth) {
  std::size_t taken = 0;
  Builder<Json, Build> builder(max_depth, &taken);
  CountingIterator first(text.data(), &taken);
  CountingIterator last(text.data() + text.size(), &taken);
  bool ok = Json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json,
                            /*strict=*/true, /*ignore_comments=*/false);
  // The parser takes a NUL byte for the end of the text; here it is a byte
  // that JSON does not allow outside strings.
  std::size_t nul = text.find('\0');
  if (ok && nul == std::string_view::npos) return std::move(builder.root());
  ParseError error = builder.error();
  std::size_t position = builder.error_position();
  if (ok) {
    error.message = "syntax error - unexpected NUL byte";
    position = nul + 1;
  }
  if (error.message.empty()) error.message = "invalid JSON";
  locate(text, position, error);
  return support::err(std::move(error));
}

}  // namespace

std::string ParseError::text() const {
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

support::Result<Value, ParseError> parse(std::string_view text, std::size_t max_depth) {
  return parse_as<Value>(text, max_depth);
}

support::Result<Ordered, ParseError> parse_ordered(std::string_view text, std::size_t max_depth) {
  return parse_as<Ordered>(text, max_depth);
}

bool is_valid(std::string_view text) { return parse_as<Value, false>(text, kMaxDepth).ok(); }

}  // namespace lw::json
