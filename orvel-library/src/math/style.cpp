/*
 * Defines the math functions that restyle their body: weight, slant, alphabet and size. Each one
 * wraps the body in one or two equation properties through styled_with and leaves the content
 * itself as it is; the effect comes when the properties are read back from the style chain. Slant,
 * Alphabet and Sized are templates that hold the shared signature and call, and small name structs
 * supply the texts, keywords and the value to set. The accessors at the end give each function's
 * record to the rest of the library.
 */
#include "orvel-library/math/style.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/math/equation.h"

namespace orvel::library {

namespace {

// Wraps body in a single equation property. Callers name T themselves because it must match the
// field's stored type: a bare false would be deduced as bool, while the slant is read back as
// std::optional<bool>.
template <class T>
Value styled_with(Value body, uint8_t field, T value) {
  Style s = make_property<T>(element_record<EquationElem>(), field, std::move(value), kDetachedSpan);
  return content_styled(std::move(body), *s.property());
}

struct Bold {
  static constexpr std::string_view kKeywords[] = {"mathbf"};
  static constexpr NativeInfo info{.name = "bold",
                                   .title = "Bold",
                                   .docs = "Bold font style in math.",
                                   .qualified_name = "bold",
                                   .source_file = "math/style",
                                   .keywords = kKeywords};
  static auto params() { return std::tuple{Positional<ContentValue>{"body", "The content to style."}}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Content); }
  static SourceResult<Value> call(Call&, ContentValue body) {
    // Bold has a field of its own, apart from slant and alphabet, so bold around a Fraktur letter
    // keeps the Fraktur variant. It only ever sets true, so this function can't switch bold off.
    return styled_with<bool>(std::move(body.v), kEquationBoldField, true);
  }
};

// `italic` and `upright`: the slant as an optional boolean, so that unset
// keeps the per-letter default.
template <class Names>
struct Slant {
  // Everything that differs between the two functions comes from Names. The qualified name repeats
  // the plain one, as it does for the other functions here.
  static constexpr NativeInfo info{.name = Names::kName,
                                   .title = Names::kTitle,
                                   .docs = Names::kDocs,
                                   .qualified_name = Names::kName,
                                   .source_file = "math/style",
                                   .keywords = Names::kKeywords};
  static auto params() { return std::tuple{Positional<ContentValue>{"body", "The content to style."}}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Content); }
  static SourceResult<Value> call(Call&, ContentValue body) {
    // kItalic is a plain bool that becomes a filled optional, so upright stores an explicit false.
    // That is not the same as unset, which leaves the choice to each letter.
    return styled_with<std::optional<bool>>(std::move(body.v), kEquationItalic, Names::kItalic);
  }
};

// With Slant, this makes italic(x) store true in the slant field.
struct ItalicNames {
  static constexpr std::string_view kName = "italic", kTitle = "Italic",
                                    kDocs = "Sets its body in italic math glyphs.";
  static constexpr std::string_view kKeywords[] = {"mathit"};
  static constexpr bool kItalic = true;
};
struct UprightNames {
  static constexpr std::string_view kName = "upright", kTitle = "Upright",
                                    kDocs = "Sets its body in upright math glyphs.";
  static constexpr std::string_view kKeywords[] = {"mathup"};
  // False asks for upright letters outright; differential_content stores the same value for its
  // letter.
  static constexpr bool kItalic = false;
};

// The alphabet functions: the variant is always set, even to the plain
// one, so an outer variant no longer applies inside.
template <class Names>
struct Alphabet {
  // The texts come from Names, so a further alphabet takes a name struct with a kVariant, and an
  // accessor like those at the end.
  static constexpr NativeInfo info{.name = Names::kName,
                                   .title = Names::kTitle,
                                   .docs = Names::kDocs,
                                   .qualified_name = Names::kName,
                                   .source_file = "math/style",
                                   .keywords = Names::kKeywords};
  static auto params() { return std::tuple{Positional<ContentValue>{"body", "The content to style."}}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Content); }
  static SourceResult<Value> call(Call&, ContentValue body) {
    // The variant is passed as a filled optional, since the field is read as
    // std::optional<MathVariant>, where empty means that no variant was chosen.
    return styled_with<std::optional<MathVariant>>(std::move(body.v), kEquationMathVariant,
                                                   Names::kVariant);
  }
};

// The plain alphabet as an explicit choice: in frak(serif(x)) the inner property is nearer to x,
// so x is set in serif.
struct SerifNames {
  static constexpr std::string_view kName = "serif", kTitle = "Serif",
                                    kDocs = "Sets its body in the serif math alphabet, also inside another alphabet.";
  static constexpr std::string_view kKeywords[] = {"mathrm"};
  static constexpr MathVariant kVariant = MathVariant::Serif;
};
struct SansNames {
  static constexpr std::string_view kName = "sans", kTitle = "Sans Serif",
                                    kDocs = "Sets its body in the sans-serif math alphabet.";
  static constexpr std::string_view kKeywords[] = {"mathsf"};
  static constexpr MathVariant kVariant = MathVariant::Sans;
};
// Chancery and roundhand are two separate variants, here and in ScrNames, each with its style name
// among the keywords so it can be found that way. Its value form is "calligraphic".
struct CalNames {
  static constexpr std::string_view kName = "cal", kTitle = "Calligraphic",
                                    kDocs = "Sets its body in the chancery math alphabet.";
  static constexpr std::string_view kKeywords[] = {"mathcal", "chancery"};
  static constexpr MathVariant kVariant = MathVariant::Calligraphic;
};
struct ScrNames {
  static constexpr std::string_view kName = "scr", kTitle = "Script Style",
                                    kDocs = "Sets its body in the roundhand math alphabet.";
  static constexpr std::string_view kKeywords[] = {"mathscr", "roundhand"};
  static constexpr MathVariant kVariant = MathVariant::Script;
};
// The name struct only carries data: frak(x) runs Alphabet's call, which stores
// MathVariant::Fraktur around x.
struct FrakNames {
  static constexpr std::string_view kName = "frak", kTitle = "Fraktur",
                                    kDocs = "Sets its body in the Fraktur math alphabet.";
  static constexpr std::string_view kKeywords[] = {"mathfrak"};
  static constexpr MathVariant kVariant = MathVariant::Fraktur;
};
struct MonoNames {
  static constexpr std::string_view kName = "mono", kTitle = "Monospace",
                                    kDocs = "Sets its body in the monospace math alphabet.";
  static constexpr std::string_view kKeywords[] = {"mathtt"};
  static constexpr MathVariant kVariant = MathVariant::Monospace;
};
// The function is called bb, but the stored variant is DoubleStruck, whose value form is
// "double-struck".
struct BbNames {
  static constexpr std::string_view kName = "bb", kTitle = "Blackboard Bold",
                                    kDocs = "Sets its body in the double-struck math alphabet.";
  static constexpr std::string_view kKeywords[] = {"mathbb"};
  static constexpr MathVariant kVariant = MathVariant::DoubleStruck;
};

// The size functions: the body carries the level and, in front of it,
// whether it is cramped.
template <class Names>
struct Sized {
  static constexpr NativeInfo info{.name = Names::kName,
                                   .title = Names::kTitle,
                                   .docs = Names::kDocs,
                                   .qualified_name = Names::kName,
                                   .source_file = "math/style",
                                   .keywords = Names::kKeywords};
  // The cramped default comes from Names, so it follows the level: script(x) is cramped unless the
  // caller says otherwise, and display(x) is not.
  static auto params() {
    return std::tuple{
        Positional<ContentValue>{"body", "The content to size."},
        NamedOr<bool>{"cramped",
                      "Whether to impose a height restriction for exponents, like regular sub- "
                      "and superscripts do.",
                      [] { return Value::boolean(Names::kCramped); }}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Content); }
  static SourceResult<Value> call(Call&, ContentValue body, bool cramped) {
    // Size and cramping are two fields, so neither overwrites the other: display(x, cramped: true)
    // stores Display and true. Cramping is always written, even as false, so an outer cramped
    // style doesn't reach into the body.
    Value sized = styled_with<MathSize>(std::move(body.v), kEquationMathSize, Names::kSize);
    return styled_with<bool>(std::move(sized), kEquationCramped, cramped);
  }
};

// Fixes the level whatever surrounds it, so display(x) inside a script goes back to Display,
// unlike the relative steps in properties.cpp.
struct DisplayNames {
  static constexpr std::string_view kName = "display", kTitle = "Display Size",
                                    kDocs = "Sets its body at the size of block equations.";
  static constexpr std::string_view kKeywords[] = {"displaystyle"};
  static constexpr MathSize kSize = MathSize::Display;
  static constexpr bool kCramped = false;
};
// Uses MathSize::Text, the level math_size_or_text also falls back to when no size is set.
struct InlineNames {
  static constexpr std::string_view kName = "inline", kTitle = "Inline Size",
                                    kDocs = "Sets its body at the size of inline equations.";
  static constexpr std::string_view kKeywords[] = {"textstyle"};
  static constexpr MathSize kSize = MathSize::Text;
  static constexpr bool kCramped = false;
};
// Cramped by default, which the two larger sizes are not; a caller can pass cramped: false to lift
// it.
struct ScriptNames {
  static constexpr std::string_view kName = "script", kTitle = "Script Size",
                                    kDocs = "Sets its body at the size of first-level scripts.";
  static constexpr std::string_view kKeywords[] = {"scriptstyle"};
  static constexpr MathSize kSize = MathSize::Script;
  static constexpr bool kCramped = true;
};
// The smallest level: a script placed inside it stays at ScriptScript, because
// script_math_size_style goes no lower.
struct SscriptNames {
  static constexpr std::string_view kName = "sscript", kTitle = "Script-Script Size",
                                    kDocs = "Sets its body at the size of scripts on scripts.";
  static constexpr std::string_view kKeywords[] = {"scriptscriptstyle"};
  static constexpr MathSize kSize = MathSize::ScriptScript;
  static constexpr bool kCramped = true;
};

}  // namespace

// Each accessor names one template instance, so its record belongs to that function alone even
// where the code is shared.
const FunctionRecord& math_bold() { return native_record<Bold>(); }
const FunctionRecord& math_italic() { return native_record<Slant<ItalicNames>>(); }
const FunctionRecord& math_upright() { return native_record<Slant<UprightNames>>(); }

// All seven write the same variant field, so when they are nested the innermost one decides.
const FunctionRecord& math_serif() { return native_record<Alphabet<SerifNames>>(); }
const FunctionRecord& math_sans() { return native_record<Alphabet<SansNames>>(); }
const FunctionRecord& math_cal() { return native_record<Alphabet<CalNames>>(); }
const FunctionRecord& math_scr() { return native_record<Alphabet<ScrNames>>(); }
const FunctionRecord& math_frak() { return native_record<Alphabet<FrakNames>>(); }
const FunctionRecord& math_mono() { return native_record<Alphabet<MonoNames>>(); }
const FunctionRecord& math_bb() { return native_record<Alphabet<BbNames>>(); }

// These four set both size and cramping, so the inner of two nested calls settles both for its
// body.
const FunctionRecord& math_display() { return native_record<Sized<DisplayNames>>(); }
const FunctionRecord& math_inline() { return native_record<Sized<InlineNames>>(); }
const FunctionRecord& math_script() { return native_record<Sized<ScriptNames>>(); }
const FunctionRecord& math_sscript() { return native_record<Sized<SscriptNames>>(); }

}  // namespace orvel::library
