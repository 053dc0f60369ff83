// Field access: reading a named part of a value, with the element-style
// fallback for element functions and the modifiers of symbols.
#include <string>

#include "orvel-library/foundations/access.h"
#include "orvel-library/foundations/content_methods.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/deprecation.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/foundations/scalars.h"
#include "orvel-library/foundations/symbol_modifier.h"
#include "orvel-library/foundations/value_errors.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/visualize/stroke.h"
#include "state.h"

namespace orvel::eval {

using library::Deprecation;
using library::FuncKind;
using library::Type;

namespace {

using FieldResult = support::Result<Value, Str>;

// Quotes a name the way the language prints a string, for use in error messages.
std::string quoted(std::string_view text) { return library::repr_string(Value::str(Str(text))); }

// The evaluator's warnings, as modifiers report a deprecated variant.
class FieldWarnings final : public library::SymbolWarningSink {
 public:
  // Holds only a reference to the state, so it is made on the stack for one lookup and must not
  // outlive it.
  explicit FieldWarnings(EvaluatorState& state) : state_(state) {}
  void warn(SpanBits span, Str message) override { warn_at(state_, span, std::move(message)); }

 private:
  EvaluatorState& state_;
};

// A symbol has no fields of its own: the name is applied as a modifier, and warnings raised on the
// way reach the state's sink with the span of the field.
FieldResult symbol_field(const Value& symbol, std::string_view name, EvaluatorState& state,
                         SpanBits span) {
  FieldWarnings warnings(state);
  return library::apply_symbol_modifier(symbol, name, warnings, span);
}

// Looks a name up for functions, types and modules. A null scope counts as one without the name.
// The error carries no message of its own: all three callers test only for success and then word
// the failure for their kind of value.
FieldResult scope_member(const library::Scope* scope, std::string_view field, EvaluatorState& state,
                         SpanBits span) {
  const Binding* b = scope ? scope->bindings.find(field) : nullptr;
  if (!b) return support::err(Str());
  // Warns only once the name is found, so a failed lookup gives its error alone.
  warn_deprecated(state, span, b->deprecation);
  return b->value;
}

FieldResult func_field(const Value& func, std::string_view field, EvaluatorState& state,
                       SpanBits span) {
  // Peels off every layer of preset arguments, so a function wrapped twice is judged by the one at
  // the core. The core decides the kind test and the name in the message, while the scope is asked
  // of the function as given.
  library::FuncRef f = func.as_func();
  while (f.kind == FuncKind::With) f = f.with()->func.as_func();
  if (f.kind == FuncKind::Closure || f.kind == FuncKind::Plugin)
    return support::err("cannot access fields on user-defined functions");
  auto member = scope_member(library::func_scope(func), field, state, span);
  if (member) return member;
  auto name = library::func_name(f);
  std::string what = name ? "function `" + std::string(*name) + "`" : "function";
  return support::err(Str(what + " does not contain field `" + std::string(field) + "`"));
}

// Reads a field stored on this very element; the styles in force play no part here.
FieldResult content_field(const Value& content, std::string_view field) {
  library::ContentRef c = content.as_content();
  std::string_view elem = c.elem->name;
  // The label sits in the content's header and not in the element's field table, so it is answered
  // before the table is searched. A missing label is reported with the same flag as an unknown
  // name.
  if (field == "label") {
    if (c.header->label) return Value::label(*c.header->label);
    return support::err(library::field_not_known_error(false, elem, field));
  }
  std::optional<uint8_t> id = c.elem->field_id ? c.elem->field_id(field) : std::nullopt;
  // The id is checked against the table before it is used as an index: with 4 fields, id 3 is the
  // last one accepted.
  if (!id || *id >= c.elem->fields.size())
    return support::err(library::field_not_known_error(false, elem, field));
  const library::FieldRecord& record = c.elem->fields[*id];
  // From here on the field is known to the element. If it has no getter, or the getter finds
  // nothing, the error below passes true where those above pass false.
  if (record.get)
    if (auto v = record.get(*c.header)) return std::move(*v);
  return support::err(library::field_not_known_error(true, elem, field));
}

// An axis the alignment does not set reads as none and is no error: with only a horizontal part,
// `x` gives that part as an alignment and `y` gives none. The value itself serves only to name the
// type in the error.
FieldResult alignment_field(const Value& v, const library::Alignment& a, std::string_view field) {
  using library::Alignment;
  if (field == "x") {
    auto x = a.x();
    return x ? library::alignment_into_value(Alignment::horizontal(*x)) : Value::none();
  }
  if (field == "y") {
    auto y = a.y();
    return y ? library::alignment_into_value(Alignment::vertical(*y)) : Value::none();
  }
  return support::err(library::missing_field_error(library::type_of_value(v), field));
}

// Picks the lookup by the kind of value. Errors are bare messages, since access_field attaches the
// place; the span given here serves only the warnings raised during the lookup.
FieldResult value_field(const Value& v, std::string_view field, EvaluatorState& state,
                        SpanBits span) {
  Type type = library::type_of_value(v);
  switch (v.kind()) {
    case ValueKind::Symbol:
      return symbol_field(v, field, state, span);
    case ValueKind::Version: {
      // A component the version does not have reads 0.
      std::size_t index = field == "major" ? 0 : field == "minor" ? 1 : field == "patch" ? 2 : 3;
      if (index < 3 && index >= v.as_version().size()) return Value::integer(0);
      auto n = library::version_field(v.as_version(), field);
      if (!n) return support::err(n.error()[0]);
      return Value::integer(*n);
    }
    case ValueKind::Dict:
      if (const Value* found = v.as_dict()->map.find(field)) return *found;
      return support::err(library::dict_missing_key_error(field));
    case ValueKind::Content:
      return content_field(v, field);
    case ValueKind::Type: {
      auto member = scope_member(library::value_scope(v), field, state, span);
      if (member) return member;
      return support::err(Str("type " + std::string(v.as_type().long_name()) +
                              " does not contain field `" + std::string(field) + "`"));
    }
    case ValueKind::Func:
      return func_field(v, field, state, span);
    case ValueKind::Module: {
      auto member = scope_member(&v.as_module()->scope, field, state, span);
      if (member) return member;
      std::string what = v.module_has_name()
                             ? "module `" + std::string(v.module_name().view()) + "`"
                             : std::string("module");
      return support::err(Str(what + " does not contain `" + std::string(field) + "`"));
    }
    case ValueKind::Args: {
      // The search does not stop at a match, so the last argument of that name wins: with `a: 1,
      // a: 2` the field `a` reads 2. Positional arguments have no name and are passed over.
      std::optional<Value> found;
      for (const library::Arg& a : v.as_args())
        if (a.name && a.name->view() == field) found = a.value;
      if (found) return std::move(*found);
      return support::err(Str("no named argument " + quoted(field)));
    }
    case ValueKind::Length: {
      // The two parts come back as different types: for 10pt + 2em, `em` is the float 2 and `abs`
      // is the length 10pt with its em part set to 0.
      library::Length l = v.as_length();
      if (field == "em") return Value::float_(l.em);
      if (field == "abs") return Value::length({l.abs, 0});
      return support::err(library::missing_field_error(type, field));
    }
    case ValueKind::Relative: {
      library::Rel r = v.as_relative();
      if (field == "ratio") return Value::ratio(r.ratio);
      if (field == "length") return Value::length(r.len);
      return support::err(library::missing_field_error(type, field));
    }
    case ValueKind::Dyn:
      // One kind covers several types here, so each is tried in turn: alignment, then stroke.
      // Anything else has no fields.
      if (auto a = library::alignment_from_value(v)) return alignment_field(v, *a, field);
      if (const auto* s = library::dyn_cast<library::StrokeValue>(v)) {
        auto found = library::stroke_field(s->stroke, field);
        if (!found) return support::err(found.error()[0].str());
        return std::move(*found);
      }
      return support::err(library::fields_on_type_error(type));
    default:
      return support::err(library::fields_on_type_error(type));
  }
}

// A settable field of an element function read from the styles in force.
std::optional<DiagList> element_style_field(const Value& func, std::string_view field,
                                            EvaluatorState& state, SpanBits span, Value& out) {
  const library::ElementRecord* elem = func.as_func().element();
  std::optional<uint8_t> id;
  if (field == "label")
    id = 255;  // the label is never read from the styles
  else if (elem->field_id)
    id = elem->field_id(field);
  if (!id) return std::nullopt;
  // The range test comes before the indexing, and a field without a style getter counts as
  // unreadable.
  auto readable = [&](const library::StyleChain& chain) -> std::optional<Value> {
    if (*id >= elem->fields.size() || !elem->fields[*id].get_from_styles) return std::nullopt;
    return elem->fields[*id].get_from_styles(chain);
  };
  // A failure here is not reported at once: its error is used only at the end, after the field has
  // proved to be readable from styles.
  auto styles = state.context ? library::context_styles(*state.context)
                              : library::context_styles(library::CallContext());
  if (styles) {
    if (auto v = readable(**styles)) {
      out = std::move(*v);
      return DiagList();
    }
    return std::nullopt;
  }
  // Only a field that exists and reads from any chain is missing its
  // context; other names keep the ordinary error.
  if (readable(library::StyleChain())) return library::hinted_error_at(span, styles.error());
  return std::nullopt;
}

}  // namespace

void warn_deprecated(EvaluatorState& state, SpanBits span, const Deprecation* d) {
  // Null means the binding is not deprecated, which lets scope_member pass its pointer on without
  // a test.
  if (!d) return;
  library::warn_deprecated(state.engine, span, library::deprecation_text(*d));
}

SourceResult<Value> access_field(Value target, std::string_view field, EvaluatorState& state,
                                 SpanBits field_span) {
  // The ordinary lookup goes first, so a member in an element function's scope wins over a style
  // field of the same name. Its error is kept, to be reported if the styles have no answer either.
  auto read = value_field(target, field, state, field_span);
  if (read) return std::move(*read);
  // The kind is tested without unwrapping, so an element function with preset arguments does not
  // read from the styles.
  if (target.is(ValueKind::Func) && target.as_func().kind == FuncKind::Element) {
    Value styled;
    if (auto outcome = element_style_field(target, field, state, field_span, styled)) {
      // An empty list is success, not an error without messages.
      if (outcome->empty()) return styled;
      return support::err(std::move(*outcome));
    }
  }
  return support::err(library::error_at(field_span, std::move(read).error()));
}

SourceResult<Value> eval_field_access(const SyntaxNode& node, EvaluatorState& state) {
  Value target;
  // Only the first expression is the target. The loop must stop there, because the field's name is
  // an identifier too and would otherwise be evaluated as a variable.
  for (const auto& c : node.children())
    if (auto e = syntax::cast_expr(c)) {
      LW_TRY(Value v, eval_expression_dispatch(*e, state));
      target = std::move(v);
      break;
    }
  const SyntaxNode* ident = nullptr;
  // Runs to the end on purpose: in `a.b` the target `a` is itself an identifier child, and the
  // last one found, `b`, is the field.
  for (const auto& c : node.children())
    if (c.kind() == SyntaxKind::Ident) ident = &c;
  std::string_view field = ident ? syntax::node_text(*ident) : std::string_view();
  // Errors point at the field's name, or at the whole access when there is no name.
  return access_field(std::move(target), field, state, ident ? span_of(*ident) : span_of(node));
}

}  // namespace orvel::eval
