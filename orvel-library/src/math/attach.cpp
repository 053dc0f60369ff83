#include "orvel-library/math/attach.h"

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/layout/readers.h"

namespace orvel::library {

template const ElementRecord& element_record<math::AttachElem>();
template const ElementRecord& element_record<math::ScriptsElem>();
template const ElementRecord& element_record<math::LimitsElem>();
template const ElementRecord& element_record<math::StretchElem>();
template const ElementRecord& element_record<math::PrimesElem>();

std::vector<ValueWithSpan> args_take_all_positional(Args& args) {
  std::vector<ValueWithSpan> out;
  size_t named = 0;
  for (const Arg& a : args.items) named += a.name ? 1 : 0;
  if (named == args.items.size()) return out;
  out.reserve(args.items.size() - named);
  ArgItems kept;
  kept.reserve(named);
  for (Arg& a : args.items) {
    if (a.name)
      kept.push_back(std::move(a));
    else
      out.push_back({std::move(a.value), a.value_span});
  }
  args.items = std::move(kept);
  return out;
}

}  // namespace orvel::library

namespace orvel::library::math {

namespace {

// The field index of each attachment's name (1 for `t` to 6 for `br`),
// read once from the element's own field records.
struct AttachmentNames {
  std::string_view name[7];

  static const AttachmentNames& get() {
    static const AttachmentNames names = [] {
      AttachmentNames n;
      const auto fields = element_record<AttachElem>().fields;
      for (uint8_t i = 1; i < 7; ++i) n.name[i] = fields[i].name;
      return n;
    }();
    return names;
  }

  // 0 for a name that is no attachment's. The names are one or two bytes,
  // compared here directly rather than through memcmp.
  uint8_t index_of(std::string_view s) const {
    for (uint8_t i = 1; i < 7; ++i) {
      std::string_view n = name[i];
      if (n.size() != s.size()) continue;
      size_t k = 0;
      while (k < n.size() && n[k] == s[k]) ++k;
      if (k == n.size()) return i;
    }
    return 0;
  }
};

}  // namespace

SourceResult<Value> AttachElem::construct(EngineContext& engine, Args& args) {
  // The one-pass take covers a single positional base and attachments only,
  // so that the error of any other list is the general take's.
  constexpr size_t kMostItems = 16;
  const size_t n = args.items.size();
  auto general = [&] {
    return element_detail::construct<AttachElem>(
        engine, args, std::make_index_sequence<element_detail::kFieldCount<AttachElem>>{});
  };
  if (n == 0 || n > kMostItems) return general();
  const AttachmentNames& names = AttachmentNames::get();
  uint16_t filling[7] = {};  // per field, the items that fill it
  for (size_t i = 0; i < n; ++i) {
    const Arg& a = args.items[i];
    uint8_t field = a.name ? names.index_of(a.name->view()) : 0;
    if ((a.name && field == 0) || (!a.name && filling[0] != 0)) return general();
    filling[field] |= uint16_t(1u << i);
  }
  if (filling[0] == 0) return general();

  auto value = [&](size_t i) -> Value { return std::move(args.items[i].value); };
  auto cast_error = [&](size_t i, auto&& failed) {
    return hinted_error_at(args.items[i].value_span, std::move(failed).error());
  };

  auto e = make_rc<AttachElem>();
  const size_t base = static_cast<size_t>(__builtin_ctz(filling[0]));
  auto cast_base = Cast<ContentValue>::cast(value(base));
  if (!cast_base) return support::err(cast_error(base, cast_base));
  e->base = std::move(*cast_base);
  // Field order, then call order within a field: the first failure is the
  // one reported, and the last of several values wins.
  std::optional<OptionalContent>* slots[7] = {nullptr, &e->t,  &e->b,  &e->tl,
                                              &e->bl,  &e->tr, &e->br};
  for (uint8_t field = 1; field < 7; ++field) {
    for (unsigned left = filling[field]; left != 0; left &= left - 1) {
      const size_t i = static_cast<size_t>(__builtin_ctz(left));
      auto cast = Cast<OptionalContent>::cast(value(i));
      if (!cast) return support::err(cast_error(i, cast));
      *slots[field] = std::move(*cast);
    }
  }
  args.items.clear();  // every item was taken
  return Value::content(Rc<ContentHeader>(std::move(e)), &element_record<AttachElem>(),
                        kDetachedSpan);
}

OptionalContent attachment_in_styles(const StyleChain& chain, uint8_t index) {
  const auto* styled = style_find_typed<OptionalContent>(chain, element_record<AttachElem>(), index);
  return styled ? *styled : OptionalContent{};
}

SourceResult<Value> PrimesElem::construct(EngineContext&, Args& args) {
  PrimesElem e;
  LW_TRY(uint64_t count, expect_int_arg(args, "count"));
  e.count = static_cast<int64_t>(count);
  return make_content(std::move(e));
}

}  // namespace orvel::library::math
