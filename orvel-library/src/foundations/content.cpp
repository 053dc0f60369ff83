#include "orvel-library/foundations/content.h"

#include "orvel-library/foundations/debug.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/repr.h"
#include "deep.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::library {

template const ElementRecord& element_record<SequenceElem>();
template const ElementRecord& element_record<StyledElem>();
template const ElementRecord& element_record<SymbolElem>();

std::string SequenceElem::repr(const ContentHeader& c) {
  const auto& children = static_cast<const SequenceElem&>(c).children.items;
  if (children.empty()) return "[]";
  std::vector<std::string> pieces;
  pieces.reserve(children.size());
  for (const Value& child : children) pieces.push_back(repr_string(child));
  return "sequence" + repr_paren_list(pieces, false);
}

std::string SequenceElem::debug(const ContentHeader& c) {
  std::string out;
  DebugFormatter f(out);
  f.write("Sequence ");
  DebugBuilder b = DebugBuilder::list(f);
  for (const Value& child : static_cast<const SequenceElem&>(c).children.items) {
    ContentRef r = child.as_content();
    b.item([&](DebugFormatter& g) {
      g.write(with_stack_room([&] { return r.elem->debug(*r.header); }));
    });
  }
  b.finish();
  return out;
}

SourceResult<Value> StyledElem::construct(EngineContext&, Args& args) {
  LW_TRY(ContentValue child, args.expect<ContentValue>("child"));
  auto styles = args.take_positional_value();
  if (!styles) return support::err(args.missing_argument_error("styles"));
  if (!styles->value.is(ValueKind::Styles))
    return support::err(hinted_error_at(
        styles->span, cast_mismatch_error(CastInfo::of(ValueKind::Styles), styles->value)));
  auto e = make_rc<StyledElem>();
  e->child = std::move(child);
  e->styles = {std::move(styles->value)};
  return Value::content(Rc<ContentHeader>(std::move(e)), &element_record<StyledElem>(),
                        kDetachedSpan);
}

std::string StyledElem::debug(const ContentHeader& c) {
  const auto& e = static_cast<const StyledElem&>(c);
  std::string out;
  for (const Style& s : e.styles.v.as_styles()) out += "#" + debug_style(s) + "\n";
  ContentRef child = e.child.v.as_content();
  return out + with_stack_room([&] { return child.elem->debug(*child.header); });
}

bool StyledElem::eq(const ContentHeader& a, const ContentHeader& b) {
  return content_equal(static_cast<const StyledElem&>(a).child.v.as_content(),
                       static_cast<const StyledElem&>(b).child.v.as_content());
}

std::string StyledElem::repr(const ContentHeader& c) {
  return "styled(child: " + repr_string(static_cast<const StyledElem&>(c).child.v) + ", ..)";
}

void SymbolElem::plain_text(const ContentRef& c, std::string& out) {
  out += static_cast<const SymbolElem&>(*c.header).text.view();
}

std::string SymbolElem::repr(const ContentHeader& c) {
  return "[" + static_cast<const SymbolElem&>(c).text.str() + "]";
}

bool is_sequence(const Value& v) {
  return v.is(ValueKind::Content) && v.as_content().elem == &element_record<SequenceElem>();
}
bool is_styled(const Value& v) {
  return v.is(ValueKind::Content) && v.as_content().elem == &element_record<StyledElem>();
}

const Value& empty_content() {
  static const Value* empty = new Value(make_content(SequenceElem()));
  return *empty;
}

Value content_sequence(EcoVec<Value> contents) {
  if (contents.empty()) return empty_content();
  if (contents.size() == 1) return contents[0];
  SequenceElem seq;
  seq.children.items = std::move(contents);
  return make_content(std::move(seq));
}

namespace {

SequenceElem& unique_sequence(Value& v) {
  auto& seq = static_cast<SequenceElem&>(*make_content_unique(v));
  seq.hash.clear();
  return seq;
}

}  // namespace

Value join_content(Value a, Value b) {
  // Both tests against one lookup of the record: joining two contents that
  // are not sequences is the common case.
  const ElementRecord* const sequence = &element_record<SequenceElem>();
  const bool a_sequence = a.is(ValueKind::Content) && a.as_content().elem == sequence;
  const bool b_sequence = b.is(ValueKind::Content) && b.as_content().elem == sequence;
  if (a_sequence) {
    SequenceElem& seq = unique_sequence(a);
    if (b_sequence) {
      const auto& more = static_cast<const SequenceElem&>(*b.as_content().header).children.items;
      if (!more.empty()) seq.children.items.reserve(more.size());
      for (const Value& child : more) seq.children.items.push_back(child);
    } else {
      seq.children.items.push_back(std::move(b));
    }
    return a;
  }
  if (b_sequence) {
    unique_sequence(b).children.items.insert(0, std::move(a));
    return b;
  }
  // Made on the heap, not moved into place, and default-initialized, as
  // `make_rc` would first zero the element; the two are made in their slots
  // after one capacity check.
  utils::RcPtr<SequenceElem> seq(new SequenceElem);
  seq->children.items.append_made(2,
                                  [&](size_t i) { return i == 0 ? std::move(a) : std::move(b); });
  return Value::content(Rc<ContentHeader>(std::move(seq)), sequence, kDetachedSpan);
}

void append_content(Value& held, Value other) {
  Value old = std::move(held);
  held = join_content(std::move(old), std::move(other));
}

Value text_element_content(Str text) {
  TextElem t;
  t.text = std::move(text);
  return make_content(std::move(t));
}

Value symbol_element_content(std::string_view text) {
  SymbolElem s;
  s.text = Str(text);
  return make_content(std::move(s));
}

HintedResult<Value> value_to_content(Value v) {
  switch (v.kind()) {
    case ValueKind::None:
      return empty_content();
    case ValueKind::Symbol:
      return symbol_element_content(symbol_resolve_text(v));
    case ValueKind::Str:
      return text_element_content(v.as_str());
    case ValueKind::Content:
      return v;
    default:
      return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Content), v));
  }
}

Value style_content(Value content, Styles styles) {
  if (styles.empty()) return content;
  if (is_styled(content)) {
    auto& e = static_cast<StyledElem&>(*make_content_unique(content));
    e.hash.clear();
    Styles own = e.styles.v.as_styles();
    e.styles.v = Value();  // so that an unshared list is moved, not copied
    merge_styles(own, std::move(styles));
    e.styles.v = Value::styles(std::move(own));
    return content;
  }
  StyledElem e;
  e.child = {std::move(content)};
  e.styles = {Value::styles(std::move(styles))};
  return make_content(std::move(e));
}

Value content_styled(Value content, Property property) {
  if (is_styled(content)) {
    // Inserted into the element's own list: no list of one entry to merge,
    // and an unshared list grows in place.
    auto& e = static_cast<StyledElem&>(*make_content_unique(content));
    e.hash.clear();
    // Changed where the element holds it (the element is ours now, so the
    // value is not const): no copy of the list's handle and no round of its
    // count.
    auto& own = const_cast<Styles&>(e.styles.v.as_styles());
    if (own.is_unique()) {
      own.insert(0, Style(std::move(property)));
      return content;
    }
    // A shared list (always so when the element was just copied) is made
    // anew with the entry in front, at its exact length: inserting would
    // copy it and then shift every entry by one.
    Styles fresh;
    fresh.append_made(own.size() + 1, [&](size_t i) {
      return i == 0 ? Style(std::move(property)) : Style(own[i - 1]);
    });
    own = std::move(fresh);
    return content;
  }
  Styles one;
  one.push_back(Style(std::move(property)));
  // Default-initialized: every member has its own initializer, and
  // `make_rc` would first zero the element.
  utils::RcPtr<StyledElem> e(new StyledElem);
  e->child = {std::move(content)};
  e->styles = {Value::styles(std::move(one))};
  return Value::content(Rc<ContentHeader>(std::move(e)), &element_record<StyledElem>(),
                        kDetachedSpan);
}

}  // namespace orvel::library
