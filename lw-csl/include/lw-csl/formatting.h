// The formatting and text-shaping attributes that rendering elements, name
// parts and date parts carry. `Inherit` means the attribute was not written,
// so the surrounding formatting stays in force.
#pragma once

#include <cstdint>

#include "lw-csl/strings.h"

namespace lw::csl {

enum class FontStyle : std::uint8_t { Inherit, Normal, Italic, Oblique };
enum class FontVariant : std::uint8_t { Inherit, Normal, SmallCaps };
enum class FontWeight : std::uint8_t { Inherit, Normal, Bold, Light };
enum class TextDecoration : std::uint8_t { Inherit, None, Underline };
enum class VerticalAlign : std::uint8_t { Inherit, Baseline, Superscript, Subscript };

struct Formatting {
  FontStyle font_style = FontStyle::Inherit;
  FontVariant font_variant = FontVariant::Inherit;
  FontWeight font_weight = FontWeight::Inherit;
  TextDecoration text_decoration = TextDecoration::Inherit;
  VerticalAlign vertical_align = VerticalAlign::Inherit;
};

enum class TextCase : std::uint8_t {
  None, Lowercase, Uppercase, CapitalizeFirst, CapitalizeAll, Sentence, Title
};

enum class Display : std::uint8_t { None, Block, LeftMargin, RightInline, Indent };

// Term forms; `Count` exists for names only.
enum class TermForm : std::uint8_t { Long, Short, Verb, VerbShort, Symbol };

// A date part as a style's `date` element or a locale's date format writes it.
enum class DatePartName : std::uint8_t { Day, Month, Year };
enum class DatePartForm : std::uint8_t {
  Default, Numeric, NumericLeadingZeros, Ordinal, Long, Short
};

struct DatePartSpec {
  DatePartName name = DatePartName::Year;
  DatePartForm form = DatePartForm::Default;
  Formatting formatting;
  TextCase text_case = TextCase::None;
  bool strip_periods = false;
  bool has_range_delimiter = false;
  StrRef prefix, suffix, range_delimiter;
};

}  // namespace lw::csl
