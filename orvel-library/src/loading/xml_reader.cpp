#include <vector>

#include "orvel-library/foundations/ordered_map.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/loading/xml_events.h"
#include "orvel-library/loading/xml_format.h"

namespace orvel::library {

namespace {

// Each element is one record holding its four entries, and its attributes
// another holding theirs.
Value node_dict(Value ns, Str tag, Rc<DictRecord> attrs, EcoVec<Value> children) {
  static const HashedKey kNamespace("namespace"), kTag("tag"), kAttrs("attrs"),
      kChildren("children");
  Rc<DictRecord> record = DictRecord::with_room(4);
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
  EcoVec<Value> children;
};

class XmlTreeBuilder final : public XmlEventSink {
 public:
  XmlTreeBuilder() { frames_.emplace_back(); }

  void start(const XmlName& name, std::span<const XmlAttribute> attrs) override {
    flush();
    Frame& f = frames_.emplace_back();
    f.ns = name.uri ? Value::str(Str(*name.uri)) : Value::none();
    f.tag = Str(name.local);
    f.attrs = attrs.empty() ? no_attrs() : DictRecord::with_room(attrs.size());
    // A later attribute with the same local name replaces the value in place.
    for (const XmlAttribute& a : attrs)
      f.attrs->map.insert(Str(a.name.local), Value::str(Str(a.value)));
  }
  void end() override {
    flush();
    Frame f = std::move(frames_.back());
    frames_.pop_back();
    // Made in its slot: a node built aside and moved in would be read back
    // whole right after its words were stored.
    frames_.back().children.append_made(1, [&](size_t) {
      return node_dict(std::move(f.ns), std::move(f.tag), std::move(f.attrs),
                       std::move(f.children));
    });
  }
  void text(std::string_view piece) override { text_.append(piece); }
  void comment_or_instruction() override {
    flush();
    frames_.back().children.append_made(
        1, [&](size_t) { return node_dict(Value::none(), Str(), no_attrs(), {}); });
  }

  Value finish() {
    flush();
    return Value::array(std::move(frames_.front().children));
  }

 private:
  void flush() {
    if (text_.empty()) return;
    frames_.back().children.append_made(1, [&](size_t) { return Value::str(Str(text_)); });
    text_.clear();
  }

  // The elements of one read without attributes share one empty record;
  // a value is copied before it changes, so none can tell.
  Rc<DictRecord> no_attrs() {
    if (!no_attrs_) no_attrs_ = DictRecord::with_room(0);
    return no_attrs_;
  }

  std::vector<Frame> frames_;  // the document, then each open element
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
