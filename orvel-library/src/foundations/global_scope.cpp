/*
 * Builds the module of global names: types, functions, elements, submodules, symbols, colors and
 * constants. build_global_scope fills one Scope section by section, setting a category and then
 * adding definitions through the small def_ helpers. The calc, sys and pdf submodules are filled
 * in scopes of their own and wrapped by new_module before they are bound. The caller supplies the
 * math module, the inputs and a builder for the html module, and the feature set decides which
 * optional names exist. The finished scope is moved into the returned module.
 */
#include "orvel-library/foundations/global_scope.h"

#include "orvel-library/bib/bibliography_elem.h"
#include "orvel-library/foundations/array.h"
#include "orvel-library/foundations/assert.h"
#include "orvel-library/foundations/calc.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/eval.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/numbering_function.h"
#include "orvel-library/foundations/panic.h"
#include "orvel-library/foundations/placeholder.h"
#include "orvel-library/foundations/plugin.h"
#include "orvel-library/foundations/query.h"
#include "orvel-library/foundations/symbol_tree.h"
#include "orvel-library/foundations/target.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/introspection/locate.h"
#include "orvel-library/introspection/location_value.h"
#include "orvel-library/introspection/metadata.h"
#include "orvel-library/introspection/selector.h"
#include "orvel-library/introspection/state.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/box.h"
#include "orvel-library/layout/columns.h"
#include "orvel-library/layout/dir.h"
#include "orvel-library/layout/grid/grid.h"
#include "orvel-library/layout/hide.h"
#include "orvel-library/layout/layout_measure.h"
#include "orvel-library/layout/pad.h"
#include "orvel-library/layout/page.h"
#include "orvel-library/layout/pagebreak.h"
#include "orvel-library/layout/place.h"
#include "orvel-library/layout/repeat.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/layout/stack.h"
#include "orvel-library/layout/transform.h"
#include "orvel-library/loading/loaders.h"
#include "orvel-library/model/cite.h"
#include "orvel-library/model/asset.h"
#include "orvel-library/model/document.h"
#include "orvel-library/model/emph.h"
#include "orvel-library/model/enum.h"
#include "orvel-library/model/divider.h"
#include "orvel-library/model/figure.h"
#include "orvel-library/model/footnote.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/list.h"
#include "orvel-library/model/outline.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/quote.h"
#include "orvel-library/model/reference.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/model/table.h"
#include "orvel-library/model/terms.h"
#include "orvel-library/model/title.h"
#include "orvel-library/pdf/accessibility.h"
#include "orvel-library/pdf/artifact.h"
#include "orvel-library/pdf/attach.h"
#include "orvel-library/text/case.h"
#include "orvel-library/text/linebreak.h"
#include "orvel-library/text/lorem.h"
#include "orvel-library/text/raw.h"
#include "orvel-library/text/regex.h"
#include "orvel-library/text/script.h"
#include "orvel-library/text/smallcaps.h"
#include "orvel-library/text/smartquote.h"
#include "orvel-library/text/highlight.h"
#include "orvel-library/text/strike.h"
#include "orvel-library/text/underline.h"
#include "orvel-library/visualize/color_constructors.h"
#include "orvel-library/visualize/curve.h"
#include "orvel-library/visualize/image/image_elem.h"
#include "orvel-library/visualize/line.h"
#include "orvel-library/visualize/polygon.h"
#include "orvel-library/visualize/shape.h"
#include "orvel-library/visualize/stroke.h"
#include "orvel-symbols/tables.h"
#include "orvel-utils/version.h"

namespace orvel::library {

namespace placeholder_detail {

// Makes an error at span with the name in backquotes: for foo it reads "`foo` is not available
// yet". It has external linkage, unlike the helpers in the unnamed namespace below.
DiagList not_available(SpanBits span, std::string_view name) {
  return error_at(span, Str("`" + std::string(name) + "` is not available yet"));
}

}  // namespace placeholder_detail

namespace {

// The record supplies the name and its address goes into the value, so the record must outlive the
// module and must not be a temporary.
void def_type(Scope& scope, const TypeRecord& record) {
  scope_define_value(scope, Str(record.name), Value::type(Type{&record}));
}
// Looks up the record of a built-in kind and passes it to the overload above. Types given by a
// record accessor instead, such as regex or stroke, use that overload directly.
void def_type(Scope& scope, ValueKind kind) { def_type(scope, type_record_of(kind)); }
// define_native copies the scope's current category into the binding, so a function belongs to the
// section that is open when it is added.
void def_func(Scope& scope, const FunctionRecord& record) {
  define_native(scope, record.name, record);
}
// An element is bound as a function value of the Element kind, so calling it goes to the construct
// operation of its record.
void def_elem(Scope& scope, const ElementRecord& record) {
  scope_define_value(scope, Str(record.name), Value::func_element(&record));
}
// inner is taken by value and moved into the module, so it must be filled completely before this
// call.
void def_module(Scope& scope, std::string_view name, Scope inner) {
  scope_define_value(scope, Str(name), new_module(name, std::move(inner)));
}
// Luma uses one channel, so its 1 stands second, while def_rgb puts its 1 after three channels.
// The slots left over are zero. Components are fractions from 0 to 1, not byte levels.
void def_luma(Scope& scope, std::string_view name, float luma) {
  Color c;
  c.process = ProcessColor{ColorSpace::Luma, {luma, 1, 0, 0}};
  scope_define_value(scope, Str(name), Value::color(c));
}
void def_rgb(Scope& scope, std::string_view name, float r, float g, float b) {
  Color c;
  c.process = ProcessColor{ColorSpace::Rgb, {r, g, b, 1}};
  scope_define_value(scope, Str(name), Value::color(c));
}

// The value is made on the first call and kept; later calls copy it.
Value engine_version_value() {
  static const Value version = [] {
    utils::EngineVersion v = utils::engine_version();
    EcoVec<uint32_t> parts;
    // The order of these pushes is the order of the version's components: 1.2.3 becomes 1, 2, 3.
    parts.push_back(v.major);
    parts.push_back(v.minor);
    parts.push_back(v.patch);
    return Value::version(std::move(parts));
  }();
  return version;
}

// Fills a scope of its own, so short names such as e and pi do not land in the global scope. No
// category is set here, in contrast to pdf_scope.
Scope calc_scope() {
  Scope calc;
  def_func(calc, calc_abs());
  def_func(calc, calc_pow());
  def_func(calc, calc_exp());
  def_func(calc, calc_sqrt());
  def_func(calc, calc_root());
  def_func(calc, calc_sin());
  def_func(calc, calc_cos());
  def_func(calc, calc_tan());
  def_func(calc, calc_asin());
  def_func(calc, calc_acos());
  def_func(calc, calc_atan());
  def_func(calc, calc_atan2());
  def_func(calc, calc_sinh());
  def_func(calc, calc_cosh());
  def_func(calc, calc_tanh());
  def_func(calc, calc_asinh());
  def_func(calc, calc_acosh());
  def_func(calc, calc_atanh());
  def_func(calc, calc_log());
  def_func(calc, calc_ln());
  def_func(calc, calc_erf());
  def_func(calc, calc_fact());
  def_func(calc, calc_perm());
  def_func(calc, calc_binom());
  def_func(calc, calc_gcd());
  def_func(calc, calc_lcm());
  def_func(calc, calc_floor());
  def_func(calc, calc_ceil());
  def_func(calc, calc_trunc());
  def_func(calc, calc_fract());
  def_func(calc, calc_round());
  def_func(calc, calc_clamp());
  def_func(calc, calc_min());
  def_func(calc, calc_max());
  def_func(calc, calc_even());
  def_func(calc, calc_odd());
  def_func(calc, calc_rem());
  def_func(calc, calc_div_euclid());
  def_func(calc, calc_rem_euclid());
  def_func(calc, calc_quo());
  def_func(calc, calc_norm());
  // The constants are plain values, so they are read without a call. The three literals below have
  // sixteen significant digits, which is enough to select the double nearest to each constant.
  scope_define_value(calc, "inf", Value::float_(std::numeric_limits<double>::infinity()));
  scope_define_value(calc, "pi", Value::float_(3.141592653589793));
  scope_define_value(calc, "tau", Value::float_(6.283185307179586));
  scope_define_value(calc, "e", Value::float_(2.718281828459045));
  return calc;
}

Scope sys_scope(Value inputs) {
  Scope sys;
  scope_define_value(sys, "version", engine_version_value());
  scope_define_value(sys, "inputs", std::move(inputs));
  return sys;
}

Scope pdf_scope(Features features) {
  Scope pdf;
  // A new scope does not take over the category of the global one, so pdf must set its own before
  // defining anything.
  scope_set_category(pdf, Category::Pdf);
  def_elem(pdf, element_record<AttachElem>());
  def_elem(pdf, element_record<ArtifactElem>());
  // Without this feature the three names are absent from the module, so using one fails as an
  // unknown name would.
  if (features.has(Feature::A11yExtras)) {
    def_func(pdf, pdf_table_summary());
    def_func(pdf, pdf_header_cell());
    def_func(pdf, pdf_data_cell());
  }
  return pdf;
}

}  // namespace

// Each scope_set_category call opens a section that lasts until the next one, so moving a
// definition across such a line changes its category. math and inputs are moved from and cannot be
// used after their definition. build_html_module is called at most once.
Value build_global_scope(Value math, Value inputs, Features features,
                         HtmlModuleBuilder build_html_module) {
  Scope global;
  scope_set_category(global, Category::Foundations);
  def_type(global, ValueKind::Bool);
  def_type(global, ValueKind::Int);
  def_type(global, ValueKind::Float);
  def_type(global, ValueKind::Str);
  def_type(global, ValueKind::Label);
  def_type(global, ValueKind::Bytes);
  def_type(global, ValueKind::Content);
  def_type(global, ValueKind::Array);
  def_type(global, ValueKind::Dict);
  def_type(global, ValueKind::Func);
  def_type(global, ValueKind::Args);
  def_type(global, ValueKind::Type);
  def_type(global, ValueKind::Module);
  def_type(global, regex_type_record());
  def_type(global, selector_type_record());
  def_type(global, ValueKind::Datetime);
  def_type(global, ValueKind::Decimal);
  def_type(global, ValueKind::Symbol);
  def_type(global, ValueKind::Duration);
  def_type(global, ValueKind::Version);
  def_type(global, placeholder_type<"path">());

  def_func(global, repr_function());
  def_func(global, panic_function());
  def_func(global, assert_function());
  def_func(global, eval_function());
  def_func(global, plugin_function());
  def_func(global, target_function());
  // calc and sys are finished before they are bound, and the category open here has no effect on
  // the names inside them.
  def_module(global, "calc", calc_scope());
  def_module(global, "sys", sys_scope(std::move(inputs)));

  scope_set_category(global, Category::Model);
  def_elem(global, element_record<DocumentElem>());
  // Bound only with the Bundle feature. The set is tested again for pdf and html, so a name can be
  // missing under one configuration and present under another.
  if (features.has(Feature::Bundle)) def_elem(global, element_record<AssetElem>());
  def_elem(global, element_record<ParElem>());
  def_elem(global, element_record<ParbreakElem>());
  def_elem(global, element_record<StrongElem>());
  def_elem(global, element_record<EmphElem>());
  def_elem(global, element_record<ListElem>());
  def_elem(global, element_record<EnumElem>());
  def_elem(global, element_record<TermsElem>());
  def_elem(global, element_record<LinkElem>());
  def_elem(global, element_record<TitleElem>());
  def_elem(global, element_record<HeadingElem>());
  def_elem(global, element_record<DividerElem>());
  def_elem(global, element_record<FigureElem>());
  def_elem(global, element_record<QuoteElem>());
  def_elem(global, element_record<FootnoteElem>());
  def_elem(global, element_record<OutlineElem>());
  def_elem(global, element_record<RefElem>());
  def_elem(global, element_record<CiteElem>());
  def_elem(global, element_record<BibliographyElem>());
  def_elem(global, element_record<TableElem>());
  def_func(global, numbering_function());

  scope_set_category(global, Category::Text);
  def_elem(global, element_record<TextElem>());
  def_elem(global, element_record<LinebreakElem>());
  def_elem(global, element_record<SmartQuoteElem>());
  def_elem(global, element_record<SubElem>());
  def_elem(global, element_record<SuperElem>());
  def_elem(global, element_record<UnderlineElem>());
  def_elem(global, element_record<OverlineElem>());
  def_elem(global, element_record<StrikeElem>());
  def_elem(global, element_record<HighlightElem>());
  def_elem(global, element_record<SmallcapsElem>());
  def_elem(global, element_record<RawElem>());
  def_func(global, lower_function());
  def_func(global, upper_function());
  def_func(global, lorem_function());

  scope_set_category(global, Category::Layout);
  // Length to Fraction are found by kind, while dir and alignment are given as records. The
  // constants for those two are added near the end of the function, after the category has been
  // set to None.
  def_type(global, ValueKind::Length);
  def_type(global, ValueKind::Angle);
  def_type(global, ValueKind::Ratio);
  def_type(global, ValueKind::Relative);
  def_type(global, ValueKind::Fraction);
  def_type(global, dir_type_record());
  def_type(global, alignment_type_record());
  def_elem(global, element_record<PageElem>());
  def_elem(global, element_record<PagebreakElem>());
  def_elem(global, element_record<VElem>());
  def_elem(global, element_record<HElem>());
  def_elem(global, element_record<BoxElem>());
  def_elem(global, element_record<BlockElem>());
  def_elem(global, element_record<StackElem>());
  def_elem(global, element_record<GridElem>());
  def_elem(global, element_record<ColumnsElem>());
  def_elem(global, element_record<ColbreakElem>());
  def_elem(global, element_record<PlaceElem>());
  def_elem(global, element_record<AlignElem>());
  def_elem(global, element_record<PadElem>());
  def_elem(global, element_record<RepeatElem>());
  def_elem(global, element_record<MoveElem>());
  def_elem(global, element_record<ScaleElem>());
  def_elem(global, element_record<RotateElem>());
  def_elem(global, element_record<SkewElem>());
  def_elem(global, element_record<HideElem>());
  def_func(global, measure_function());
  def_func(global, layout_function());

  scope_set_category(global, Category::Visualize);
  // The color types go here, but the named colors and the color constructors are added further
  // down under no category.
  def_type(global, ValueKind::Color);
  def_type(global, ValueKind::Gradient);
  def_type(global, ValueKind::Tiling);
  def_type(global, stroke_type_record());
  def_elem(global, element_record<ImageElem>());
  def_elem(global, element_record<LineElem>());
  def_elem(global, element_record<RectElem>());
  def_elem(global, element_record<SquareElem>());
  def_elem(global, element_record<EllipseElem>());
  def_elem(global, element_record<CircleElem>());
  def_elem(global, element_record<PolygonElem>());
  def_elem(global, element_record<CurveElem>());

  scope_set_category(global, Category::Introspection);
  def_type(global, location_type_record());
  def_type(global, counter_type_record());
  def_type(global, state_type_record());
  def_elem(global, element_record<MetadataElem>());
  def_func(global, here_function());
  def_func(global, query_function());
  def_func(global, locate_function());

  scope_set_category(global, Category::DataLoading);
  def_func(global, read_function());
  def_func(global, csv_function());
  def_func(global, json_function());
  def_func(global, toml_function());
  def_func(global, yaml_function());
  def_func(global, cbor_function());
  def_func(global, xml_function());

  scope_set_category(global, Category::Symbols);
  define_symbol_tree(global, symbols::symbol_root().data(), symbols::symbol_root().size());

  // Closes the Symbols section. Without this line the modules, colors, constructors and constants
  // below would be filed under Symbols.
  scope_set_category(global, Category::None);
  scope_define_value(global, "math", std::move(math));
  def_module(global, "pdf", pdf_scope(features));
  // The builder is called only with the Html feature on, so without it the module is not built and
  // the name html is not bound.
  if (features.has(Feature::Html)) scope_define_value(global, "html", build_html_module());

  // The four greys are luma colors and the rest are rgb, so code that reads a color's space sees a
  // difference between white and red.
  def_luma(global, "black", 0.0f);
  def_luma(global, "gray", 0.6666666f);
  def_luma(global, "silver", 0.8666667f);
  def_luma(global, "white", 1.0f);
  // The fractions equal byte levels over 255, rounded: 0.121569 is 31/255 and 0.247059 is 63/255.
  def_rgb(global, "navy", 0.0f, 0.121569f, 0.247059f);
  def_rgb(global, "blue", 0.0f, 0.454902f, 0.85098f);
  def_rgb(global, "aqua", 0.4980392f, 0.858823f, 1.0f);
  def_rgb(global, "teal", 0.223529f, 0.8f, 0.8f);
  def_rgb(global, "eastern", 0.13725f, 0.615686f, 0.678431f);
  def_rgb(global, "purple", 0.694118f, 0.05098f, 0.788235f);
  def_rgb(global, "fuchsia", 0.941177f, 0.070588f, 0.745098f);
  def_rgb(global, "maroon", 0.521569f, 0.078431f, 0.294118f);
  def_rgb(global, "red", 1.0f, 0.254902f, 0.211765f);
  def_rgb(global, "orange", 1.0f, 0.521569f, 0.105882f);
  def_rgb(global, "yellow", 1.0f, 0.8627451f, 0.0f);
  def_rgb(global, "olive", 0.239216f, 0.6f, 0.4392157f);
  def_rgb(global, "green", 0.1803922f, 0.8f, 0.2509804f);
  def_rgb(global, "lime", 0.0039216f, 1.0f, 0.4392157f);

  // The constructors are bound by their record names as plain global functions, beside the types
  // registered earlier. array_range is bound the same way.
  def_func(global, color_luma_record());
  def_func(global, color_oklab_record());
  def_func(global, color_oklch_record());
  def_func(global, color_rgb_record());
  def_func(global, color_cmyk_record());
  def_func(global, array_range());

  // Both calls add their constants to the scope passed in, so they must come before it is moved
  // into the module below.
  define_dir_constants(global);
  define_alignment_constants(global);

  return new_module("global", std::move(global));
}

}  // namespace orvel::library
