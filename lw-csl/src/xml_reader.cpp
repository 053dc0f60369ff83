#include "xml_reader.h"

namespace lw::csl {

// Only the exact words "true" and "false" are accepted; "1" or "True" is an error.
std::optional<bool> XmlReader::flag(const pugi::xml_node& node, const char* name) {
  static constexpr Choice<bool> kFlags[] = {{"true", true}, {"false", false}};
  return choice(node, name, kFlags);
}

std::optional<std::uint32_t> XmlReader::count(const pugi::xml_node& node, const char* name) {
  auto text = attr(node, name);
  if (!text) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  // The whole text has to be consumed: "12a" stops at the 'a' and is refused. So are an empty
  // value, a sign, a leading space and a number too large for 32 bits.
  if (ec != std::errc() || end != text->data() + text->size() || text->empty()) {
    bad_value(node, name, *text);
    return std::nullopt;
  }
  return value;
}

// Goes through `fail`, which keeps the first message, so a later bad value does not replace an
// earlier one.
void XmlReader::bad_value(const pugi::xml_node& node, const char* name, std::string_view value) {
  fail("unknown value `" + std::string(value) + "` for `" + name + "` of `" + node.name() + "`");
}

void XmlReader::unknown_element(const pugi::xml_node& node) {
  fail("unknown element `" + std::string(node.name()) + "` in `" + node.parent().name() + "`");
}

Formatting XmlReader::formatting(const pugi::xml_node& node) {
  static constexpr Choice<FontStyle> kStyle[] = {
      {"normal", FontStyle::Normal}, {"italic", FontStyle::Italic}, {"oblique", FontStyle::Oblique}};
  static constexpr Choice<FontVariant> kVariant[] = {
      {"normal", FontVariant::Normal}, {"small-caps", FontVariant::SmallCaps}};
  static constexpr Choice<FontWeight> kWeight[] = {
      {"normal", FontWeight::Normal}, {"bold", FontWeight::Bold}, {"light", FontWeight::Light}};
  static constexpr Choice<TextDecoration> kDecoration[] = {
      {"none", TextDecoration::None}, {"underline", TextDecoration::Underline}};
  static constexpr Choice<VerticalAlign> kAlign[] = {{"baseline", VerticalAlign::Baseline},
                                                     {"sup", VerticalAlign::Superscript},
                                                     {"sub", VerticalAlign::Subscript}};
  // Inherit marks an attribute that was not written, which differs from an explicit "normal",
  // "none" or "baseline". A misspelt value ends up as Inherit too, but with the error recorded.
  Formatting f;
  f.font_style = choice(node, "font-style", kStyle).value_or(FontStyle::Inherit);
  f.font_variant = choice(node, "font-variant", kVariant).value_or(FontVariant::Inherit);
  f.font_weight = choice(node, "font-weight", kWeight).value_or(FontWeight::Inherit);
  f.text_decoration = choice(node, "text-decoration", kDecoration).value_or(TextDecoration::Inherit);
  f.vertical_align = choice(node, "vertical-align", kAlign).value_or(VerticalAlign::Inherit);
  return f;
}

TextCase XmlReader::text_case(const pugi::xml_node& node) {
  static constexpr Choice<TextCase> kCases[] = {{"lowercase", TextCase::Lowercase},
                                                {"uppercase", TextCase::Uppercase},
                                                {"capitalize-first", TextCase::CapitalizeFirst},
                                                {"capitalize-all", TextCase::CapitalizeAll},
                                                {"sentence", TextCase::Sentence},
                                                {"title", TextCase::Title}};
  // None has no spelling in the table, so it can only come from leaving the attribute out; writing
  // "none" is an error.
  return choice(node, "text-case", kCases).value_or(TextCase::None);
}

DatePartSpec XmlReader::date_part(const pugi::xml_node& node, StringPool& pool) {
  static constexpr Choice<DatePartName> kNames[] = {
      {"day", DatePartName::Day}, {"month", DatePartName::Month}, {"year", DatePartName::Year}};
  static constexpr Choice<DatePartForm> kForms[] = {
      {"numeric", DatePartForm::Numeric}, {"numeric-leading-zeros", DatePartForm::NumericLeadingZeros},
      {"ordinal", DatePartForm::Ordinal}, {"long", DatePartForm::Long},
      {"short", DatePartForm::Short}};
  DatePartSpec part;
  auto name = choice(node, "name", kNames);
  // `name` is empty both for a missing attribute and for an unknown value. The second has already
  // been reported by `choice`, so only the first is reported here.
  if (!name && !attr(node, "name")) fail("`date-part` needs a `name`");
  // Year merely fills the field after an error; `failed()` is already true by then.
  part.name = name.value_or(DatePartName::Year);
  part.form = choice(node, "form", kForms).value_or(DatePartForm::Default);
  part.formatting = formatting(node);
  part.text_case = text_case(node);
  part.strip_periods = flag(node, "strip-periods").value_or(false);
  if (auto t = attr(node, "prefix")) part.prefix = pool.add(*t);
  if (auto t = attr(node, "suffix")) part.suffix = pool.add(*t);
  if (auto t = attr(node, "range-delimiter")) {
    part.range_delimiter = pool.add(*t);
    // Records that the attribute was present, so an empty delimiter can be told from none at all.
    part.has_range_delimiter = true;
  }
  return part;
}

}  // namespace lw::csl
