// A world of in-memory data files and calls of the loading functions from a
// file of the project, with a one-line text for every outcome.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-library/diag/load_error.h"
#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/foundations/world.h"
#include "orvel-syntax/file_id.h"
#include "orvel-syntax/span.h"

namespace orvel::library::testing {

inline syntax::FileId file_id(std::string_view path, std::optional<std::string> package = {}) {
  syntax::FileKey key;
  key.path = *syntax::RootRelativePath::parse(path);
  if (package) key.package = *syntax::parse_package_spec(*package);
  return syntax::intern_file_id(std::move(key));
}

inline Rc<ByteSource> bytes_of(std::string_view s) {
  return byte_vector(std::vector<uint8_t>(s.begin(), s.end()));
}

// Many small containers: item i is a dictionary of i % 10 entries, each an
// array of i % 10 numbers, and a text "t" of 6 + 2i bytes or so (inline at
// first, then longer than any text run's room), written as JSON.
inline std::string small_containers_json(int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) {
    out += i ? ",{" : "{";
    for (int k = 0; k < i % 10; ++k) {
      out += "\"a" + std::to_string(k) + "\":[";
      for (int n = 0; n < i % 10; ++n) out += (n ? "," : "") + std::to_string(i * 100 + n);
      out += "],";
    }
    out += "\"t\":\"text " + std::string(2 * static_cast<size_t>(i), '-') + std::to_string(i) + "\"}";
  }
  return out + "]";
}

// The representation on one line, as it reads before wrapping.
inline std::string one_line(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\n') {
      out += s[i];
      continue;
    }
    while (i + 1 < s.size() && s[i + 1] == ' ') ++i;
    if (i + 1 < s.size() && s[i + 1] == ')' && !out.empty() && out.back() == ',') {
      out.pop_back();
    } else if (!out.empty() && out.back() == ',') {
      out += ' ';
    }
  }
  return out;
}

class FilesWorld final : public World {
 public:
  SourceAnswer source(syntax::FileId id) const override {
    return support::err(
        FileError{FileError::Kind::NotFound, syntax::lookup_file_id(id).path.text(), {}, {}});
  }
  FileAnswer file(syntax::FileId id) const override {
    auto it = files.find(id.value);
    if (it == files.end()) return World::file(id);
    return it->second;
  }
  syntax::FileId add(std::string_view path, std::string_view data) {
    syntax::FileId id = file_id(path);
    files[id.value] = bytes_of(data);
    return id;
  }
  std::map<uint16_t, Rc<ByteSource>> files;
};

// Calls from /main.orv: argument i's value stands at node 10 + i of it.
class Loader {
 public:
  Loader() { engine.world = &tracked; }

  SpanBits value_span(size_t i) const { return syntax::Span::from_number(main, 10 + i).raw(); }
  Args args(std::initializer_list<std::pair<const char*, Value>> items) const {
    Args a(syntax::Span::from_number(main, 2).raw(), {});
    size_t i = 0;
    for (const auto& [name, v] : items) {
      a.items.push_back(Arg{name ? std::optional<Str>(Str(name)) : std::nullopt, v, value_span(i),
                            value_span(i)});
      ++i;
    }
    return a;
  }
  SourceResult<Value> call(const FunctionRecord& f,
                           std::initializer_list<std::pair<const char*, Value>> items) {
    CallContext context;
    return call_func(Value::func_native(&f), engine, context, args(items));
  }

  // Where a diagnostic points: "@arg0" for argument 0's value, "@path:start..end"
  // for a range in a data file, else the raw span.
  std::string where(const Diagnostic& d) const {
    for (size_t i = 0; i < 4; ++i)
      if (d.span == value_span(i)) return "@arg" + std::to_string(i);
    syntax::Span s = syntax::Span::from_raw(d.span);
    if (auto offset = s.offset())
      return "@" + syntax::lookup_file_id(*s.id()).path.text() + ":" + std::to_string(*offset) +
             ".." + std::to_string(d.sub_range);
    return "@" + std::to_string(d.span);
  }
  // The value's representation, or "error: <message> <where>" with
  // " | <hint>" per hint.
  std::string outcome(const SourceResult<Value>& r) const {
    if (r) return repr_string(*r);
    const Diagnostic& d = r.error()[0];
    std::string out = "error: " + d.message.str() + " " + where(d);
    for (const auto& h : d.hints) out += " | " + h.text.str();
    return out;
  }
  std::string run(const FunctionRecord& f,
                  std::initializer_list<std::pair<const char*, Value>> items) {
    return outcome(call(f, items));
  }

  FilesWorld world;
  utils::Tracked<World> tracked{world};
  EngineContext engine;
  syntax::FileId main = file_id("/main.orv");
};

}  // namespace orvel::library::testing
