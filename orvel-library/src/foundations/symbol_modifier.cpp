#include "orvel-library/foundations/symbol_modifier.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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

// The modifiers of one static list, read once: each variant's set as bits
// over the list's distinct names, so choosing a variant tests bits instead
// of searching every variant's text for every applied name.
struct StaticListIndex {
  using Bits = std::array<uint64_t, 2>;
  static constexpr size_t kMaxNames = 128;

  size_t count = 0;
  // Lists the bits cannot stand for (more names than bits, a name listed
  // twice in one variant, which the text count would weigh twice) keep the
  // text search.
  bool usable = true;
  std::vector<std::pair<std::string_view, uint8_t>> names;  // with their bit, in search order
  std::vector<Bits> sets;
  std::vector<uint8_t> totals;
  // Per name (by its bit), the variants holding it, as `words` words of
  // bits: the variants holding every applied name are their intersection,
  // so only those are compared.
  size_t words = 0;
  std::vector<uint64_t> holders;
  size_t base = 0;  // the choice with nothing applied: the first of fewest names
  std::vector<size_t> single;  // per name, the choice with it alone applied
};

StaticListIndex::Bits bit_of(uint8_t i) {
  StaticListIndex::Bits b{};
  b[i / 64] = uint64_t{1} << (i % 64);
  return b;
}

// The names' order: by length first, so most comparisons of a search end
// without reading the bytes.
bool shorter_or_before(std::string_view a, std::string_view b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

template <class F>
void for_each_bit(const StaticListIndex::Bits& bits, F&& f) {
  for (size_t w = 0; w < bits.size(); ++w)
    for (uint64_t m = bits[w]; m; m &= m - 1) f(w * 64 + static_cast<size_t>(std::countr_zero(m)));
}

std::unique_ptr<StaticListIndex> build_index(const SymbolVariantEntry* list, size_t count) {
  auto index = std::make_unique<StaticListIndex>();
  StaticListIndex& x = *index;
  x.count = count;
  std::unordered_map<std::string_view, uint8_t> ids;
  for (size_t i = 0; i < count && x.usable; ++i) {
    StaticListIndex::Bits set{};
    size_t total = 0;
    for_each_modifier(list[i].modifiers, [&](std::string_view m) {
      auto it = ids.try_emplace(m, static_cast<uint8_t>(ids.size() % 256)).first;
      if (ids.size() > StaticListIndex::kMaxNames) x.usable = false;
      if (!x.usable) return;
      StaticListIndex::Bits b = bit_of(it->second);
      if ((set[0] & b[0]) | (set[1] & b[1])) x.usable = false;
      set[0] |= b[0];
      set[1] |= b[1];
      ++total;
    });
    x.sets.push_back(set);
    x.totals.push_back(static_cast<uint8_t>(total));  // at most kMaxNames
  }
  x.names.assign(ids.begin(), ids.end());
  std::sort(x.names.begin(), x.names.end(),
            [](const auto& a, const auto& b) { return shorter_or_before(a.first, b.first); });
  if (!x.usable) return index;
  x.words = (count + 63) / 64;
  x.holders.assign(x.names.size() * x.words, 0);
  x.single.assign(x.names.size(), count);
  for (size_t i = 0; i < count; ++i) {
    for_each_bit(x.sets[i], [&](size_t bit) {
      x.holders[bit * x.words + i / 64] |= uint64_t{1} << (i % 64);
      if (x.single[bit] == count || x.totals[i] < x.totals[x.single[bit]]) x.single[bit] = i;
    });
    if (x.totals[i] < x.totals[x.base]) x.base = i;
  }
  return index;
}

// The index of a static list, built on first use and kept for the process;
// static lists live as long (orvel-symbols/tables.h), so the address names
// one. Each thread remembers a few lists it asked for, so a symbol used
// again takes no lock.
const StaticListIndex& static_list_index(const SymbolVariantEntry* list, size_t count) {
  struct Recent {
    const SymbolVariantEntry* list = nullptr;
    const StaticListIndex* index = nullptr;
  };
  thread_local std::array<Recent, 16> recent{};
  Recent& r = recent[(reinterpret_cast<uintptr_t>(list) / sizeof(SymbolVariantEntry)) % 16];
  if (r.list == list && r.index->count == count) return *r.index;
  static std::mutex mutex;
  // Left alive at exit: threads may still read the indices.
  static auto* indices = new std::unordered_map<const SymbolVariantEntry*,
                                                std::vector<std::unique_ptr<StaticListIndex>>>();
  std::lock_guard lock(mutex);
  // One static list is asked for with one count, but a count is no promise
  // the key makes, so each count has its own index.
  auto& built = (*indices)[list];
  auto it = std::find_if(built.begin(), built.end(), [&](const auto& x) { return x->count == count; });
  if (it == built.end()) it = built.insert(built.end(), build_index(list, count));
  r = Recent{list, it->get()};
  return **it;
}

// The applied set as bits of the list's names; none when a name is not the
// list's, so that no variant holds it.
std::optional<StaticListIndex::Bits> applied_bits(const StaticListIndex& x,
                                                  std::string_view applied) {
  StaticListIndex::Bits bits{};
  bool known = true;
  for_each_modifier(applied, [&](std::string_view a) {
    auto it = std::lower_bound(
        x.names.begin(), x.names.end(), a,
        [](const auto& n, std::string_view v) { return shorter_or_before(n.first, v); });
    if (it == x.names.end() || it->first != a) {
      known = false;
      return;
    }
    StaticListIndex::Bits b = bit_of(it->second);
    bits[0] |= b[0];
    bits[1] |= b[1];
  });
  if (!known) return std::nullopt;
  return bits;
}

// Every variant holding all applied names matches all of them, and no
// other counts, so the best is the first of those with the fewest names.
std::optional<size_t> best_of_index(const StaticListIndex& x, std::string_view applied) {
  auto bits = applied_bits(x, applied);
  if (!bits) return std::nullopt;
  const auto [a0, a1] = *bits;
  if ((a0 | a1) == 0) return x.count ? std::optional<size_t>(x.base) : std::nullopt;
  // One name alone (a power of two in one word, the other empty).
  if ((a1 == 0 && (a0 & (a0 - 1)) == 0) || (a0 == 0 && (a1 & (a1 - 1)) == 0))
    return x.single[a0 ? static_cast<size_t>(std::countr_zero(a0))
                       : 64 + static_cast<size_t>(std::countr_zero(a1))];
  std::optional<size_t> best;
  auto consider = [&](size_t i) {
    if (!best || x.totals[i] < x.totals[*best]) best = i;
  };
  constexpr size_t kMaxWords = 16;
  if (x.words > kMaxWords) {
    for (size_t i = 0; i < x.count; ++i) {
      const auto [s0, s1] = x.sets[i];
      if (((a0 & ~s0) | (a1 & ~s1)) == 0) consider(i);
    }
    return best;
  }
  std::array<uint64_t, kMaxWords> candidates;
  std::fill_n(candidates.begin(), x.words, ~uint64_t{0});
  for_each_bit(*bits, [&](size_t bit) {
    const uint64_t* held = &x.holders[bit * x.words];
    for (size_t w = 0; w < x.words; ++w) candidates[w] &= held[w];
  });
  // In ascending order, so the first of equal counts stays.
  for (size_t w = 0; w < x.words; ++w)
    for (uint64_t m = candidates[w]; m; m &= m - 1)
      consider(w * 64 + static_cast<size_t>(std::countr_zero(m)));
  return best;
}

// The answers for the applied sets a thread asked about last, per index:
// `sym.arrow.r.long` asks for "r", then "r.long" twice (applying it, then
// its text), and a document repeats its symbols. Indices are never freed,
// so an entry's pointer names its list for good.
std::optional<size_t> remembered_best_of_index(const StaticListIndex& x, std::string_view applied) {
  struct Choice {
    const StaticListIndex* index = nullptr;
    std::optional<size_t> best;
    uint8_t size = 0;
    char applied[39];
  };
  if (applied.size() > sizeof(Choice::applied)) return best_of_index(x, applied);
  thread_local std::array<Choice, 8> choices{};
  Choice& c = choices[(applied.size() ^ (reinterpret_cast<uintptr_t>(&x) >> 4)) % choices.size()];
  // An empty view may have no data pointer, which memcmp must not be given.
  if (c.index == &x && c.size == applied.size() &&
      (applied.empty() || std::memcmp(c.applied, applied.data(), applied.size()) == 0))
    return c.best;
  c.index = &x;
  c.best = best_of_index(x, applied);
  c.size = static_cast<uint8_t>(applied.size());
  if (!applied.empty()) std::memcpy(c.applied, applied.data(), applied.size());
  return c.best;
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
  const StaticListIndex& index = static_list_index(list, count);
  if (index.usable) return remembered_best_of_index(index, applied);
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
