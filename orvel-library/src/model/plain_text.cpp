#include "orvel-library/model/plain_text.h"

#include "foundations/deep.h"
#include "orvel-library/foundations/element.h"

namespace orvel::library {

namespace {

void walk(const Value& v, std::string& out);

void walk_content(const ContentRef& c, std::string& out) {
  if (const PlainTextOps* ops = c.elem->capability<PlainTextOps>()) ops->plain_text(c, out);
  for (const FieldRecord& field : c.elem->fields) {
    if (!field.get) continue;
    // Content and arrays hold the text; other kinds are skipped unread.
    std::optional<Value> v = field.get(*c.header);
    if (v) walk(*v, out);
  }
}

void walk(const Value& v, std::string& out) {
  if (v.is(ValueKind::Content)) {
    with_stack_room([&] { walk_content(v.as_content(), out); });
  } else if (v.is(ValueKind::Array)) {
    for (const Value& item : v.as_array()) walk(item, out);
  }
}

}  // namespace

void content_plain_text(const Value& content, std::string& out) { walk(content, out); }

}  // namespace orvel::library
