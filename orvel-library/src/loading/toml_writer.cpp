/*
 * Turns a dictionary into TOML text in two passes. First serialize_value drives TreeBuilder, which
 * records the calls it gets as a tree of Node, with scalars already spelled as TOML. Then TomlText
 * walks that tree and appends to one output string, writing a table's entries as `key = value`
 * lines followed by `[path]` sections. A None in a table is dropped, while a None in an array
 * fails the whole encoding.
 */
#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

#include "orvel-library/loading/serialize.h"
#include "orvel-library/loading/toml_format.h"
#include "orvel-utils/stack.h"
#include "support/expect.h"

namespace orvel::library {

namespace {

// The serialized value as a tree, so that a table can look ahead at what
// follows it before it is written.
struct Node {
  enum class Kind : uint8_t { None, Scalar, Array, Table } kind = Kind::None;
  std::string scalar;  // the TOML text of a scalar
  // Filled for tables only, where keys[i] names items[i]; the writer indexes both with one
  // counter, so their lengths must match.
  std::vector<std::string> keys;
  std::vector<std::unique_ptr<Node>> items;

  Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  // Torn down with a work list: a deep value must not recurse here.
  ~Node() {
    std::vector<std::unique_ptr<Node>> work = std::move(items);
    while (!work.empty()) {
      std::unique_ptr<Node> n = std::move(work.back());
      work.pop_back();
      for (auto& child : n->items) work.push_back(std::move(child));
      // The node dies at the end of this pass with no items left, so its own destructor finds
      // nothing to walk.
      n->items.clear();
    }
  }
};

void quoted(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '"';
  for (char ch : s) {
    // Without the cast, a signed char from 0x80 up would be negative and pass the control
    // character test below.
    auto b = static_cast<unsigned char>(ch);
    switch (b) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (b < 0x20 || b == 0x7F) {
          out += "\\u00";
          out += kHex[b >> 4];
          out += kHex[b & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// An empty key must be quoted, as a bare key needs at least one character. A key with a dot is
// quoted too: bare, a.b would read as b inside a.
void key_text(std::string& out, std::string_view k) {
  bool bare = !k.empty();
  for (char c : k)
    bare = bare && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-');
  if (bare)
    out += k;
  else
    quoted(out, k);
}

class TreeBuilder final : public DataWriter {
 public:
  TreeBuilder() {
    // A holder array around the document lets the outermost value be added like any other item;
    // root() takes it out again.
    root_.kind = Node::Kind::Array;
    stack_.push_back(&root_);
  }

  // A null still gets a node, so that keys and items stay paired; whether it is dropped or refused
  // is decided on writing.
  void null() override { add().kind = Node::Kind::None; }
  void boolean(bool b) override { scalar(b ? "true" : "false"); }
  void integer(int64_t n) override {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    scalar(std::string(buf, r.ptr));
  }
  void floating(double x) override {
    if (std::isnan(x)) return scalar("nan");
    if (std::isinf(x)) return scalar(x > 0 ? "inf" : "-inf");
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    std::string digits(buf, r.ptr);
    // to_chars gives 3.0 as "3", which TOML would read back as an integer, so it becomes "3.0";
    // "1e+20" is already a float by its exponent.
    if (digits.find_first_of(".e") == std::string::npos) digits += ".0";
    scalar(std::move(digits));
  }
  void text(std::string_view s) override {
    std::string out;
    out.reserve(s.size() + 2);
    quoted(out, s);
    scalar(std::move(out));
  }
  // TOML has no byte type, so only the length is kept: three bytes become the string "bytes(3)".
  void bytes(std::span<const uint8_t> b) override { text("bytes(" + std::to_string(b.size()) + ")"); }
  void begin_seq(size_t) override { open(Node::Kind::Array); }
  void end_seq() override { stack_.pop_back(); }
  void begin_map(size_t) override { open(Node::Kind::Table); }
  void key(std::string_view k) override { stack_.back()->keys.emplace_back(k); }
  void end_map() override { stack_.pop_back(); }

  // Needs one value to have been serialized; before that, at(0) throws.
  Node& root() { return *root_.items.at(0); }

 private:
  Node& add() {
    stack_.back()->items.push_back(std::make_unique<Node>());
    return *stack_.back()->items.back();
  }
  void scalar(std::string text) {
    Node& n = add();
    n.kind = Node::Kind::Scalar;
    n.scalar = std::move(text);
  }
  void open(Node::Kind kind) {
    Node& n = add();
    n.kind = kind;
    // The pointer stays good while the parent's items grow, since the vector moves the unique_ptrs
    // and not the nodes.
    stack_.push_back(&n);
  }

  Node root_;
  std::vector<Node*> stack_;
};

// A false from any of the writing methods ends the walk at once: out_ is then half written and
// error() holds the reason.
class TomlText {
 public:
  explicit TomlText(bool pretty) : pretty_(pretty) {}

  // Writes a table's entries without its own header. `path` is the dotted key of this table, empty
  // for the root, and has its old length again when true is returned.
  bool table_body(const Node& table, std::string& path) {
    size_t n = table.items.size();
    // Where the trailing run of tables starts: those become sections.
    size_t sections = n;
    // Lines after a section header belong to that section, so only tables with no plain entry
    // after them can become sections. With a = 1, b a table, c = 2 and d a table, `sections` is 3:
    // b is written inline and d as [d]. Nulls count into the run because they write nothing.
    while (sections > 0 && (table.items[sections - 1]->kind == Node::Kind::Table ||
                            table.items[sections - 1]->kind == Node::Kind::None))
      --sections;
    for (size_t i = 0; i < sections; ++i) {
      const Node& v = *table.items[i];
      if (v.kind == Node::Kind::None) continue;
      key_text(out_, table.keys[i]);
      out_ += " = ";
      if (!value(v, 0, false)) return false;
      out_ += '\n';
    }
    for (size_t i = sections; i < n; ++i) {
      const Node& v = *table.items[i];
      if (v.kind == Node::Kind::None) continue;
      size_t before = path.size();
      if (!path.empty()) path += '.';
      key_text(path, table.keys[i]);
      if (!out_.empty()) out_ += '\n';
      // The header is written even when the table has no entries, or an empty table would be lost.
      out_ += '[' + path + "]\n";
      bool ok = false;
      auto done = utils::maybe_grow_stack([&] { ok = table_body(v, path); });
      support::expect(done.ok(), "stack room for a deeply nested table");
      if (!ok) return false;
      path.resize(before);
    }
    return true;
  }

  std::string take() { return std::move(out_); }
  const char* error() const { return error_; }

 private:
  // Nested values recurse through the stack guard.
  bool value(const Node& v, int depth, bool inline_only) {
    if (v.kind == Node::Kind::Array || v.kind == Node::Kind::Table) {
      bool ok = false;
      auto done = utils::maybe_grow_stack([&] { ok = nested(v, depth, inline_only); });
      support::expect(done.ok(), "stack room for a deeply nested value");
      return ok;
    }
    return nested(v, depth, inline_only);
  }

  bool nested(const Node& v, int depth, bool inline_only) {
    switch (v.kind) {
      // Tables skip their null entries before calling value(), so this is reached for array items.
      case Node::Kind::None:
        error_ = "unsupported None value";
        return false;
      case Node::Kind::Scalar:
        out_ += v.scalar;
        return true;
      case Node::Kind::Array:
        return array(v, depth, inline_only);
      case Node::Kind::Table:
        return inline_table(v, depth);
    }
    return true;
  }

  // With `lines`, each item has its own line, indented by four spaces a level, and a comma after
  // it, the last included; otherwise commas go between items. An array of one item stays on the
  // line, and so does any array inside an inline table.
  bool array(const Node& a, int depth, bool inline_only) {
    bool lines = pretty_ && !inline_only && a.items.size() > 1;
    out_ += '[';
    for (size_t i = 0; i < a.items.size(); ++i) {
      if (lines) {
        out_ += '\n';
        out_.append(4 * static_cast<size_t>(depth + 1), ' ');
      } else if (i) {
        out_ += ", ";
      }
      if (!value(*a.items[i], depth + 1, inline_only)) return false;
      if (lines) out_ += ',';
    }
    if (lines) {
      out_ += '\n';
      out_.append(4 * static_cast<size_t>(depth), ' ');
    }
    out_ += ']';
    return true;
  }

  // An inline table must stay on one line.
  bool inline_table(const Node& t, int depth) {
    out_ += '{';
    // The separator hangs on `first` and not on i, since the entries before may all be skipped
    // nulls. It also tells {} from { a = 1 } at the end.
    bool first = true;
    for (size_t i = 0; i < t.items.size(); ++i) {
      if (t.items[i]->kind == Node::Kind::None) continue;
      out_ += first ? " " : ", ";
      first = false;
      key_text(out_, t.keys[i]);
      out_ += " = ";
      if (!value(*t.items[i], depth, true)) return false;
    }
    out_ += first ? "}" : " }";
    return true;
  }

  bool pretty_;
  std::string out_;
  const char* error_ = "";
};

}  // namespace

support::Result<std::string, std::string> encode_toml(const Value& v, bool pretty) {
  // table_body reads a key for each item, which only a dictionary's node has; TomlEncode::call
  // turns other kinds away with an error before this point.
  support::expect(v.is(ValueKind::Dict), "a dictionary to write as a TOML document");
  TreeBuilder builder;
  serialize_value(v, builder);
  TomlText text(pretty);
  std::string path;
  if (!text.table_body(builder.root(), path)) return support::err(std::string(text.error()));
  return text.take();
}

}  // namespace orvel::library
