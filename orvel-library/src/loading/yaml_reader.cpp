#include <yaml.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

#include "orvel-library/foundations/ordered_map.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/loading/reader.h"
#include "orvel-library/loading/yaml_format.h"
#include "container_runs.h"
#include "key_table.h"
#include "text_runs.h"
#include "yaml_events.h"

namespace orvel::library {

namespace {

using namespace yaml_events;

constexpr std::string_view kBoolTag = "tag:yaml.org,2002:bool";
constexpr std::string_view kIntTag = "tag:yaml.org,2002:int";
constexpr std::string_view kFloatTag = "tag:yaml.org,2002:float";
constexpr std::string_view kNullTag = "tag:yaml.org,2002:null";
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

bool is_local_tag(const Event& e) { return e.tag && e.tag[0] == '!'; }

// A text value, from the read's text runs when there are some. The bytes
// may be the parser's passing buffer: a long text met again shares the
// buffer made for it the last time.
Value text_value(std::string_view s, TextRuns* texts) {
  return Value::str(texts ? texts->passing_text(s) : Str(s));
}

Value plain_scalar(std::string_view s, TextRuns* texts) {
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return Value::none();
  if (s == "true" || s == "True" || s == "TRUE") return Value::boolean(true);
  if (s == "false" || s == "False" || s == "FALSE") return Value::boolean(false);
  // Past those words a letter starts only text: numbers start with a digit,
  // a sign or a dot, and the infinities and NaNs a float parse would take
  // from a letter ("inf", "nan") are refused as floats anyway.
  if (auto lower = static_cast<unsigned char>(s[0] | 0x20); lower >= 'a' && lower <= 'z')
    return text_value(s, texts);
  bool zero_led = false;
  Value v;
  if (integer_form(s, zero_led, v)) return v;
  if (!zero_led && float_form(s, v)) return v;
  return text_value(s, texts);
}

// What both walks share: scalars and errors, and the runs and key table
// the values are made from.
class NodeMaker {
 public:
  explicit NodeMaker(const Events& source) : source_(source) {}

  const DataReadError& error() const { return error_; }

 protected:
  bool fail_at(std::string what, const Mark& m) {
    error_ = {what + at_line(m), source_.position(m)};
    return false;
  }

  // A sequence's or mapping's start where a mapping wants a key, which
  // must be a text.
  bool container_as_key(const Event& start) {
    return fail_at(start.type == YAML_MAPPING_START_EVENT
                       ? "invalid type: map, expected a string"
                       : "invalid type: sequence, expected a string",
                   start.mark);
  }

  bool invalid_value(const Event& e, const char* expected) {
    return fail_at("invalid value: string \"" + std::string(e.value) + "\", expected " + expected,
                   e.mark);
  }

  bool scalar(const Event& e, Value& out) {
    if (is_local_tag(e)) return fail_at(ValueVisitor::enum_error().str(), e.mark);
    if (!e.tag) {
      out = e.plain ? plain_scalar(e.value, &texts_) : text_value(e.value, &texts_);
      return true;
    }
    std::string_view s = e.value;
    const std::string_view tag = e.tag;
    if (tag == kBoolTag) {
      if (s == "true" || s == "True" || s == "TRUE") {
        out = ValueVisitor::boolean(true);
      } else if (s == "false" || s == "False" || s == "FALSE") {
        out = ValueVisitor::boolean(false);
      } else {
        return invalid_value(e, "a boolean");
      }
      return true;
    }
    if (tag == kNullTag) {
      if (s != "~" && s != "null" && s != "Null" && s != "NULL") return invalid_value(e, "null");
      out = ValueVisitor::none();
      return true;
    }
    if (tag == kIntTag) {
      bool zero_led = false;
      if (!integer_form(s, zero_led, out)) return invalid_value(e, "an integer");
      return true;
    }
    if (tag == kFloatTag) {
      if (!float_form(s, out)) return invalid_value(e, "a float");
      return true;
    }
    out = text_value(e.value, &texts_);
    return true;
  }

  // A container's start: refused when locally tagged or nested too deep.
  bool enter(const Event& start) {
    if (is_local_tag(start)) return fail_at(ValueVisitor::enum_error().str(), start.mark);
    if (budget_ == 0) return fail_at("recursion limit exceeded", start.mark);
    --budget_;
    return true;
  }
  void leave() { ++budget_; }

  const Events& source_;
  int budget_ = kYamlNestingBudget;
  KeyTable keys_;
  ContainerRuns runs_;
  TextRuns texts_;
  DataReadError error_;
};

// The walk over collected events, which replays an alias's anchored events.
class Converter : public NodeMaker {
 public:
  Converter(const EventList& events, const Events& source) : NodeMaker(source), events_(events) {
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

 private:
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

  bool sequence(size_t& at, Value& out) {
    const Event& start = events_[at];
    if (!enter(start)) return false;
    ++at;
    EcoVec<Value> items = runs_.items(start.children);
    while (at < events_.size() && events_[at].type != YAML_SEQUENCE_END_EVENT)
      if (!node(at, items.emplace_back())) return false;
    ++at;
    leave();
    out = ValueVisitor::seq(std::move(items));
    return true;
  }

  // The key's text, in the events.
  bool key(size_t& at, std::string_view& out) {
    size_t from = at;
    const Event* e = &events_[at];
    if (e->type == YAML_ALIAS_EVENT) {
      if (e->target == kNoAnchor) return fail_at("unknown anchor", e->mark);
      e = &events_[e->target];
    }
    if (e->type == YAML_SEQUENCE_START_EVENT || e->type == YAML_MAPPING_START_EVENT)
      return container_as_key(*e);
    out = e->value;
    at = from + 1;
    return true;
  }

  bool mapping(size_t& at, Value& out) {
    const Event& start = events_[at];
    if (!enter(start)) return false;
    ++at;
    Rc<DictRecord> record = runs_.record(start.children / 2);
    OrderedMap<Value>& entries = record->map;
    while (at < events_.size() && events_[at].type != YAML_MAPPING_END_EVENT) {
      std::string_view k;
      if (!key(at, k)) return false;
      // A copy: the nested nodes may replace the table's slot.
      HashedKey hashed = keys_.get(k);
      bool ok = true;
      if (map_holds(entries, hashed)) {
        // A repeated key keeps its first place and takes the last value.
        ok = node(at, *entries.find_mut(k));
      } else {
        entries.append_made(hashed, [&] {
          Value v;
          ok = node(at, v);
          return v;
        });
      }
      if (!ok) return false;
    }
    ++at;
    leave();
    out = ValueVisitor::record(std::move(record));
    return true;
  }

  const EventList& events_;
  uint64_t limit_ = 0, converted_ = 0;
};

// The first document converted as the parser hands its events over, for a
// document without anchors: nothing is collected, and a container is made
// when it closes, with room for exactly its entries, from the values and
// keys its open ancestors share on two stacks. The outcome is the
// collecting walk's: a parser error anywhere before collection would stop
// comes first, then the first conversion error, then a second document.
class StreamConverter : public NodeMaker {
 public:
  enum class Outcome { kValue, kNone, kParserError, kConversionError, kMoreDocuments, kAnchored };

  explicit StreamConverter(Events& source) : NodeMaker(source), events_(source) {}

  Outcome run() {
    bool in_document = false, done = false;
    while (true) {
      yaml_event_t e;
      if (!events_.next(e)) return Outcome::kParserError;
      const yaml_event_type_t type = e.type;
      Step step = Step::kGoOn;
      if (type == YAML_STREAM_END_EVENT) {
        step = Step::kStop;
      } else if (type == YAML_DOCUMENT_START_EVENT) {
        if (in_document || done) {
          more_ = true;
          step = Step::kStop;
        }
        in_document = true;
      } else if (type == YAML_DOCUMENT_END_EVENT) {
        in_document = false;
        done = true;
      } else if (type != YAML_STREAM_START_EVENT) {
        step = node_event(e);
      }
      release_event(e);
      if (step == Step::kAnchored) return Outcome::kAnchored;
      if (step == Step::kStop) break;
    }
    if (failed_) return Outcome::kConversionError;
    if (more_) return Outcome::kMoreDocuments;
    return root_ ? Outcome::kValue : Outcome::kNone;
  }

  Value take_value() { return std::move(*root_); }

 private:
  enum class Step { kGoOn, kStop, kAnchored };

  struct Open {
    bool mapping;
    size_t values_from, keys_from;
  };

  // One node event. After a conversion error only the nesting is followed,
  // for the parser's errors and where collection would stop.
  Step node_event(const yaml_event_t& e) {
    const yaml_event_type_t type = e.type;
    const bool starts = type == YAML_SEQUENCE_START_EVENT || type == YAML_MAPPING_START_EVENT;
    const bool ends = type == YAML_SEQUENCE_END_EVENT || type == YAML_MAPPING_END_EVENT;
    if (!failed_) {
      if (type == YAML_ALIAS_EVENT || anchor_of(e)) return Step::kAnchored;
      if (!convert(e)) failed_ = true;
    }
    if (starts && ++depth_ > static_cast<size_t>(kYamlNestingBudget)) return Step::kStop;
    if (ends) --depth_;
    return Step::kGoOn;
  }

  static const yaml_char_t* anchor_of(const yaml_event_t& e) {
    switch (e.type) {
      case YAML_SCALAR_EVENT:
        return e.data.scalar.anchor;
      case YAML_SEQUENCE_START_EVENT:
        return e.data.sequence_start.anchor;
      case YAML_MAPPING_START_EVENT:
        return e.data.mapping_start.anchor;
      default:
        return nullptr;
    }
  }

  // The event as the collecting walk keeps it, its texts the parser's.
  static Event event_of(const yaml_event_t& e) {
    Event ev;
    ev.type = e.type;
    ev.mark = {e.start_mark.index, e.start_mark.line, e.start_mark.column};
    const yaml_char_t* tag = nullptr;
    if (e.type == YAML_SCALAR_EVENT) {
      ev.value = {reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length};
      ev.plain = e.data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
      tag = e.data.scalar.tag;
    } else if (e.type == YAML_SEQUENCE_START_EVENT) {
      tag = e.data.sequence_start.tag;
    } else if (e.type == YAML_MAPPING_START_EVENT) {
      tag = e.data.mapping_start.tag;
    }
    ev.tag = reinterpret_cast<const char*>(tag);
    return ev;
  }

  bool wants_key() const {
    if (open_.empty() || !open_.back().mapping) return false;
    const Open& o = open_.back();
    return key_stack_.size() - o.keys_from == value_stack_.size() - o.values_from;
  }

  bool convert(const yaml_event_t& e) {
    const Event ev = event_of(e);
    switch (ev.type) {
      case YAML_SCALAR_EVENT: {
        if (wants_key()) {
          // A copy: the table's slot is taken by the next key that misses.
          key_stack_.push_back(keys_.get(ev.value));
          return true;
        }
        Value v;
        if (!scalar(ev, v)) return false;
        place(std::move(v));
        return true;
      }
      case YAML_SEQUENCE_START_EVENT:
      case YAML_MAPPING_START_EVENT: {
        const bool mapping = ev.type == YAML_MAPPING_START_EVENT;
        if (wants_key()) return container_as_key(ev);
        if (!enter(ev)) return false;
        open_.push_back({mapping, value_stack_.size(), key_stack_.size()});
        return true;
      }
      case YAML_SEQUENCE_END_EVENT:
        close_sequence();
        return true;
      case YAML_MAPPING_END_EVENT:
        close_mapping();
        return true;
      default:
        return fail_at("unexpected event", ev.mark);
    }
  }

  // A finished node: an item or a value of the innermost open container,
  // or the document's root.
  void place(Value v) {
    if (open_.empty()) {
      root_ = std::move(v);
    } else {
      value_stack_.push_back(std::move(v));
    }
  }

  void close_sequence() {
    const size_t from = open_.back().values_from;
    open_.pop_back();
    leave();
    const size_t n = value_stack_.size() - from;
    EcoVec<Value> items = runs_.items(n);
    items.append_made(n, [&](size_t i) { return std::move(value_stack_[from + i]); });
    value_stack_.erase(value_stack_.begin() + static_cast<ptrdiff_t>(from), value_stack_.end());
    place(ValueVisitor::seq(std::move(items)));
  }

  void close_mapping() {
    const Open o = open_.back();
    open_.pop_back();
    leave();
    const size_t n = value_stack_.size() - o.values_from;
    Rc<DictRecord> record = runs_.record(n);
    OrderedMap<Value>& entries = record->map;
    for (size_t i = 0; i < n; ++i) {
      const HashedKey& k = key_stack_[o.keys_from + i];
      Value& v = value_stack_[o.values_from + i];
      // A repeated key keeps its first place and takes the last value.
      if (map_holds(entries, k)) {
        *entries.find_mut(k.key.view()) = std::move(v);
      } else {
        entries.append_made(k, [&] { return std::move(v); });
      }
    }
    value_stack_.erase(value_stack_.begin() + static_cast<ptrdiff_t>(o.values_from),
                       value_stack_.end());
    key_stack_.erase(key_stack_.begin() + static_cast<ptrdiff_t>(o.keys_from), key_stack_.end());
    place(ValueVisitor::record(std::move(record)));
  }

  Events& events_;
  std::vector<Open> open_;
  std::vector<Value> value_stack_;
  std::vector<HashedKey> key_stack_;
  std::optional<Value> root_;
  size_t depth_ = 0;
  bool failed_ = false, more_ = false;
};

DataReadError more_documents_error() {
  return {"deserializing from YAML containing more than one document is not supported",
          LoadErrorPosition::none()};
}

// The collecting read, for documents with anchors.
support::Result<Value, DataReadError> read_collected(std::span<const uint8_t> data) {
  Events source(data);
  EventList events;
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
  return support::err(more_documents_error());
}

}  // namespace

Value yaml_plain_scalar_value(std::string_view s) { return plain_scalar(s, nullptr); }

support::Result<Value, DataReadError> read_yaml(std::span<const uint8_t> data) {
  {
    Events source(data);
    StreamConverter converter(source);
    switch (converter.run()) {
      case StreamConverter::Outcome::kValue:
        return converter.take_value();
      case StreamConverter::Outcome::kNone:
        return Value::none();
      case StreamConverter::Outcome::kParserError:
        return support::err(source.parser_error());
      case StreamConverter::Outcome::kConversionError:
        return support::err(converter.error());
      case StreamConverter::Outcome::kMoreDocuments:
        return support::err(more_documents_error());
      case StreamConverter::Outcome::kAnchored:
        break;
    }
  }
  // An alias replays its anchored events, so they are collected first.
  return read_collected(data);
}

}  // namespace orvel::library
