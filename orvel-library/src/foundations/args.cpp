#include "orvel-library/foundations/args.h"

namespace orvel::library {

std::optional<ValueWithSpan> Args::take_positional_value() {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].name) continue;
    Arg arg = items.remove(i);
    return ValueWithSpan{std::move(arg.value), arg.value_span};
  }
  return std::nullopt;
}

DiagList Args::missing_argument_error(std::string_view name) const {
  for (const Arg& a : items) {
    if (a.name && a.name->view() == name) {
      Diagnostic d;
      d.span = a.span;
      d.message = "the argument `" + std::string(name) + "` is positional";
      d = add_hints_to_diagnostic(std::move(d), {Str("try removing `" + std::string(name) + ":`")});
      DiagList list;
      list.push_back(std::move(d));
      return list;
    }
  }
  return error_at(span, "missing argument: " + std::string(name));
}

SourceResult<void> Args::reject_unused() {
  EcoVec<Arg> rest = std::move(items);
  if (rest.empty()) return {};
  const Arg& first = rest[0];
  std::string message = "unexpected argument";
  if (first.name) message += ": " + first.name->str();
  return support::err(error_at(first.span, message));
}

SourceResult<Args> take_self_args(Args& args) {
  LW_TRY(auto self, args.expect<ValueOf<ValueKind::Args>>("self"));
  return Args::from_value(self.v);
}

}  // namespace orvel::library
