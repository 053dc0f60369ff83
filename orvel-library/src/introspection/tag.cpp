/*
 * Implements the tag element, which marks the start or the end of a piece of content. A start tag
 * carries the content itself, an end tag just its location and key, so hash, debug and eq each
 * branch on the kind before touching those fields. cannot_construct is the shared refusal for
 * elements that user code may not create.
 */
#include "orvel-library/introspection/tag.h"

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/hash.h"

namespace orvel::library {

SourceResult<Value> cannot_construct(EngineContext&, Args& args) {
  return support::err(error_at(args.span, "cannot be constructed manually"));
}

SourceResult<Value> TagElem::construct(EngineContext& engine, Args& args) {
  return cannot_construct(engine, args);
}

void TagElem::hash(const ContentHeader& c, DynHasher& h) {
  const Tag& t = static_cast<const TagElem&>(c).tag;
  // The kind leads, as it decides which fields follow in the hash.
  h.write_u8(static_cast<uint8_t>(t.kind));
  if (t.kind == Tag::Kind::Start) {
    hash_content_dyn(h, t.content.as_content());
  } else {
    h.write_hash(t.location.hash);
    h.write_hash(t.key);
  }
  h.write_u8(t.introspectable ? 1 : 0);
  h.write_u8(t.tagged ? 1 : 0);
}

std::string TagElem::debug(const ContentHeader& c) {
  const Tag& t = static_cast<const TagElem&>(c).tag;
  // End tags return here because the code below reads the content, which belongs to start tags.
  if (t.kind == Tag::Kind::End) return "TagElem { tag: End(" + debug_location(t.location) + ") }";
  const ContentRef content = t.content.as_content();
  std::string loc = content.header->location ? debug_location(*content.header->location) : "None";
  return "TagElem { tag: Start(" + std::string(content.elem->name) + ", " + loc + ") }";
}

bool TagElem::eq(const ContentHeader& a, const ContentHeader& b) {
  const Tag& x = static_cast<const TagElem&>(a).tag;
  const Tag& y = static_cast<const TagElem&>(b).tag;
  // The cheap comparisons run first, and equal kinds let the code below test x alone.
  if (x.kind != y.kind || x.introspectable != y.introspectable || x.tagged != y.tagged) return false;
  if (x.kind == Tag::Kind::End) return x.location == y.location && x.key == y.key;
  // Start tags compare by a hash of their content's data, with the location compared separately,
  // so the same content at two locations gives unequal tags.
  return content_data_hash(x.content.as_content()) == content_data_hash(y.content.as_content()) &&
         x.content.as_content().header->location == y.content.as_content().header->location;
}

Value tag_content(Tag tag) {
  TagElem e;
  e.tag = std::move(tag);
  return make_content(std::move(e));
}

template const ElementRecord& element_record<TagElem>();

}  // namespace orvel::library
