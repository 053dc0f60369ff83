// One operator as an `mo`: only the attributes whose values differ from
// what a renderer takes from the operator dictionary and the operator's
// row position.
#include <algorithm>
#include <array>
#include <utility>

#include "mathml/mathml.h"
#include "orvel-html/css.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/style_chain.h"

namespace orvel::html {

namespace lib = library;
using utils::pico_constant;

namespace {

// What a renderer assumes for an operator of one category when no attribute says otherwise; the
// spaces are in em. mathml_operator compares the engine's values with one such entry and writes
// the differences.
struct DictionaryEntry {
  double lspace, rspace;
  bool stretchy, symmetric, largeop, movablelimits;
};

// Eighteenths of an em: 5.0 / 18 is about 0.2778. mathml_operator compares with an exact `!=`, so
// a spacing that differs from these even in its last bit is written out as an attribute.
constexpr double k5 = 5.0 / 18, k4 = 4.0 / 18, k3 = 3.0 / 18;

// By category: Default, ForceDefault, then A to M.
constexpr std::array<DictionaryEntry, 15> kEntries = {{
    {k5, k5, false, false, false, false},
    {k5, k5, false, false, false, false},
    {k5, k5, true, false, false, false},
    {k4, k4, false, false, false, false},
    {k3, k3, false, false, false, false},
    {0, 0, false, false, false, false},
    {0, 0, false, false, false, false},
    {0, 0, true, true, false, false},
    {0, 0, true, true, false, false},
    {k3, k3, false, true, true, false},
    {0, 0, true, false, false, false},
    {k3, k3, false, true, true, true},
    {0, 0, false, false, false, false},
    {k3, 0, false, false, false, false},
    {0, k3, false, false, false, false},
}};

// Both ends belong to the range; a single character has `first` equal to `last`.
struct Range {
  char32_t first, last;
};
// Must stay ordered by `first` and free of overlaps, since is_fence examines a single candidate
// range. The static_assert below checks the other two tables, so the order here has to be kept by
// hand.
constexpr std::array<Range, 16> kFences = {{
    {0x28, 0x29}, {0x5B, 0x5B}, {0x5D, 0x5D}, {0x7B, 0x7D}, {0x331, 0x331}, {0x2016, 0x2016},
    {0x2018, 0x2019}, {0x201C, 0x201D}, {0x2308, 0x230B}, {0x2329, 0x232A}, {0x2772, 0x2773},
    {0x27E6, 0x27EF}, {0x2980, 0x2980}, {0x2983, 0x2999}, {0x29D8, 0x29DB}, {0x29FC, 0x29FD},
}};
constexpr std::array<char32_t, 3> kSeparators = {0x2C, 0x3B, 0x2063};
// Characters that stretch along the inline axis (arrows, bars, braces
// over and under); U+1EEF0 and U+1EEF1 besides.
constexpr std::array<uint16_t, 244> kInlineAxis = {
    0x003D, 0x005E, 0x005F, 0x007E, 0x00AF, 0x02C6, 0x02C7, 0x02C9, 0x02CD, 0x02DC, 0x02F7, 0x0302,
    0x0332, 0x203E, 0x20D0, 0x20D1, 0x20D6, 0x20D7, 0x20E1, 0x2190, 0x2192, 0x2194, 0x2198, 0x2199,
    0x219A, 0x219B, 0x219C, 0x219D, 0x219E, 0x21A0, 0x21A2, 0x21A3, 0x21A4, 0x21A6, 0x21A9, 0x21AA,
    0x21AB, 0x21AC, 0x21AD, 0x21AE, 0x21B4, 0x21B9, 0x21BC, 0x21BD, 0x21C0, 0x21C1, 0x21C4, 0x21C6,
    0x21C7, 0x21C9, 0x21CB, 0x21CC, 0x21CD, 0x21CE, 0x21CF, 0x21D0, 0x21D2, 0x21D4, 0x21DA, 0x21DB,
    0x21DC, 0x21DD, 0x21E0, 0x21E2, 0x21E4, 0x21E5, 0x21E6, 0x21E8, 0x21F0, 0x21F4, 0x21F6, 0x21F7,
    0x21F8, 0x21F9, 0x21FA, 0x21FB, 0x21FC, 0x21FD, 0x21FE, 0x21FF, 0x2322, 0x2323, 0x23B4, 0x23B5,
    0x23DC, 0x23DD, 0x23DE, 0x23DF, 0x23E0, 0x23E1, 0x2500, 0x2794, 0x2799, 0x279B, 0x279C, 0x279D,
    0x279E, 0x279F, 0x27A0, 0x27A1, 0x27A5, 0x27A6, 0x27A8, 0x27A9, 0x27AA, 0x27AB, 0x27AC, 0x27AD,
    0x27AE, 0x27AF, 0x27B1, 0x27B3, 0x27B5, 0x27B8, 0x27BA, 0x27BB, 0x27BC, 0x27BD, 0x27BE, 0x27F4,
    0x27F5, 0x27F6, 0x27F7, 0x27F8, 0x27F9, 0x27FA, 0x27FB, 0x27FC, 0x27FD, 0x27FE, 0x27FF, 0x2900,
    0x2901, 0x2902, 0x2903, 0x2904, 0x2905, 0x2906, 0x2907, 0x290C, 0x290D, 0x290E, 0x290F, 0x2910,
    0x2911, 0x2914, 0x2915, 0x2916, 0x2917, 0x2918, 0x2919, 0x291A, 0x291B, 0x291C, 0x291D, 0x291E,
    0x291F, 0x2920, 0x2942, 0x2943, 0x2944, 0x2945, 0x2946, 0x2947, 0x2948, 0x294A, 0x294B, 0x294E,
    0x2950, 0x2952, 0x2953, 0x2956, 0x2957, 0x295A, 0x295B, 0x295E, 0x295F, 0x2962, 0x2964, 0x2966,
    0x2967, 0x2968, 0x2969, 0x296A, 0x296B, 0x296C, 0x296D, 0x2970, 0x2971, 0x2972, 0x2973, 0x2974,
    0x2975, 0x297C, 0x297D, 0x2B04, 0x2B05, 0x2B0C, 0x2B30, 0x2B31, 0x2B32, 0x2B33, 0x2B34, 0x2B35,
    0x2B36, 0x2B37, 0x2B38, 0x2B39, 0x2B3A, 0x2B3B, 0x2B3C, 0x2B3D, 0x2B3E, 0x2B40, 0x2B41, 0x2B42,
    0x2B43, 0x2B44, 0x2B45, 0x2B46, 0x2B47, 0x2B48, 0x2B49, 0x2B4A, 0x2B4B, 0x2B4C, 0x2B60, 0x2B62,
    0x2B64, 0x2B6A, 0x2B6C, 0x2B70, 0x2B72, 0x2B7A, 0x2B7C, 0x2B80, 0x2B82, 0x2B84, 0x2B86, 0x2B95,
    0xFE35, 0xFE36, 0xFE37, 0xFE38,
};

// The strict `<` rejects duplicates as well as disorder. std::binary_search depends on the order,
// so a misplaced entry stops the build instead of making lookups miss.
template <class A>
constexpr bool sorted_unique(const A& a) {
  for (size_t i = 1; i < a.size(); ++i)
    if (!(a[i - 1] < a[i])) return false;
  return true;
}
static_assert(sorted_unique(kInlineAxis) && sorted_unique(kSeparators));

// The one character of `text`, or nothing.
std::optional<char32_t> single_char(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto b = static_cast<unsigned char>(text[0]);
  const size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  // The lead byte fixes the length, and the text must have exactly that many bytes. A base
  // followed by a combining mark is therefore no single character.
  if (len == 0 || len != text.size()) return std::nullopt;
  // The shifted mask strips the length bits: for E2 88 9A, `len` is 3 and 0xE2 & 0x0F is 2. The
  // loop then appends six bits per byte, giving 0x88 and finally 0x221A.
  char32_t c = len == 1 ? b : (b & (0x7F >> len));
  for (size_t i = 1; i < len; ++i) {
    const auto n = static_cast<unsigned char>(text[i]);
    if ((n & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (n & 0x3F);
  }
  return c;
}

// The three sets take the operator's one character, decoded once.
bool is_fence(std::string_view text, std::optional<char32_t> c) {
  // Two characters leave `c` empty, so this text has to be matched before the test for a missing
  // character.
  if (text == "||") return true;
  if (!c) return false;
  // Finds the first range that starts after the character; the one before it is the only range
  // that can contain it. For 0x29 that is 0x28 to 0x29, a hit; for 0x5C it is 0x5B alone, which
  // ends too early. At begin() there is no range before, hence the extra test.
  auto it = std::upper_bound(kFences.begin(), kFences.end(), *c,
                             [](char32_t x, const Range& r) { return x < r.first; });
  return it != kFences.begin() && *c <= (it - 1)->last;
}

bool is_separator(std::optional<char32_t> c) {
  return c && std::binary_search(kSeparators.begin(), kSeparators.end(), *c);
}

bool is_inline_axis(std::optional<char32_t> c) {
  if (!c) return false;
  // These two do not fit the 16-bit table, so they are compared directly.
  if (*c == 0x1EEF0 || *c == 0x1EEF1) return true;
  // The bound must come before the narrowing cast: 0x1003D would otherwise be cut to 0x003D and
  // pass for an equals sign.
  return *c <= 0xFFFF &&
         std::binary_search(kInlineAxis.begin(), kInlineAxis.end(), static_cast<uint16_t>(*c));
}

// The form a renderer infers when the `mo` has no `form`: prefix for the first of a row, postfix
// for the last, infix otherwise. Positions 0 to 2 already are forms and pass through;
// encode_fenced and encode_script use 1 and 2 that way.
uint8_t default_form(RowPosition position) {
  switch (position) {
    case 0: case 1: case 2: return position;
    case kRowFirst: return 1;
    case kRowLast: return 2;
    default: return 0;
  }
}

std::string em_length_text(double em) {
  std::string out;
  write_shortest(out, em);
  out += "em";
  return out;
}

// Indexed by the numeric form, so the order must match OperatorForm.
constexpr std::array<std::string_view, 3> kFormNames = {"infix", "prefix", "postfix"};

}  // namespace

StretchSettings stretch_settings_of(const math::GlyphItem& glyph) {
  // The automatic request of a large operator in display size asks for
  // its display variant, not for a stretch.
  auto side = [](const math::StretchRequest& r) -> std::optional<StretchSide> {
    // No value here ends up as "not stretchy" in mathml_operator, which then writes
    // stretchy="false" if the dictionary entry stretches by default.
    if (!r.present() || !r.explicit_) return std::nullopt;
    return StretchSide{true, r.size};
  };
  return StretchSettings{side(glyph.h_stretch), side(glyph.v_stretch)};
}

Value mathml_operator(std::string_view text, lib::SpanBits span, MathmlContext& ctx,
                      const math::MathComponent& item, RowPosition position, OperatorFlags flags,
                      const std::optional<StretchSettings>& stretch) {
  std::optional<double> lspace = item.lspace, rspace = item.rspace;
  bool has_limits = false;
  // The exchange empties ctx.pending, so the values serve one operator and do not leak into the
  // next. They must replace the item's own before the form and spacing below are worked out from
  // them.
  if (std::optional<PendingOperator> pending = std::exchange(ctx.pending, std::nullopt)) {
    lspace = pending->lspace;
    rspace = pending->rspace;
    has_limits = pending->has_limits;
    position = pending->position;
  }
  uint8_t form = flags.form;
  // The first item of a line or alignment segment: the column before it
  // ended at the alignment point, so it is spaced as an infix operator
  // with its right space on both sides.
  if (item.suppress_lspace) {
    // Runs after the pending values are taken, so the right space copied is the one in force. With
    // `rspace` at 5/18, both sides become 5/18; and if the position implies prefix, form="infix"
    // is written as well.
    form = 0;
    lspace = rspace;
  }
  const uint8_t implied = default_form(position);
  const uint8_t lookup_form = form != kNoForm ? form : implied;
  // A form equal to the implied one is left out, as is a missing one; in both cases the renderer
  // arrives at `lookup_form` by itself.
  const bool write_form = form != kNoForm && form != implied;

  auto category = [&](uint8_t f) {
    return static_cast<uint8_t>(mathml_operator_category(text, static_cast<OperatorForm>(f)));
  };
  uint8_t index = category(lookup_form);
  // Without a `form` attribute a renderer that finds no entry tries infix, postfix and prefix in
  // turn, and this loop does the same. An explicit form rules that out. ForceDefault has the same
  // values as Default but index 1, so an infix "|" stops here and does not pick up the entry of
  // another form. If nothing is found, `index` ends at 0.
  if (index == 0 && !write_form)
    for (uint8_t f : {0, 2, 1})
      if ((index = category(f)) != 0) break;
  const DictionaryEntry& entry = kEntries[index];

  // A renderer spaces a solidus by its own rules; the engine's spacing is
  // always spelled out.
  const bool solidus = text == "/" && lookup_form == 0;
  // A missing space counts as zero, so it is still written where the entry has space: an operator
  // of entry 0 without spacing gets both attributes.
  const double l = lspace.value_or(0), r = rspace.value_or(0);
  const bool write_l = solidus || l != entry.lspace;
  const bool write_r = solidus || r != entry.rspace;
  const std::optional<char32_t> single = single_char(text);
  const bool write_fence = flags.fence != is_fence(text, single);
  const bool write_separator = flags.separator != is_separator(single);
  const bool write_largeop = flags.largeop != entry.largeop;
  // In compact style a renderer moves the limits of such operators to the side. When the engine
  // has set them above and below, that must be switched off; in display style they stay there
  // anyway.
  const bool fixed_limits = has_limits && ctx.style.compact && entry.movablelimits;

  const bool inline_axis = is_inline_axis(single);
  std::optional<StretchSide> side;
  // The character, not the request, selects the axis: an arrow to the right reads the inline side
  // and a parenthesis the block side. A request on the other axis is ignored.
  if (stretch) side = inline_axis ? stretch->inline_axis : stretch->block_axis;
  const bool stretchy = side && side->stretchy;
  // Symmetry about the math axis matters for vertical growth only, so inline stretching does not
  // ask for it.
  const bool write_symmetric = stretchy && !inline_axis && !entry.symmetric;
  std::optional<std::string> size;
  if (stretchy && side->size) {
    const lib::Rel& s = *side->size;
    // A plain 100% with no added length is no departure, so no `minsize` is written; a ratio of
    // 1.5 or any added length is.
    if (!(s.ratio.v == 1 && s.len.abs == 0 && s.len.em == 0)) {
      std::string text_size;
      css_rel_length(s, text_size);
      size = std::move(text_size);
    }
  }

  lib::HtmlAttrs attrs;
  auto push = [&](std::string_view name, std::string value) {
    attrs.push(pico_constant(name), lib::Str(std::move(value)));
  };
  auto truth = [](bool b) { return std::string(b ? "true" : "false"); };
  if (write_form) push("form", std::string(kFormNames[lookup_form]));
  if (write_fence) push("fence", truth(flags.fence));
  if (write_separator) push("separator", truth(flags.separator));
  if (write_l) push("lspace", em_length_text(l));
  if (write_r) push("rspace", em_length_text(r));
  // Works in both directions: a parenthesis that must keep its size gets "false", and a character
  // the dictionary does not stretch gets "true".
  if (stretchy != entry.stretchy) push("stretchy", truth(stretchy));
  if (write_symmetric) push("symmetric", "true");
  // The engine's size is one the operator must reach.
  if (size) push("minsize", std::move(*size));
  if (write_largeop) push("largeop", truth(flags.largeop));
  if (fixed_limits) push("movablelimits", "false");

  Value body = lib::text_element_content(lib::Str(text));
  body.set_span(span);
  lib::Styles suffix = lib::style_chain_suffix(item.styles, ctx.applied_links);
  // The styles wrap the text inside the `mo`, so the element itself stays outermost here.
  if (!suffix.empty()) body = lib::style_content(std::move(body), std::move(suffix));
  // Left empty when nothing departs from the defaults, so that the result is a bare `mo` without
  // an attribute list.
  std::optional<lib::HtmlAttrs> maybe;
  if (!attrs.list.empty()) maybe = std::move(attrs);
  return lib::pack_html_elem(pico_constant("mo"), std::move(maybe),
                             lib::OptionalContent(lib::ContentValue{std::move(body)}), std::nullopt,
                             std::nullopt);
}

}  // namespace orvel::html
