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
  EcoVec<Arg> kept;
  kept.reserve(named);
  auto sort = [&](auto& a) {
    if (a.name)
      kept.push_back(std::move(a));
    else
      out.push_back({std::move(a.value), a.value_span});
  };
  // A list held elsewhere too is read, not moved from.
  if (args.items.is_unique()) {
    for (Arg& a : args.items.make_mut()) sort(a);
  } else {
    for (Arg a : args.items) sort(a);
  }
  args.items = std::move(kept);
  return out;
}

}  // namespace orvel::library

namespace orvel::library::math {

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
