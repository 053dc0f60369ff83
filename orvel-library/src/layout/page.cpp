/*
 * Turns page arguments into style properties and reads those properties back from a style chain.
 * `set` takes the arguments one after another and adds a property for each one given; `construct`
 * runs `set` first, then takes the body and wraps it in page breaks under the resulting styles.
 * The `page_*_in` readers look fields up by the same PageField numbers that `set` writes with, so
 * writer and reader must stay in step. A paper gets no property of its own: it only fills in a
 * missing width or height.
 */
#include "orvel-library/layout/page.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/layout/pagebreak.h"
#include "orvel-library/visualize/arg_readers.h"

namespace orvel::library {

template const ElementRecord& element_record<PageElem>();

namespace {

// These numbers count up from 1, so kHeight is 2 and kForeground is 17. They are used as field ids
// both in `set` and in the lookups, and field_id answers with positions in the element's field
// list, so adding or moving an entry here has to go together with that list.
enum PageField : uint8_t {
  kWidth = 1,
  kHeight,
  kFlipped,
  kMargin,
  kBleed,
  kBinding,
  kColumns,
  kFill,
  kNumbering,
  kSupplement,
  kNumberAlign,
  kHeader,
  kHeaderAscent,
  kFooter,
  kFooterDescent,
  kBackground,
  kForeground,
};

// A named paper, else the first positional string that names one.
SourceResult<std::optional<PaperSize>> take_paper(Args& args) {
  LW_TRY(auto named, args.take_named<PaperSize>("paper"));
  // With a named paper the positional arguments are not searched, so a string among them stays in
  // `args`.
  if (named) return named;
  return args.find_positional<PaperSize>();
}

SourceResult<std::optional<NumberAlignment>> take_number_align(Args& args) {
  return args.take_named<NumberAlignment>("number-align");
}

Length mm(double v) { return Length{v * kUnitsPerMm, 0}; }

}  // namespace

// A horizontal alignment passes unchanged, while a vertical part has to get through
// cast_top_bottom_alignment, whose error is handed on.
HintedResult<NumberAlignment> cast_number_alignment(const Value& v) {
  auto a = alignment_from_value(v);
  if (!a) return support::err(cast_mismatch_error(Cast<Alignment>::describe(), v));
  switch (a->kind) {
    case Alignment::Kind::H:
      return NumberAlignment{*a};
    case Alignment::Kind::V: {
      LW_TRY(VerticalAlignment y, cast_top_bottom_alignment(*a));
      return NumberAlignment{Alignment::vertical(y)};
    }
    case Alignment::Kind::Both: {
      // The vertical half is wrapped on its own for the check and then joined again with the
      // untouched horizontal half.
      LW_TRY(VerticalAlignment y, cast_top_bottom_alignment(Alignment::vertical(a->v)));
      return NumberAlignment{Alignment::both(a->h, y)};
    }
  }
  return NumberAlignment{*a};
}

Value PageElem::empty_content_value() { return empty_content(); }

std::optional<uint8_t> PageElem::field_id(std::string_view name) {
  // Refused before the search, so these two names yield no id whatever the field list holds.
  if (name == "paper" || name == "body") return std::nullopt;
  const auto& fields = element_detail::fields<PageElem>();
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == name) return static_cast<uint8_t>(i);
  return std::nullopt;
}

// The first argument that fails to cast ends the function, and the properties gathered so far are
// dropped.
SourceResult<Styles> PageElem::set(EngineContext&, Args& args) {
  const ElementRecord& rec = element_record<PageElem>();
  Styles out;
  // An argument that was not given adds nothing, so an outer style still shows through. An
  // explicit `none` differs from that: for numbering the outer optional is then filled and the
  // inner one empty, and a property is added that overrides outer styles.
  auto push = [&]<class T>(uint8_t field, std::optional<T> v) {
    if (v) out.push_back(make_property<T>(rec, field, std::move(*v), args.span));
  };
  LW_TRY(auto paper, take_paper(args));
  LW_TRY(auto width, take_named_auto_length(args, "width"));
  // The paper steps in only when no width was given, and the height below is handled separately.
  // Paper "a4" with a width of 100mm thus gives 100mm by 297mm. An explicit auto width also counts
  // as given and keeps the paper's width out.
  if (!width && paper) width = SmartLength::of(mm(paper->width));
  push(kWidth, width);
  LW_TRY(auto height, take_named_auto_length(args, "height"));
  if (!height && paper) height = SmartLength::of(mm(paper->height));
  push(kHeight, height);
  LW_TRY(auto flipped, args.take_named<bool>("flipped"));
  push(kFlipped, flipped);
  LW_TRY(auto margin, args.take_named<Smart<PageMargin>>("margin"));
  push(kMargin, std::move(margin));
  LW_TRY(auto bleed, args.take_named<BleedMargin>("bleed"));
  push(kBleed, std::move(bleed));
  LW_TRY(auto binding, args.take_named<Smart<PageBinding>>("binding"));
  push(kBinding, binding);
  LW_TRY(auto columns, take_named_positive_int(args, "columns"));
  push(kColumns, columns);
  LW_TRY(auto fill, take_named_auto_fill(args));
  push(kFill, std::move(fill));
  LW_TRY(auto numbering, args.take_named<std::optional<Numbering>>("numbering"));
  push(kNumbering, std::move(numbering));
  LW_TRY(auto supplement, take_named_auto_optional_content(args, "supplement"));
  push(kSupplement, std::move(supplement));
  LW_TRY(auto number_align, take_number_align(args));
  push(kNumberAlign, number_align);
  LW_TRY(auto header, take_named_auto_optional_content(args, "header"));
  push(kHeader, std::move(header));
  LW_TRY(auto header_ascent, args.take_named<Rel>("header-ascent"));
  push(kHeaderAscent, header_ascent);
  LW_TRY(auto footer, take_named_auto_optional_content(args, "footer"));
  push(kFooter, std::move(footer));
  LW_TRY(auto footer_descent, args.take_named<Rel>("footer-descent"));
  push(kFooterDescent, footer_descent);
  LW_TRY(auto background, take_named_optional_content(args, "background"));
  push(kBackground, std::move(background));
  LW_TRY(auto foreground, take_named_optional_content(args, "foreground"));
  push(kForeground, std::move(foreground));
  return out;
}

SourceResult<Value> PageElem::construct(EngineContext& engine, Args& args) {
  // Has to come before the body is taken, because it removes a positional paper name that would
  // otherwise stand in front of the body.
  LW_TRY(Styles styles, set(engine, args));
  LW_TRY(ContentValue body, args.expect<ContentValue>("body"));
  EcoVec<Value> children;
  // The order is part of the result: weak break, flush, body, boundary break. The styles wrap the
  // whole sequence, so both breaks carry them as well as the body.
  children.push_back(shared_weak_pagebreak());
  children.push_back(make_content(FlushElem()));
  children.push_back(std::move(body.v));
  children.push_back(shared_boundary_pagebreak());
  return style_content(content_sequence(std::move(children)), std::move(styles));
}

// Like the readers below, this dereferences the lookup without a check, so it counts on a value
// being found even where no style sets the field.
SmartLength page_width_in(const StyleChain& chain) {
  return *element_detail::lookup<PageElem, kWidth>(chain);
}
SmartLength page_height_in(const StyleChain& chain) {
  return *element_detail::lookup<PageElem, kHeight>(chain);
}
Smart<PageMargin> page_margin_in(const StyleChain& chain) {
  return *element_detail::lookup<PageElem, kMargin>(chain);
}
BleedMargin page_bleed_in(const StyleChain& chain) {
  return *element_detail::lookup<PageElem, kBleed>(chain);
}
Smart<PageBinding> page_binding_in(const StyleChain& chain) {
  return *element_detail::lookup<PageElem, kBinding>(chain);
}
uint64_t page_columns_in(const StyleChain& chain) {
  return static_cast<uint64_t>(element_detail::lookup<PageElem, kColumns>(chain)->v);
}

// Only reports the flag: the width and height readers return their values as stored, without
// swapping them.
bool page_flipped_in(const StyleChain& chain) {
  return *element_detail::lookup<PageElem, kFlipped>(chain);
}
Smart<OptionalPaint> page_fill_in(const StyleChain& chain) {
  return *element_detail::lookup<PageElem, kFill>(chain);
}
// An empty result means that numbering is `none`, not that the property was left unset.
std::optional<Numbering> page_numbering_in(const StyleChain& chain) {
  return *element_detail::lookup<PageElem, kNumbering>(chain);
}
Smart<OptionalContent> page_supplement_in(const StyleChain& chain) {
  return *element_detail::lookup<PageElem, kSupplement>(chain);
}
NumberAlignment page_number_align_in(const StyleChain& chain) {
  return *element_detail::lookup<PageElem, kNumberAlign>(chain);
}
Smart<OptionalContent> page_header_in(const StyleChain& chain) {
  return *element_detail::lookup<PageElem, kHeader>(chain);
}
Rel page_header_ascent_in(const StyleChain& chain) {
  return *element_detail::lookup<PageElem, kHeaderAscent>(chain);
}
Smart<OptionalContent> page_footer_in(const StyleChain& chain) {
  return *element_detail::lookup<PageElem, kFooter>(chain);
}
Rel page_footer_descent_in(const StyleChain& chain) {
  return *element_detail::lookup<PageElem, kFooterDescent>(chain);
}
OptionalContent page_background_in(const StyleChain& chain) {
  return *element_detail::lookup<PageElem, kBackground>(chain);
}
OptionalContent page_foreground_in(const StyleChain& chain) {
  return *element_detail::lookup<PageElem, kForeground>(chain);
}

HintedResult<NumberAlignment> Cast<NumberAlignment>::cast(Value v) {
  return cast_number_alignment(v);
}

}  // namespace orvel::library
