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

// Each element is one record holding its four entries, and its attributes
// another holding theirs.
Value node_dict(Value ns, Str tag, Rc<DictRecord> record, Rc<DictRecord> attrs,
                EcoVec<Value> children) {
  static const HashedKey kNamespace("namespace"), kTag("tag"), kAttrs("attrs"),
      kChildren("children");
  OrderedMap<Value>& map = record->map;
  map.append_new(kNamespace, std::move(ns));
  map.append_made(kTag, [&] { return Value::str(std::move(tag)); });
  map.append_made(kAttrs, [&] { return Value::dict(std::move(attrs)); });
  map.append_made(kChildren, [&] { return Value::array(std::move(children)); });
  return Value::dict(std::move(record));
}

struct Frame {
  Value ns;
  Str tag;
  Rc<DictRecord> attrs;
  size_t first_child;  // where its children begin in the builder's list
};

// The children of every open element lie in one list, each element's after
// its parent's, and leave it for a buffer of their exact number when the
// element ends: no element's list grows by doubling. Records, buffers and
// longer texts come from runs kept for the read.
class XmlTreeBuilder final : public XmlEventSink {
 public:
  XmlTreeBuilder() { frames_.push_back({Value(), Str(), {}, 0}); }

  void start(const XmlName& name, std::span<const XmlAttribute> attrs) override {
    flush();
    Frame& f = frames_.emplace_back();
    f.ns = name.uri ? Value::str(texts_.passing_text(*name.uri)) : Value::none();
    f.tag = texts_.text(name.local);
    f.attrs = attrs.empty() ? no_attrs() : runs_.record(attrs.size());
    // A later attribute with the same local name replaces the value in place.
    for (const XmlAttribute& a : attrs)
      f.attrs->map.insert(Str(a.name.local), Value::str(texts_.passing_text(a.value)));
    f.first_child = children_.size();
  }
  void end() override {
    flush();
    Frame f = std::move(frames_.back());
    frames_.pop_back();
    EcoVec<Value> children = take_children(f.first_child);
    children_.push_back(node_dict(std::move(f.ns), std::move(f.tag), runs_.record(4),
                                  std::move(f.attrs), std::move(children)));
  }
  void text(std::string_view piece) override { text_.append(piece); }
  void comment_or_instruction() override {
    flush();
    children_.push_back(node_dict(Value::none(), Str(), runs_.record(4), no_attrs(), {}));
  }

  Value finish() {
    flush();
    return Value::array(take_children(0));
  }

 private:
  void flush() {
    if (text_.empty()) return;
    children_.push_back(Value::str(texts_.passing_text(text_)));
    text_.clear();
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
  Rc<DictRecord> no_attrs() {
    if (!no_attrs_) no_attrs_ = DictRecord::with_room(0);
    return no_attrs_;
  }

  std::vector<Frame> frames_;  // the document, then each open element
  std::vector<Value> children_;
  ContainerRuns runs_;
  TextRuns texts_;
  Rc<DictRecord> no_attrs_;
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
