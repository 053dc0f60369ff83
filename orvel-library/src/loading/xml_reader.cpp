#include <string>
#include <vector>

#include "orvel-library/foundations/ordered_map.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/loading/xml_events.h"
#include "orvel-library/loading/xml_format.h"
#include "container_runs.h"
#include "text_runs.h"

namespace orvel::library {

namespace {

// The keys of an element's record, in their order.
struct XmlNodeKeys {
  HashedKey ns{"namespace"}, tag{"tag"}, attrs{"attrs"}, children{"children"};
};

// The children of every open element lie in one list, each element's after
// its parent's, and leave it for a buffer of their exact number when the
// element ends: no element's list grows by doubling. Each element is one
// record of its four entries, made when it starts and given its children
// when it ends, and its attributes another; records, buffers and longer
// texts come from runs kept for the read. Records are made and kept as
// values: a counted pointer passed along would be reset out of line at
// every step, though it is empty by then.
class XmlTreeBuilder final : public XmlEventSink {
 public:
  void start(const XmlName& name, std::span<const XmlAttribute> attrs) override {
    flush();
    Value node = runs_.dict(4);
    OrderedMap<Value>& map = node.dict_mut()->map;
    map.append_made(keys_.ns, [&] {
      return name.uri ? Value::str(texts_.passing_text(*name.uri)) : Value::none();
    });
    map.append_made(keys_.tag, [&] { return Value::str(texts_.text(name.local)); });
    map.append_made(keys_.attrs, [&] { return attrs.empty() ? no_attrs() : attributes(attrs); });
    open_.push_back({std::move(node), children_.size()});
  }
  void end() override {
    flush();
    Open& open = open_.back();
    Value children = Value::array(take_children(open.first_child));
    open.node.dict_mut()->map.append_made(keys_.children, [&] { return std::move(children); });
    children_.push_back(std::move(open.node));
    open_.pop_back();
  }
  void text(std::string_view piece) override { text_.append(piece); }
  void comment_or_instruction() override {
    flush();
    Value node = runs_.dict(4);
    OrderedMap<Value>& map = node.dict_mut()->map;
    map.append_new(keys_.ns, Value::none());
    map.append_made(keys_.tag, [] { return Value::str(Str()); });
    map.append_made(keys_.attrs, [&] { return no_attrs(); });
    map.append_made(keys_.children, [] { return Value::array({}); });
    children_.push_back(std::move(node));
  }

  Value finish() {
    flush();
    return Value::array(take_children(0));
  }

 private:
  // An open element: its record, holding all but its children, and where
  // they begin in the list.
  struct Open {
    Value node;
    size_t first_child;
  };

  void flush() {
    if (text_.empty()) return;
    children_.push_back(Value::str(texts_.passing_text(text_)));
    text_.clear();
  }

  // A later attribute with the same local name replaces the value in place.
  Value attributes(std::span<const XmlAttribute> attrs) {
    Value out = runs_.dict(attrs.size());
    OrderedMap<Value>& map = out.dict_mut()->map;
    for (const XmlAttribute& a : attrs)
      map.insert(Str(a.name.local), Value::str(texts_.passing_text(a.value)));
    return out;
  }

  EcoVec<Value> take_children(size_t first) {
    const size_t n = children_.size() - first;
    EcoVec<Value> out = runs_.items(n);
    Value* from = children_.data() + first;
    out.append_made(n, [from](size_t i) { return std::move(from[i]); });
    children_.resize(first);
    return out;
  }

  // The elements of one read without attributes share one empty record;
  // a value is copied before it changes, so none can tell.
  Value no_attrs() {
    if (no_attrs_.is(ValueKind::None)) no_attrs_ = Value::dict(DictRecord::with_room(0));
    return no_attrs_;
  }

  const XmlNodeKeys keys_{};
  std::vector<Open> open_;
  std::vector<Value> children_;
  ContainerRuns runs_;
  TextRuns texts_;
  Value no_attrs_;
  std::string text_;
};

}  // namespace

support::Result<Value, DataReadError> read_xml(std::string_view text) {
  XmlTreeBuilder tree;
  auto read = read_xml_events(text, tree);
  if (!read) return support::err(std::move(read).error());
  return tree.finish();
}

}  // namespace orvel::library
