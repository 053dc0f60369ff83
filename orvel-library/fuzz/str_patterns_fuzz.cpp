// Random text and a random pattern through `matches`, `replace`, `split` and
// `trim`. The first byte picks a string pattern (even) or an expression
// (odd); the pattern runs up to the first zero byte, the text is the rest.
// Every match lies on character boundaries in order, every result is
// well-formed UTF-8, the searches end, and for a string pattern splitting
// and joining again gives the text back.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/str.h"

using namespace orvel::library;

namespace {

std::optional<Str> as_text(std::string_view raw) {
  return bytes_to_str(bytes_of_vector(std::vector<uint8_t>(raw.begin(), raw.end())));
}

bool on_boundary(std::string_view s, int64_t pos) {
  if (pos < 0 || static_cast<size_t>(pos) > s.size()) return false;
  return static_cast<size_t>(pos) == s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80;
}

void check(bool ok) {
  if (!ok) std::abort();
}

Value call(std::string_view method, const Str& text, std::initializer_list<Value> more) {
  const Binding* b = str_type_scope()->bindings.find(method);
  Args args;
  args.push_positional(Value::str(text));
  for (const Value& v : more) args.push_positional(v);
  EngineContext engine;
  CallContext context;
  auto r = call_func(b->value, engine, context, std::move(args));
  check(r.ok());
  return *r;
}

// A result string must read back as UTF-8.
void check_text(const Value& v) {
  check(v.is(ValueKind::Str));
  check(as_text(v.as_str().view()).has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  bool expression = data[0] & 1;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t zero = rest.find('\0');
  if (zero == std::string_view::npos) return 0;
  auto pattern_text = as_text(rest.substr(0, zero));
  auto text = as_text(rest.substr(zero + 1));
  if (!pattern_text || !text) return 0;
  Value pattern = Value::str(*pattern_text);
  if (expression) {
    auto compiled = compile_regex(pattern_text->view());
    if (!compiled) return 0;
    pattern = regex_value(std::move(*compiled));
  }
  std::string_view s = text->view();

  Value matches = call("matches", *text, {pattern});
  int64_t last_end = 0;
  for (const Value& m : matches.as_array()) {
    const auto& map = m.as_dict()->map;
    int64_t start = map.find("start")->as_int(), end = map.find("end")->as_int();
    check(on_boundary(s, start) && on_boundary(s, end) && start <= end && start >= last_end);
    check(map.find("text")->as_str().view() == s.substr(start, end - start));
    last_end = end;
  }

  check_text(call("replace", *text, {pattern, Value::str("\u00b7")}));
  check_text(call("trim", *text, {pattern}));

  Value pieces = call("split", *text, {pattern});
  std::string joined;
  for (size_t i = 0; i < pieces.as_array().size(); ++i) {
    const Value& piece = pieces.as_array()[i];
    check_text(piece);
    if (i > 0) joined += pattern_text->view();
    joined += piece.as_str().view();
  }
  if (!expression) check(joined == s);
  return 0;
}
