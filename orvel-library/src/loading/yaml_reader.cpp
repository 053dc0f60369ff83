#include <yaml.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "orvel-library/foundations/ordered_map.h"
#include "orvel-library/loading/reader.h"
#include "orvel-library/loading/yaml_format.h"

namespace orvel::library {

namespace {

constexpr std::string_view kBoolTag = "tag:yaml.org,2002:bool";
constexpr std::string_view kIntTag = "tag:yaml.org,2002:int";
constexpr std::string_view kFloatTag = "tag:yaml.org,2002:float";
constexpr std::string_view kNullTag = "tag:yaml.org,2002:null";
constexpr size_t kNoAnchor = SIZE_MAX;

struct Mark {
  size_t index = 0;  // in characters, as libyaml counts
  size_t line = 0, column = 0;
};

struct Event {
  yaml_event_type_t type;
  Mark mark;
  std::string value;  // a scalar's text
  std::string tag;
  bool tagged = false;
  bool plain = false;
  size_t target = kNoAnchor;  // an alias's anchored event
  size_t end = 0;             // one past the node's last event
};

// libyaml's marks count characters; a diagnostic wants bytes.
uint64_t byte_index(std::span<const uint8_t> data, size_t chars) {
  size_t i = 0;
  if (data.size() >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) i = 3;
  for (; i < data.size() && chars > 0; --chars) {
    ++i;
    while (i < data.size() && (data[i] & 0xC0) == 0x80) ++i;
  }
  return chars == 0 ? i : UINT64_MAX;
}

std::string at_line(const Mark& m) {
  return " at line " + std::to_string(m.line + 1) + " column " + std::to_string(m.column + 1);
}

class Events {
 public:
  explicit Events(std::span<const uint8_t> data) : data_(data) {
    yaml_parser_initialize(&parser_);
    yaml_parser_set_input_string(&parser_, data.data(), data.size());
  }
  ~Events() { yaml_parser_delete(&parser_); }
  Events(const Events&) = delete;
  Events& operator=(const Events&) = delete;

  // The first document's events; false on a parser error. Collection stops
  // at the first node nested deeper than the budget, which conversion
  // refuses when it gets there, so a deep document is not held in memory.
  bool collect(std::vector<Event>& out, bool& more_documents) {
    more_documents = false;
    yaml_event_t e;
    bool in_document = false;
    std::vector<size_t> open;
    std::map<std::string, size_t, std::less<>> anchors;
    while (true) {
      if (!yaml_parser_parse(&parser_, &e)) return false;
      yaml_event_type_t type = e.type;
      if (type == YAML_STREAM_END_EVENT) {
        yaml_event_delete(&e);
        return true;
      }
      if (type == YAML_DOCUMENT_START_EVENT) {
        yaml_event_delete(&e);
        if (in_document || done_) {
          more_documents = true;
          return true;
        }
        in_document = true;
        continue;
      }
      if (type == YAML_DOCUMENT_END_EVENT) {
        yaml_event_delete(&e);
        in_document = false;
        done_ = true;
        continue;
      }
      if (type == YAML_STREAM_START_EVENT) {
        yaml_event_delete(&e);
        continue;
      }
      Event ev;
      ev.type = type;
      ev.mark = {e.start_mark.index, e.start_mark.line, e.start_mark.column};
      const yaml_char_t* anchor = nullptr;
      const yaml_char_t* tag = nullptr;
      switch (type) {
        case YAML_ALIAS_EVENT: {
          auto it = anchors.find(reinterpret_cast<const char*>(e.data.alias.anchor));
          if (it != anchors.end()) ev.target = it->second;
          break;
        }
        case YAML_SCALAR_EVENT:
          anchor = e.data.scalar.anchor;
          tag = e.data.scalar.tag;
          ev.value.assign(reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length);
          ev.plain = e.data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
          break;
        case YAML_SEQUENCE_START_EVENT:
          anchor = e.data.sequence_start.anchor;
          tag = e.data.sequence_start.tag;
          break;
        case YAML_MAPPING_START_EVENT:
          anchor = e.data.mapping_start.anchor;
          tag = e.data.mapping_start.tag;
          break;
        default:
          break;
      }
      if (tag) {
        ev.tagged = true;
        ev.tag = reinterpret_cast<const char*>(tag);
      }
      size_t index = out.size();
      if (anchor) anchors[reinterpret_cast<const char*>(anchor)] = index;
      yaml_event_delete(&e);
      bool starts = type == YAML_SEQUENCE_START_EVENT || type == YAML_MAPPING_START_EVENT;
      bool ends = type == YAML_SEQUENCE_END_EVENT || type == YAML_MAPPING_END_EVENT;
      out.push_back(std::move(ev));
      if (starts) {
        open.push_back(index);
        if (open.size() > static_cast<size_t>(kYamlNestingBudget)) return true;
      } else if (ends) {
        out[open.back()].end = index + 1;
        open.pop_back();
      }
      if (!starts && !ends) out[index].end = index + 1;
    }
  }

  DataReadError parser_error() const {
    std::string detail = parser_.problem ? parser_.problem : "unknown error";
    if (parser_.error == YAML_READER_ERROR) {
      detail += " at byte " + std::to_string(parser_.problem_offset);
      auto at = saturate_u32(parser_.problem_offset);
      return {detail, LoadErrorPosition::range(at, at)};
    }
    if (parser_.error == YAML_MEMORY_ERROR) return {detail, LoadErrorPosition::none()};
    const yaml_mark_t& m = parser_.problem_mark;
    detail += at_line({m.index, m.line, m.column});
    if (parser_.context) {
      const yaml_mark_t& c = parser_.context_mark;
      detail += std::string(", ") + parser_.context + at_line({c.index, c.line, c.column});
    }
    return {detail, position(Mark{m.index, m.line, m.column})};
  }

  LoadErrorPosition position(const Mark& m) const {
    uint32_t at = saturate_u32(byte_index(data_, m.index));
    return LoadErrorPosition::range_line_column(at, at, saturate_u32(m.line),
                                                saturate_u32(m.column));
  }

 private:
  std::span<const uint8_t> data_;
  yaml_parser_t parser_;
  bool done_ = false;
};

bool is_digit_in(char c, int base) {
  if (base == 16) return std::isxdigit(static_cast<unsigned char>(c)) != 0;
  return c >= '0' && c < '0' + base;
}

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// An integer form with its value, or false. `zero_led` is set for a
// decimal of two or more digits that starts with 0.
bool integer_form(std::string_view s, bool& zero_led, Value& out) {
  zero_led = false;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'o' || s[1] == 'b')) {
    base = s[1] == 'x' ? 16 : s[1] == 'o' ? 8 : 2;
    s.remove_prefix(2);
  }
  if (s.empty()) return false;
  if (base == 10 && s.size() >= 2 && s[0] == '0') {
    bool digits = true;
    for (char c : s) digits = digits && is_digit_in(c, 10);
    zero_led = digits;
    return false;
  }
  unsigned __int128 magnitude = 0;
  constexpr unsigned __int128 kMax = ~static_cast<unsigned __int128>(0);
  for (char c : s) {
    if (!is_digit_in(c, base)) return false;
    auto d = static_cast<unsigned>(digit_value(c));
    if (magnitude > (kMax - d) / static_cast<unsigned>(base)) return false;
    magnitude = magnitude * static_cast<unsigned>(base) + d;
  }
  if (!negative) {
    out = ValueVisitor::u128(magnitude);
    return true;
  }
  constexpr unsigned __int128 kMinMagnitude = static_cast<unsigned __int128>(1) << 127;
  if (magnitude > kMinMagnitude) return false;
  out = magnitude == kMinMagnitude ? ValueVisitor::f64(-std::ldexp(1.0, 127))
                                   : ValueVisitor::i128(-static_cast<__int128>(magnitude));
  return true;
}

bool float_form(std::string_view s, Value& out) {
  for (std::string_view inf : {".inf", ".Inf", ".INF"}) {
    if (s == inf || (s.size() == 5 && s[0] == '+' && s.substr(1) == inf)) {
      out = ValueVisitor::f64(INFINITY);
      return true;
    }
    if (s.size() == 5 && s[0] == '-' && s.substr(1) == inf) {
      out = ValueVisitor::f64(-INFINITY);
      return true;
    }
  }
  if (s == ".nan" || s == ".NaN" || s == ".NAN") {
    out = ValueVisitor::f64(NAN);
    return true;
  }
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || s[0] == '+' || (s[0] == '-' && s.size() > 1 && s[1] == '+')) return false;
  double x = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), x);
  if (r.ptr != s.data() + s.size()) return false;
  if (r.ec == std::errc::result_out_of_range) x = std::strtod(std::string(s).c_str(), nullptr);
  if (std::isinf(x) || std::isnan(x)) return false;
  out = ValueVisitor::f64(x);
  return true;
}

bool is_local_tag(const Event& e) { return e.tagged && !e.tag.empty() && e.tag[0] == '!'; }

class Converter {
 public:
  Converter(const std::vector<Event>& events, const Events& source)
      : events_(events), source_(source) {
    limit_ = std::max<uint64_t>(1000, 100 * uint64_t{events.size()});
    converted_ = events.size();
  }

  bool node(size_t& at, Value& out) {
    if (at >= events_.size()) return fail_at("recursion limit exceeded", events_.back().mark);
    const Event& e = events_[at];
    switch (e.type) {
      case YAML_ALIAS_EVENT:
        return alias(at, out);
      case YAML_SCALAR_EVENT:
        ++at;
        return scalar(e, out);
      case YAML_SEQUENCE_START_EVENT:
        return sequence(at, out);
      case YAML_MAPPING_START_EVENT:
        return mapping(at, out);
      default:
        return fail_at("unexpected event", e.mark);
    }
  }

  const DataReadError& error() const { return error_; }

 private:
  bool fail_at(std::string what, const Mark& m) {
    error_ = {what + at_line(m), source_.position(m)};
    return false;
  }

  bool alias(size_t& at, Value& out) {
    const Event& e = events_[at];
    if (e.target == kNoAnchor) return fail_at("unknown anchor", e.mark);
    const Event& anchored = events_[e.target];
    // A node still open when collection stopped runs to the end.
    converted_ += (anchored.end > e.target ? anchored.end : events_.size()) - e.target;
    if (converted_ > limit_) return fail_at("repetition limit exceeded", e.mark);
    size_t from = e.target;
    if (!node(from, out)) return false;
    ++at;
    return true;
  }

  bool invalid_value(const Event& e, const char* expected) {
    return fail_at("invalid value: string \"" + e.value + "\", expected " + expected, e.mark);
  }

  bool scalar(const Event& e, Value& out) {
    if (is_local_tag(e)) return fail_at(ValueVisitor::enum_error().str(), e.mark);
    if (!e.tagged) {
      out = e.plain ? yaml_plain_scalar_value(e.value) : ValueVisitor::str(e.value);
      return true;
    }
    std::string_view s = e.value;
    if (e.tag == kBoolTag) {
      if (s == "true" || s == "True" || s == "TRUE") {
        out = ValueVisitor::boolean(true);
      } else if (s == "false" || s == "False" || s == "FALSE") {
        out = ValueVisitor::boolean(false);
      } else {
        return invalid_value(e, "a boolean");
      }
      return true;
    }
    if (e.tag == kNullTag) {
      if (s != "~" && s != "null" && s != "Null" && s != "NULL") return invalid_value(e, "null");
      out = ValueVisitor::none();
      return true;
    }
    if (e.tag == kIntTag) {
      bool zero_led = false;
      if (!integer_form(s, zero_led, out)) return invalid_value(e, "an integer");
      return true;
    }
    if (e.tag == kFloatTag) {
      if (!float_form(s, out)) return invalid_value(e, "a float");
      return true;
    }
    out = ValueVisitor::str(e.value);
    return true;
  }

  bool enter(const Event& e) {
    if (budget_ == 0) return fail_at("recursion limit exceeded", e.mark);
    --budget_;
    return true;
  }

  bool sequence(size_t& at, Value& out) {
    const Event& start = events_[at];
    if (is_local_tag(start)) return fail_at(ValueVisitor::enum_error().str(), start.mark);
    if (!enter(start)) return false;
    ++at;
    EcoVec<Value> items;
    while (at < events_.size() && events_[at].type != YAML_SEQUENCE_END_EVENT) {
      Value v;
      if (!node(at, v)) return false;
      items.push_back(std::move(v));
    }
    ++at;
    ++budget_;
    out = ValueVisitor::seq(std::move(items));
    return true;
  }

  bool key(size_t& at, Str& out) {
    size_t from = at;
    const Event* e = &events_[at];
    if (e->type == YAML_ALIAS_EVENT) {
      if (e->target == kNoAnchor) return fail_at("unknown anchor", e->mark);
      e = &events_[e->target];
    }
    if (e->type == YAML_SEQUENCE_START_EVENT)
      return fail_at("invalid type: sequence, expected a string", e->mark);
    if (e->type == YAML_MAPPING_START_EVENT)
      return fail_at("invalid type: map, expected a string", e->mark);
    out = Str(e->value);
    at = from + 1;
    return true;
  }

  bool mapping(size_t& at, Value& out) {
    const Event& start = events_[at];
    if (is_local_tag(start)) return fail_at(ValueVisitor::enum_error().str(), start.mark);
    if (!enter(start)) return false;
    ++at;
    OrderedMap<Value> entries;
    while (at < events_.size() && events_[at].type != YAML_MAPPING_END_EVENT) {
      Str k;
      if (!key(at, k)) return false;
      Value v;
      if (!node(at, v)) return false;
      entries.insert(std::move(k), std::move(v));
    }
    ++at;
    ++budget_;
    out = ValueVisitor::map(std::move(entries));
    return true;
  }

  const std::vector<Event>& events_;
  const Events& source_;
  int budget_ = kYamlNestingBudget;
  uint64_t limit_ = 0, converted_ = 0;
  DataReadError error_;
};

}  // namespace

Value yaml_plain_scalar_value(std::string_view s) {
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return Value::none();
  if (s == "true" || s == "True" || s == "TRUE") return Value::boolean(true);
  if (s == "false" || s == "False" || s == "FALSE") return Value::boolean(false);
  bool zero_led = false;
  Value v;
  if (integer_form(s, zero_led, v)) return v;
  if (!zero_led && float_form(s, v)) return v;
  return ValueVisitor::str(s);
}

support::Result<Value, DataReadError> read_yaml(std::span<const uint8_t> data) {
  Events source(data);
  std::vector<Event> events;
  bool more = false;
  if (!source.collect(events, more)) return support::err(source.parser_error());
  if (!events.empty()) {
    Converter converter(events, source);
    size_t at = 0;
    Value out;
    if (!converter.node(at, out)) return support::err(converter.error());
    if (!more) return out;
  } else if (!more) {
    return Value::none();
  }
  return support::err(DataReadError{
      "deserializing from YAML containing more than one document is not supported",
      LoadErrorPosition::none()});
}

}  // namespace orvel::library
