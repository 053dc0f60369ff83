/*
 * Collects the elements an outline lists and turns them into entries, one at a time.
 * outline_collect_entries resolves target and depth and runs the query; next_outline_entry then
 * steps through the result, and its caller has to look at both the entry's included flag and the
 * error slot. show_styles sets the styles for the outline's content and puts the outline itself
 * into the chain, where entries find it. PrefixInfo elements report how wide the entries' prefixes
 * are, and the functions at the end turn these reports into indents by level.
 */
#include "orvel-library/model/outline.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/introspection/query_record.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/outline_entry.h"
#include "orvel-library/model/par.h"
#include "orvel-library/text/translations.h"
#include "orvel-utils/memo.h"

namespace orvel::library {

template const ElementRecord& element_record<OutlineElem>();
template const ElementRecord& element_record<PrefixInfo>();

namespace {

// The cast is unchecked: v must be content holding an outline element.
const OutlineElem& outline_of(const Value& v) {
  return static_cast<const OutlineElem&>(*v.as_content().header);
}

}  // namespace

// ---- Value types ----

bool Cast<OutlineTarget>::accepts(const Value& v) {
  return v.is(ValueKind::Label) || v.is(ValueKind::Func) || v.is(ValueKind::Str) ||
         v.is(ValueKind::Symbol) || v.is(ValueKind::Dyn);
}

HintedResult<OutlineTarget> Cast<OutlineTarget>::cast(Value v) {
  LW_TRY(Selector s, value_to_locatable_selector(v));
  return OutlineTarget{std::move(s)};
}

CastInfo Cast<OutlineTarget>::describe() { return locatable_selector_info(); }

HintedResult<OptionalPositiveInt> Cast<OptionalPositiveInt>::cast(Value v) {
  if (v.is(ValueKind::None)) return OptionalPositiveInt{};
  if (!v.is(ValueKind::Int)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(PositiveInt n, Cast<PositiveInt>::cast(std::move(v)));
  return OptionalPositiveInt{n};
}

bool Cast<Smart<OutlineIndent>>::accepts(const Value& v) {
  return v.is(ValueKind::Auto) || Cast<Rel>::accepts(v) || v.is(ValueKind::Func) ||
         v.is(ValueKind::Type) || v.is(ValueKind::Symbol);
}

HintedResult<Smart<OutlineIndent>> Cast<Smart<OutlineIndent>>::cast(Value v) {
  if (v.is(ValueKind::Auto)) return Smart<OutlineIndent>::auto_();
  // Whatever is neither auto nor a relative length is handed to the function conversion below,
  // which can still fail.
  if (Cast<Rel>::accepts(v)) {
    LW_TRY(Rel r, Cast<Rel>::cast(std::move(v)));
    return Smart<OutlineIndent>::of(OutlineIndent{OutlineIndent::Kind::Rel, r, {}});
  }
  if (!accepts(v)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(Value f, func_from_value(std::move(v)));
  return Smart<OutlineIndent>::of(OutlineIndent{OutlineIndent::Kind::Func, {}, std::move(f)});
}

Value FieldType<Smart<OutlineIndent>>::to_value(const Smart<OutlineIndent>& i) {
  if (!i.custom) return Value::auto_();
  if (i.custom->kind == OutlineIndent::Kind::Func) return i.custom->func;
  return FieldType<Rel>::to_value(i.custom->rel);
}

void FieldType<Smart<OutlineIndent>>::hash(DynHasher& h, const Smart<OutlineIndent>& i) {
  // 0 means auto; a custom indent writes 1 plus its kind, so the payload that follows cannot be
  // mistaken for the other sort.
  h.write_u8(i.custom ? 1 + static_cast<uint8_t>(i.custom->kind) : 0);
  if (!i.custom) return;
  if (i.custom->kind == OutlineIndent::Kind::Func)
    hash_value_dyn(h, i.custom->func);
  else
    FieldType<Rel>::hash(h, i.custom->rel);
}

bool FieldType<Smart<OutlineIndent>>::eq(const Smart<OutlineIndent>& a,
                                         const Smart<OutlineIndent>& b) {
  if (!a.custom || !b.custom) return a.custom.has_value() == b.custom.has_value();
  if (a.custom->kind != b.custom->kind) return false;
  if (a.custom->kind == OutlineIndent::Kind::Func)
    return FieldType<Value>::eq(a.custom->func, b.custom->func);
  return FieldType<Rel>::eq(a.custom->rel, b.custom->rel);
}

std::string FieldType<Smart<OutlineIndent>>::debug(const Smart<OutlineIndent>& i) {
  if (!i.custom) return "Auto";
  if (i.custom->kind == OutlineIndent::Kind::Func)
    return "Custom(Func(" + FieldType<Value>::debug(i.custom->func) + "))";
  return "Custom(Rel(" + FieldType<Rel>::debug(i.custom->rel) + "))";
}

Value FieldType<Location>::to_value(Location l) { return location_value(l); }

// Shows the low half of the hash. The text takes 26 characters and a terminator, which fits the
// buffer.
std::string FieldType<Location>::debug(Location l) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "Location(%016llx)", static_cast<unsigned long long>(l.hash.lo));
  return buf;
}

// ---- The outline ----

OutlineTarget OutlineElem::default_target() {
  static const OutlineTarget all_headings{Selector::elem(&element_record<HeadingElem>())};
  return all_headings;
}

std::string_view OutlineElem::local_name(const Lang& lang, const OptRegion& region) {
  return translate_cached(lang, region, "outline");
}

const Scope* OutlineElem::scope() {
  static const Scope* scope = [] {
    auto* s = new Scope;
    scope_define_value(*s, Str("entry"), Value::func_element(&element_record<OutlineEntry>()));
    return s;
  }();
  return scope;
}

// Leading is read from the styles around the outline and reused as the space above blocks, so
// entries, which are laid out as blocks, stand as close as lines of a paragraph. Headings are
// neither listed nor numbered under these styles, so a title heading does not show up as an entry.
Styles OutlineElem::show_styles(const ContentRef& elem, const StyleChain& styles) {
  const ElementRecord& heading = element_record<HeadingElem>();
  Length leading = *element_detail::lookup<ParElem, element_detail::kIndexOf<&ParElem::leading>>(styles);
  Styles out;
  out.push_back(make_property(heading, field_index<HeadingElem>("outlined"), false, kDetachedSpan));
  out.push_back(make_property(heading, field_index<HeadingElem>("numbering"),
                              std::optional<Numbering>(), kDetachedSpan));
  out.push_back(make_property(element_record<ParElem>(), field_index<ParElem>("justify"), false,
                              kDetachedSpan));
  out.push_back(make_property(element_record<BlockElem>(), field_index<BlockElem>("above"),
                              Smart<Spacing>::of(Spacing::of_rel(Rel{leading, {}})), kDetachedSpan));
  // Holds its own reference to the element, so the property can outlive elem. outline_context_in
  // gets it back when an entry is laid out.
  Value outline = Value::content(Rc<ContentHeader>(elem.header), elem.elem, elem.span);
  out.push_back(Style(outline_context_property(outline)));
  return out;
}

Selector outline_target_in(const StyleChain& styles) {
  // The number is the field's position in the element, 1 for the target and 0 for the title below;
  // it has to follow the field order.
  return element_detail::lookup<OutlineElem, 1>(styles)->selector;
}

Smart<OptionalContent> outline_title_in(const StyleChain& styles) {
  return *element_detail::lookup<OutlineElem, 0>(styles);
}

// The outline's own title wins over the styled one. Auto gives the word for the text language and
// region, an explicit empty title gives no heading, and content is used as it stands.
std::optional<Value> outline_resolve_title(const Value& outline, SpanBits span,
                                           const StyleChain& styles) {
  const OutlineElem& o = outline_of(outline);
  Smart<OptionalContent> title = o.title ? *o.title : outline_title_in(styles);
  Value body;
  if (title.is_auto()) {
    Locale locale = text_lang_region_in(styles);
    body = text_element_content(Str(OutlineElem::local_name(locale.lang, locale.region)));
    body.set_span(span);
  } else if (!*title.custom) {
    return std::nullopt;
  } else {
    body = (*title.custom)->v;
  }
  HeadingElem heading;
  heading.depth = PositiveInt{1};
  heading.body = ContentValue{std::move(body)};
  Value out = make_content(std::move(heading));
  out.set_span(span);
  return out;
}

OutlineCollection outline_collect_entries(const Value& outline, EngineContext& engine,
                                          const StyleChain& styles) {
  const OutlineElem& o = outline_of(outline);
  Selector target = o.target ? o.target->selector : outline_target_in(styles);
  OptionalPositiveInt depth = *field_get_or_style<&OutlineElem::depth>(o, styles);
  OutlineCollection out;
  out.outline = outline;
  out.span = outline.span();
  out.elements = query_recorded(engine, target, out.span);
  out.count = out.elements.size();
  // Without a depth the largest value is used, so the comparison in outlinable_entry_of holds for
  // every level.
  out.depth = depth.v ? static_cast<uint64_t>(depth.v->v) : std::numeric_limits<uint64_t>::max();
  return out;
}

// Wraps one found element in an entry. An element that is hidden or too deep still yields a step,
// with included false, so the caller must skip it; one that cannot be outlined is an error.
SourceResult<OutlineStep> outlinable_entry_of(const OutlineCollection& collection,
                                              const Value& element) {
  const ContentRef ref = element.as_content();
  const OutlinableOps* ops = ref.elem->capability<OutlinableOps>();
  if (!ops)
    return support::err(
        error_at(collection.span, Str("cannot outline " + std::string(ref.elem->name))));
  OutlineStep step;
  step.level = ops->level(ref);
  step.included = ops->outlined(ref) && step.level <= collection.depth;
  OutlineEntry entry;
  // Clamped first, since a level above the signed maximum would turn negative in the cast.
  entry.level = PositiveInt{static_cast<int64_t>(
      std::min<uint64_t>(step.level, static_cast<uint64_t>(std::numeric_limits<int64_t>::max())))};
  entry.element = ContentValue{element};
  step.entry = make_content(std::move(entry));
  step.entry.set_span(collection.span);
  return step;
}

// An empty result means either the end or a failure; error is set in the second case only, so it
// must be checked.
std::optional<OutlineStep> next_outline_entry(OutlineCollection& collection,
                                              std::optional<DiagList>& error) {
  if (collection.position >= collection.count) return std::nullopt;
  // Moved on before the entry is built, so a failing element is not tried again.
  size_t at = collection.position++;
  // A shared list is read in place: the entry takes the one copy it needs.
  Value moved;
  // position only grows, so a slot emptied by the move is not read again here.
  if (collection.owned) moved = std::move(collection.elements.at_mut(at));
  auto step = outlinable_entry_of(collection, collection.owned ? moved : collection.elements[at]);
  if (!step) {
    error = std::move(step).error();
    return std::nullopt;
  }
  return std::move(*step);
}

// ---- Prefix widths ----

SourceResult<Value> PrefixInfo::construct(EngineContext&, Args& args) {
  // Refused in both construct and set: the elements are made by outline_entry_indented, and the
  // indents depend on the values it records.
  return support::err(error_at(args.span, Str("cannot be constructed manually")));
}

SourceResult<Styles> PrefixInfo::set(EngineContext&, Args& args) {
  return support::err(error_at(args.span, Str("cannot be constructed manually")));
}

void PrefixInfo::hash(const ContentHeader& c, DynHasher& h) {
  const auto& p = static_cast<const PrefixInfo&>(c);
  h.write_hash(p.key.hash);
  h.write_u64(p.level);
  h.write_u64(std::bit_cast<uint64_t>(p.inset));
}

std::string PrefixInfo::debug(const ContentHeader& c) {
  const auto& p = static_cast<const PrefixInfo&>(c);
  return "PrefixInfo { key: " + FieldType<Location>::debug(p.key) +
         ", level: " + std::to_string(p.level) +
         ", inset: " + FieldType<Length>::debug(Length{p.inset, 0}) + " }";
}

// Reduces the reports to the widest inset per level, sorted by level: (1, 10), (2, 14), (1, 12)
// become (1, 12), (2, 14). The memo key is answer alone, so it must be the hash of the very query
// that gave infos.
PrefixMaxima prefix_level_maxima_cached(Hash128 answer, const ContentMatches& infos) {
  static utils::MemoCache<PrefixMaxima> cache("prefix_level_maxima");
  return utils::memoized(cache, answer, [&] {
    PrefixMaxima out;
    for (const Value& v : infos) {
      const auto& p = static_cast<const PrefixInfo&>(*v.as_content().header);
      // A comparison with NaN is false, so the maximum below would depend on the order of the
      // entries.
      support::expect(!std::isnan(p.inset), "a recorded prefix inset is a number");
      // Inserting at the lower bound keeps the list sorted and free of double levels, which both
      // functions below rely on.
      auto at = std::lower_bound(out.begin(), out.end(), p.level,
                                 [](const auto& e, uint64_t l) { return e.first < l; });
      if (at != out.end() && at->first == p.level)
        at->second = std::max(at->second, p.inset);
      else
        out.insert(at, {p.level, p.inset});
    }
    return out;
  });
}

// With maxima (1, 12) and (3, 20), level 4 and step 10, the recorded levels give 32 and level 2
// adds one step, so the indent is 42.
double auto_indent_of_level(const PrefixMaxima& maxima, uint64_t level, double step) {
  // Summing level by level would take as many steps as the level, which a
  // hand-made entry can set near 2^63: the recorded levels are summed and
  // the default step counts once for all the others.
  double sum = 0;
  uint64_t recorded = 0;
  for (const auto& [l, inset] : maxima) {
    if (l >= level) break;
    sum += inset;
    ++recorded;
  }
  // Level 0 would wrap around. The subtraction below needs recorded levels to start at 1, so that
  // at most level - 1 of them were counted.
  uint64_t below = level > 0 ? level - 1 : 0;
  return sum + step * static_cast<double>(below - recorded);
}

// A level with no report gets the default step.
double level_maximum_or(const PrefixMaxima& maxima, uint64_t level, double step) {
  auto at = std::lower_bound(maxima.begin(), maxima.end(), level,
                             [](const auto& e, uint64_t l) { return e.first < l; });
  return at != maxima.end() && at->first == level ? at->second : step;
}

}  // namespace orvel::library
