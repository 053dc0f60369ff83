/*
 * Implements the raw text element and the element for one of its lines. The constructor and the
 * set rule read the same settings through one helper, which loads syntaxes and themes on the spot,
 * so a bad file fails there and not during layout. Later derive_fields highlights the text and
 * stores the resulting lines in the element, and show_styles supplies the text styles it is shown
 * with. The source text is held either as one string or as separate lines with spans; joining,
 * comparing, hashing and debug output each handle both forms.
 */
#include "orvel-library/text/raw.h"

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/par_line.h"
#include "orvel-library/text/font_props.h"
#include "orvel-library/text/raw_highlighting.h"
#include "orvel-library/text/raw_sources.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-library/visualize/arg_readers.h"

namespace orvel::library {

template const ElementRecord& element_record<RawElem>();
template const ElementRecord& element_record<RawLine>();

SourceResult<Value> RawLine::construct(EngineContext&, Args& args) {
  RawLine e;
  // The four positional arguments are read in the order number, count, text, body; the first one
  // missing or of the wrong type ends the construction.
  LW_TRY(e.number, args.expect<int64_t>("number"));
  LW_TRY(e.count, args.expect<int64_t>("count"));
  LW_TRY(e.text, args_expect_text(args));
  LW_TRY(e.body, args.expect<ContentValue>("body"));
  return make_content(std::move(e));
}

// ---- The stored text ----

Str RawTextData::joined() const {
  if (!is_lines) return text;
  // A single line is returned as it is, without building a new string. Otherwise newlines go only
  // between lines: "a" and "b" give "a\nb", and no lines give an empty string.
  if (lines.size() == 1) return lines[0].text;
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i].text.view();
  }
  return Str(out);
}

HintedResult<RawTextData> Cast<RawTextData>::cast(Value v) {
  LW_TRY(Str s, cast_value_to_str(std::move(v)));
  return RawTextData::of_text(std::move(s));
}

void FieldType<RawTextData>::hash(DynHasher& h, const RawTextData& d) {
  // The leading byte keeps the two forms apart, so a string and a one-line list with the same text
  // feed different data to the hash.
  h.write_u8(d.is_lines ? 1 : 0);
  if (!d.is_lines) {
    h.write_str(d.text.view());
    return;
  }
  h.write_len(d.lines.size());
  for (const RawTextLine& l : d.lines) {
    h.write_str(l.text.view());
    // Spans take part in the hash, so lines with the same text from different places hash
    // differently; eq looks at the text alone.
    h.write_u64(l.span);
  }
}

bool FieldType<RawTextData>::eq(const RawTextData& a, const RawTextData& b) {
  // Two line lists are compared line by line, which avoids joining them.
  if (a.is_lines && b.is_lines) {
    if (a.lines.size() != b.lines.size()) return false;
    for (size_t i = 0; i < a.lines.size(); ++i)
      if (a.lines[i].text != b.lines[i].text) return false;
    return true;
  }
  if (!a.is_lines && !b.is_lines) return a.text == b.text;
  // Mixed forms are equal when the joined text matches: the string "a\nb" equals the lines "a" and
  // "b".
  return a.joined() == b.joined();
}

std::string FieldType<RawTextData>::debug(const RawTextData& d) {
  if (!d.is_lines) return "Text(" + repr_string_literal(d.text.view()) + ")";
  std::string out = "Lines([";
  for (size_t i = 0; i < d.lines.size(); ++i) {
    if (i) out += ", ";
    out += repr_string_literal(d.lines[i].text.view());
  }
  return out + "])";
}

// ---- Field casts (descriptions; loading happens in construct and set) ----

bool Cast<DerivedSources>::accepts(const Value& v) {
  // Lets any array through; its items are checked only in the cast, by cast_value_to_load_sources.
  return v.is(ValueKind::Str) || v.is(ValueKind::Symbol) || v.is(ValueKind::Bytes) ||
         v.is(ValueKind::Array) || dyn_cast<PathValue>(v);
}
HintedResult<DerivedSources> Cast<DerivedSources>::cast(Value v) {
  LW_TRY(std::vector<LoadSource> sources, cast_value_to_load_sources(std::move(v)));
  DerivedSources out;
  // Only the sources are filled in here; `derived` stays empty.
  out.source = std::move(sources);
  return out;
}
CastInfo Cast<DerivedSources>::describe() { return load_sources_input(); }

bool Cast<OptionalDerived>::accepts(const Value& v) {
  return v.is(ValueKind::Auto) || v.is(ValueKind::None) || v.is(ValueKind::Str) ||
         v.is(ValueKind::Symbol) || v.is(ValueKind::Bytes) || dyn_cast<PathValue>(v);
}
HintedResult<OptionalDerived> Cast<OptionalDerived>::cast(Value v) {
  OptionalDerived out;
  // The default-constructed state stands for auto, so nothing has to be set.
  if (v.is(ValueKind::Auto)) return out;
  if (v.is(ValueKind::None)) {
    out.state = OptionalDerived::State::None;
    return out;
  }
  // Comes after auto and none are dealt with, and refuses arrays in particular: a theme has one
  // source, unlike syntaxes.
  if (!accepts(v)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(LoadSource source, load_source_from_value(std::move(v)));
  out.state = OptionalDerived::State::Set;
  out.source = std::move(source);
  return out;
}
CastInfo Cast<OptionalDerived>::describe() { return raw_theme_input(); }

// ---- raw.line ----

void RawLine::plain_text(const ContentRef& c, std::string& out) {
  out += static_cast<const RawLine&>(*c.header).text.view();
}

void RawLine::hash(const ContentHeader& c, DynHasher& h) {
  const RawLine& line = static_cast<const RawLine&>(c);
  h.write_u64(static_cast<uint64_t>(line.number));
  h.write_u64(static_cast<uint64_t>(line.count));
  // The terminator keeps "ab" + body apart from "a" + a body starting "b".
  h.write_str(line.text.view());
  h.write_u8(0xFF);
  // The body adds its own content hash, so it must hold content.
  h.write_hash(content_data_hash(line.body.v.as_content()));
}

// ---- raw ----

RawSyntaxes RawElem::fold_raw_syntaxes(RawSyntaxes inner, const RawSyntaxes& outer) {
  // Nothing to add, so the outer value is returned without the appending below.
  if (inner.source.empty() && inner.derived.empty()) return outer;
  RawSyntaxes out = outer;
  // Outer entries come first: outer [A] with inner [B] gives [A, B]. Sources and derived syntaxes
  // are extended in the same order, so the two lists must always be changed together.
  out.source.insert(out.source.end(), std::make_move_iterator(inner.source.begin()),
                    std::make_move_iterator(inner.source.end()));
  out.derived.insert(out.derived.end(), std::make_move_iterator(inner.derived.begin()),
                     std::make_move_iterator(inner.derived.end()));
  return out;
}

RawSyntaxes raw_syntaxes_in(const StyleChain& styles) {
  return *element_detail::lookup<RawElem, element_detail::kIndexOf<&RawElem::syntaxes>>(styles);
}

namespace {

// Field indices for make_property. They must agree with the order of the fields in RawElem's
// record, or a set rule would write its value to the wrong field.
constexpr uint8_t kBlock = 1, kLang = 2, kAlign = 3, kSyntaxes = 4, kTheme = 5, kTabSize = 6;

// Every named "align", each reduced to its horizontal part; the last wins.
SourceResult<std::optional<Alignment>> take_named_halign(Args& args) {
  return take_named_with<Alignment>(args, "align", [](Value v) -> HintedResult<Alignment> {
    LW_TRY(HorizontalAlignment h, cast_value_to_halignment(v));
    return Alignment::horizontal(h);
  });
}

// The six settable arguments, in the order construct and set read them.
struct RawSettings {
  // An empty optional means that the argument was not given. A theme given as auto or none is
  // still a value and overrides outer styles.
  std::optional<bool> block;
  std::optional<OptionalStr> lang;
  std::optional<Alignment> align;
  std::optional<RawSyntaxes> syntaxes;
  std::optional<RawThemeChoice> theme;
  std::optional<NonNegativeInt> tab_size;
};

SourceResult<RawSettings> take_raw_settings(EngineContext& engine, Args& args) {
  RawSettings s;
  // Arguments are read in a fixed order and the first error returns, so this order decides which
  // of several bad arguments is reported.
  LW_TRY(s.block, args.take_named<bool>("block"));
  LW_TRY(auto lang, take_named_optional_str(args, "lang"));
  if (lang) s.lang = OptionalStr{std::move(*lang)};
  LW_TRY(s.align, take_named_halign(args));
  LW_TRY(auto syntaxes, take_raw_syntaxes_arg(args));
  if (syntaxes) {
    // Loading needs the engine for file access, which is why this helper takes it and the plain
    // casts do not.
    LW_TRY(RawSyntaxes loaded, load_raw_syntaxes(engine, *syntaxes));
    s.syntaxes = std::move(loaded);
  }
  LW_TRY(auto theme, take_raw_theme_arg(args));
  if (theme) {
    // Only the Set state carries a source, so this test must come before the dereference. Auto and
    // none have nothing to load and are moved over unchanged.
    if (theme->value.state == RawThemeChoice::State::Set) {
      LW_TRY(RawThemeChoice loaded,
             load_raw_theme_cached(engine, Spanned<LoadSource>{*theme->value.source, theme->span}));
      s.theme = std::move(loaded);
    } else {
      s.theme = std::move(theme->value);
    }
  }
  LW_TRY(auto tab, args_named_usize(args, "tab-size"));
  // Clamps before the conversion, since an unsigned value above INT64_MAX would otherwise turn
  // negative: 2^63 becomes INT64_MAX.
  if (tab) s.tab_size = NonNegativeInt{static_cast<int64_t>(std::min<uint64_t>(*tab, INT64_MAX))};
  return s;
}

}  // namespace

SourceResult<Value> RawElem::construct(EngineContext& engine, Args& args) {
  // The text is taken before the settings, so a missing text is reported ahead of a bad setting,
  // and no file is loaded for a call that lacks it.
  auto taken = args.take_positional_value();
  if (!taken) return support::err(args.missing_argument_error("text"));
  auto text = cast_value_to_str(std::move(taken->value));
  // The error points at the text argument's own span, not at the whole call.
  if (!text) return support::err(hinted_error_at(taken->span, std::move(text).error()));
  LW_TRY(RawSettings s, take_raw_settings(engine, args));
  RawElem raw;
  raw.text = RawTextData::of_text(std::move(*text));
  raw.block = s.block;
  raw.lang = std::move(s.lang);
  raw.align = s.align;
  raw.syntaxes = std::move(s.syntaxes);
  raw.theme = std::move(s.theme);
  raw.tab_size = s.tab_size;
  // `lines` is still unset at this point; derive_fields fills it in.
  return make_content(std::move(raw));
}

SourceResult<Styles> RawElem::set(EngineContext& engine, Args& args) {
  LW_TRY(RawSettings s, take_raw_settings(engine, args));
  const ElementRecord& r = element_record<RawElem>();
  Styles out;
  // Only arguments that were given become properties, so a set rule with just a language leaves
  // the other fields to the outer styles, and one without arguments returns an empty list.
  if (s.block) out.push_back(make_property(r, kBlock, *s.block, args.span));
  if (s.lang) out.push_back(make_property(r, kLang, std::move(*s.lang), args.span));
  if (s.align) out.push_back(make_property(r, kAlign, *s.align, args.span));
  if (s.syntaxes) out.push_back(make_property(r, kSyntaxes, std::move(*s.syntaxes), args.span));
  if (s.theme) out.push_back(make_property(r, kTheme, std::move(*s.theme), args.span));
  if (s.tab_size) out.push_back(make_property(r, kTabSize, *s.tab_size, args.span));
  return out;
}

Styles RawElem::show_styles(const ContentRef& elem, const StyleChain& styles) {
  const RawElem& raw = static_cast<const RawElem&>(*elem.header);
  // Built on the first call and reused for later elements.
  static const FontList mono = [] {
    FontList l;
    l.push_back(FontFamily{Str("dejavu sans mono"), std::nullopt});
    return l;
  }();
  Styles out;
  // Overhang and hyphenation are switched off so that characters are not shifted into the margin
  // and no hyphen appears that the source does not contain.
  out.push_back(Style(text_property(text_field::kOverhang, false)));
  out.push_back(Style(text_property(text_field::kLang, Lang{})));
  out.push_back(Style(text_property(text_field::kHyphenate, SmartBool::of(false))));
  out.push_back(Style(text_property(text_field::kSize, TextSize{Length{0, 0.8}})));
  out.push_back(Style(text_property(text_field::kFont, mono)));
  out.push_back(Style(text_property(text_field::kCjkLatinSpacing, CjkLatinSpacing{true})));
  // The element's own `block` decides before the chain's.
  if (*field_get_or_style<&RawElem::block>(raw, styles))
    out.push_back(make_property(element_record<ParElem>(), field_index<ParElem>("justify"), false,
                                kDetachedSpan));
  return out;
}

SourceResult<void> RawElem::derive_fields(Value& elem, EngineContext& engine,
                                          const StyleChain& styles) {
  // Highlighting reads the element, so it runs before the element is made unique and changed.
  EcoVec<Value> lines = highlight_raw_cached(elem, styles, engine.routines);
  // The content may be shared, so a unique copy is needed before writing; otherwise other holders
  // would see the new lines as well.
  RawElem& out = static_cast<RawElem&>(*make_content_unique(elem));
  // The stored hash was made without the new lines and must be dropped, or the changed element
  // would pass for the old one in lookups by hash.
  out.ContentHeader::hash.clear();
  out.lines = ArrayValue{Value::array(std::move(lines))};
  return {};
}

void RawElem::plain_text(const ContentRef& c, std::string& out) {
  // Uses the joined source text and not the highlighted lines, so it works before derive_fields
  // has run.
  out += static_cast<const RawElem&>(*c.header).text.joined().view();
}

const Scope* RawElem::scope() {
  // Built once and never freed, so the returned pointer stays valid. The entry makes the line
  // element reachable as `line` in raw's scope.
  static const Scope* scope = [] {
    auto* s = new Scope;
    scope_define_value(*s, Str("line"), Value::func_element(&element_record<RawLine>()));
    return s;
  }();
  return scope;
}

namespace {

std::string debug_syntaxes(const RawSyntaxes& d) {
  std::string out = "Derived { source: OneOrMultiple([";
  for (size_t i = 0; i < d.source.size(); ++i) out += (i ? ", " : "") + load_source_debug(d.source[i]);
  out += "]), derived: [";
  // Loaded syntaxes appear by type name only; their number still shows how many were derived.
  for (size_t i = 0; i < d.derived.size(); ++i) out += i ? ", RawSyntax" : "RawSyntax";
  return out + "] }";
}

std::string debug_theme(const RawThemeChoice& d) {
  switch (d.state) {
    // Auto and None return here, because the source dereferenced below is there only in the Set
    // state.
    case RawThemeChoice::State::Auto: return "Auto";
    case RawThemeChoice::State::None: return "None";
    case RawThemeChoice::State::Set: break;
  }
  return "Derived { source: " + load_source_debug(*d.source) + ", derived: RawTheme }";
}

}  // namespace

std::string RawElem::debug(const ContentHeader& c) {
  const RawElem& e = static_cast<const RawElem&>(c);
  // Unset fields print as None and set ones are wrapped, so a block flag of true reads Some(true).
  // `show` is the debug function for the field's type.
  auto opt = [](const auto& m, auto show) { return m ? "Some(" + show(*m) + ")" : std::string("None"); };
  std::string out = "RawElem { text: ";
  out += FieldType<RawTextData>::debug(e.text);
  out += ", block: " + opt(e.block, FieldType<bool>::debug);
  out += ", lang: " + opt(e.lang, FieldType<OptionalStr>::debug);
  out += ", align: " + opt(e.align, FieldType<Alignment>::debug);
  out += ", syntaxes: " + opt(e.syntaxes, debug_syntaxes);
  out += ", theme: " + opt(e.theme, debug_theme);
  out += ", tab_size: " + opt(e.tab_size, FieldType<NonNegativeInt>::debug);
  out += ", lines: " + opt(e.lines, FieldType<ArrayValue>::debug);
  return out + " }";
}

}  // namespace orvel::library
