#include "orvel-library/foundations/symbol_modifier.h"

#include <cstring>
#include <string>

namespace orvel::library {

namespace {

// Whether the "."-separated set holds `name`, scanned in place.
bool modifier_set_holds(std::string_view set, std::string_view name) {
  // Most variants of a large list lack the name altogether: one search
  // rules them out before the set is split.
  for (size_t at = set.find(name); at != std::string_view::npos; at = set.find(name, at + 1)) {
    size_t end = at + name.size();
    if ((at == 0 || set[at - 1] == '.') && (end == set.size() || set[end] == '.')) return true;
  }
  return false;
}

template <class F>
void for_each_modifier(std::string_view set, F&& f) {
  while (!set.empty()) {
    size_t dot = set.find('.');
    if (std::string_view part = set.substr(0, dot); !part.empty()) f(part);
    if (dot == std::string_view::npos) break;
    set.remove_prefix(dot + 1);
  }
}

struct Score {
  size_t matching = 0, total = 0;
};

// The score of a variant, none when it lacks an applied modifier.
std::optional<Score> score_variant(std::string_view mods, std::string_view applied) {
  bool all = true;
  for_each_modifier(applied, [&](std::string_view a) { all = all && modifier_set_holds(mods, a); });
  if (!all) return std::nullopt;
  Score s;
  for_each_modifier(mods, [&](std::string_view m) {
    ++s.total;
    if (modifier_set_holds(applied, m)) ++s.matching;
  });
  return s;
}

template <class ModsAt>
std::optional<size_t> best_of(size_t count, std::string_view applied, ModsAt&& mods_at) {
  std::optional<size_t> best;
  Score top;
  for (size_t i = 0; i < count; ++i) {
    auto s = score_variant(mods_at(i), applied);
    if (!s) continue;
    if (!best || s->matching > top.matching ||
        (s->matching == top.matching && s->total < top.total)) {
      best = i;
      top = *s;
    }
  }
  return best;
}

std::optional<std::string_view> variant_deprecation(const SymbolRecord& rec, size_t i) {
  if (rec.is_static()) {
    const char* d = rec.static_list[i].deprecation;
    if (!d) return std::nullopt;
    return std::string_view(d);
  }
  const auto& d = rec.owned[i].deprecation;
  if (!d) return std::nullopt;
  return d->view();
}

// A record this call may change: the symbol's own when nothing else holds
// it, otherwise a copy with its list, applied set and reported flag.
Rc<SymbolRecord> own_record(Value symbol) {
  auto rec = make_rc<SymbolRecord>();
  if (symbol.symbol_kind() == SymbolKind::List) {
    rec->static_list = symbol.symbol_list();
    rec->static_count = symbol.symbol_list_count();
    return rec;
  }
  Rc<SymbolRecord> held = symbol.symbol_record();
  symbol = Value();  // drops the value's share, so `held` may now be the only one
  if (held.unique()) return held;
  rec->static_list = held->static_list;
  rec->static_count = held->static_count;
  rec->owned = held->owned;
  rec->applied = held->applied;
  rec->deprecation_reported.store(held->deprecation_reported.load(std::memory_order_relaxed),
                                  std::memory_order_relaxed);
  return rec;
}

}  // namespace

std::optional<size_t> symbol_best_variant(const SymbolVariantEntry* list, size_t count,
                                          std::string_view applied) {
  return best_of(count, applied, [&](size_t i) { return std::string_view(list[i].modifiers); });
}

std::optional<size_t> symbol_best_variant(const SymbolRecord& record) {
  if (record.is_static())
    return symbol_best_variant(record.static_list, record.static_count, record.applied.view());
  return best_of(record.owned.size(), record.applied.view(),
                 [&](size_t i) { return record.owned[i].modifiers.view(); });
}

support::Result<Value, Str> apply_symbol_modifier(Value symbol, std::string_view name,
                                                  SymbolWarningSink& sink, SpanBits span) {
  if (symbol.symbol_kind() == SymbolKind::Single) return support::err(Str("unknown symbol modifier"));
  Rc<SymbolRecord> rec = own_record(std::move(symbol));
  SymbolRecord& mine = *rec;
  std::string applied(mine.applied.view());
  if (!applied.empty()) applied += '.';
  applied += name;
  mine.applied = Str(applied);
  auto best = symbol_best_variant(mine);
  if (!best) return support::err(Str("unknown symbol modifier"));
  if (auto message = variant_deprecation(mine, *best);
      message && mine.deprecation_reported.exchange(1, std::memory_order_relaxed) == 0)
    sink.warn(span, Str(*message));
  return Value::symbol_modified(std::move(rec));
}

}  // namespace orvel::library
