/*
 * Converts call arguments between the shared list inside a value and the `Args` list that
 * functions consume, and builds the errors for missing or surplus ones. Taking a positional
 * argument removes it from the list, so whatever remains once the parameters are read counts as
 * unexpected. For that reason reject_unused has to run after all the takes.
 */
#include "orvel-library/foundations/args.h"

#include "orvel-library/foundations/native_cursor.h"

namespace orvel::library {

Args Args::from_shared(SpanBits span, EcoVec<Arg> shared) {
  Args out;
  out.span = span;
  out.items.reserve(shared.size());
  // A list with no other owner gives up its items by move; a shared one is copied, so the other
  // holders keep theirs intact.
  if (shared.is_unique()) {
    for (Arg& a : shared.make_mut()) out.items.push_back(std::move(a));
  } else {
    for (const Arg& a : shared) out.items.push_back(a);
  }
  return out;
}

Value Args::into_value() && {
  EcoVec<Arg> out;
  out.reserve(items.size());
  for (Arg& a : items) out.push_back(std::move(a));
  items.clear();
  return Value::args(std::move(out), span);
}

std::optional<ValueWithSpan> Args::take_positional_value() {
  ValueWithSpan taken;
  if (!take_first_positional(taken.value, taken.span)) return std::nullopt;
  return taken;
}

bool Args::take_first_positional(Value& out, SpanBits& span) {
  // Named arguments are stepped over: in (x: 1, 2) the item at index 1 is taken and `x` stays.
  size_t i = 0;
  while (i < items.size() && items[i].name) ++i;
  if (i == items.size()) return false;
  // Swapped rather than assigned: what `out` held goes with the item, and
  // no third value is made on the way.
  out.swap(items[i].value);
  span = items[i].value_span;
  // The last item (most often the only one) is dropped with nothing to shift.
  if (i + 1 == items.size()) {
    items.truncate(i);
  } else {
    items.remove(i);
  }
  return true;
}

DiagList positional_given_by_name_error(const Arg& named, std::string_view name) {
  Diagnostic d;
  d.span = named.span;
  d.message = "the argument `" + std::string(name) + "` is positional";
  d = add_hints_to_diagnostic(std::move(d), {Str("try removing `" + std::string(name) + ":`")});
  DiagList list;
  list.push_back(std::move(d));
  return list;
}

DiagList unexpected_argument_error(const Arg& item) {
  std::string message = "unexpected argument";
  if (item.name) message += ": " + item.name->str();
  return error_at(item.span, message);
}

DiagList Args::missing_argument_error(std::string_view name) const {
  // A match means the caller wrote `name: value` for a positional parameter, which earns a more
  // helpful error than a plain missing argument.
  for (const Arg& a : items)
    if (a.name && a.name->view() == name) return positional_given_by_name_error(a, name);
  return error_at(span, "missing argument: " + std::string(name));
}

SourceResult<void> Args::reject_unused() {
  if (items.empty()) return {};
  ArgItems rest = std::move(items);
  // One error is enough: the first leftover is reported, with its name if it has one.
  return support::err(unexpected_argument_error(rest[0]));
}

SourceResult<Args> take_self_args(Args& args) {
  LW_TRY(auto self, args.expect<ValueOf<ValueKind::Args>>("self"));
  return Args::from_value(self.v);
}

}  // namespace orvel::library
