#include <vector>

#include "orvel-library/foundations/ordered_map.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/loading/xml_events.h"
#include "orvel-library/loading/xml_format.h"

namespace orvel::library {

namespace {

Value node_dict(Value ns, std::string_view tag, OrderedMap<Value> attrs, EcoVec<Value> children) {
  static const HashedKey kNamespace("namespace"), kTag("tag"), kAttrs("attrs"),
      kChildren("children");
  OrderedMap<Value> map;
  map.reserve(4);
  map.append_new(kNamespace, std::move(ns));
  map.append_new(kTag, Value::str(Str(tag)));
  map.append_new(kAttrs, make_dict(std::move(attrs)));
  map.append_new(kChildren, Value::array(std::move(children)));
  return make_dict(std::move(map));
}

struct Frame {
  Value ns;
  std::string tag;
  OrderedMap<Value> attrs;
  EcoVec<Value> children;
};

class TreeBuilder final : public XmlEventSink {
 public:
  TreeBuilder() { frames_.emplace_back(); }

  void start(const XmlName& name, std::span<const XmlAttribute> attrs) override {
    flush();
    Frame f;
    f.ns = name.uri ? Value::str(Str(*name.uri)) : Value::none();
    f.tag = name.local;
    // A later attribute with the same local name replaces the value in place.
    for (const XmlAttribute& a : attrs) f.attrs.insert(Str(a.name.local), Value::str(Str(a.value)));
    frames_.push_back(std::move(f));
  }
  void end() override {
    flush();
    Frame f = std::move(frames_.back());
    frames_.pop_back();
    frames_.back().children.push_back(
        node_dict(std::move(f.ns), f.tag, std::move(f.attrs), std::move(f.children)));
  }
  void text(std::string_view piece) override { text_.append(piece); }
  void comment_or_instruction() override {
    flush();
    frames_.back().children.push_back(node_dict(Value::none(), "", {}, {}));
  }

  Value finish() {
    flush();
    return Value::array(std::move(frames_.front().children));
  }

 private:
  void flush() {
    if (text_.empty()) return;
    frames_.back().children.push_back(Value::str(Str(text_)));
    text_.clear();
  }

  std::vector<Frame> frames_;  // the document, then each open element
  std::string text_;
};

}  // namespace

support::Result<Value, DataReadError> read_xml(std::string_view text) {
  TreeBuilder tree;
  auto read = read_xml_events(text, tree);
  if (!read) return support::err(std::move(read).error());
  return tree.finish();
}

}  // namespace orvel::library
