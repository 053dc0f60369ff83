#include "orvel-library/layout/pad.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<PadElem>();

namespace {

// The sides from the arguments, in the order and with the precedence of the
// shorthands: a side's own name, then its axis (`x`, `y`), then all sides
// (`rest`, then a positional amount).
SourceResult<Sides<std::optional<Rel>>> take_pad_sides(Args& args) {
  LW_TRY(auto rest, args.take_named<Rel>("rest"));
  // Taken even beside `rest`, where it is dropped, so that it is not left over.
  LW_TRY(auto positional, args.find_positional<Rel>());
  LW_TRY(auto x, args.take_named<Rel>("x"));
  LW_TRY(auto y, args.take_named<Rel>("y"));
  LW_TRY(auto left, args.take_named<Rel>("left"));
  LW_TRY(auto top, args.take_named<Rel>("top"));
  LW_TRY(auto right, args.take_named<Rel>("right"));
  LW_TRY(auto bottom, args.take_named<Rel>("bottom"));
  auto all = rest ? rest : positional;
  auto horizontal = x ? x : all;
  auto vertical = y ? y : all;
  return Sides<std::optional<Rel>>{left ? left : horizontal, top ? top : vertical,
                                   right ? right : horizontal, bottom ? bottom : vertical};
}

}  // namespace

std::optional<uint8_t> PadElem::field_id(std::string_view name) {
  if (name == "left") return 0;
  if (name == "top") return 1;
  if (name == "right") return 2;
  if (name == "bottom") return 3;
  if (name == "body") return 7;
  return std::nullopt;
}

SourceResult<Value> PadElem::construct(EngineContext&, Args& args) {
  LW_TRY(auto sides, take_pad_sides(args));
  PadElem e;
  e.left = sides.left;
  e.top = sides.top;
  e.right = sides.right;
  e.bottom = sides.bottom;
  LW_TRY(e.body, args.expect<ContentValue>("body"));
  return make_content(std::move(e));
}

SourceResult<Styles> PadElem::set(EngineContext&, Args& args) {
  LW_TRY(auto sides, take_pad_sides(args));
  Styles out;
  const ElementRecord& rec = element_record<PadElem>();
  uint8_t field = 0;
  for (const auto* side : {&sides.left, &sides.top, &sides.right, &sides.bottom}) {
    if (*side) out.push_back(make_property<Rel>(rec, field, **side, args.span));
    ++field;
  }
  return out;
}

}  // namespace orvel::library
