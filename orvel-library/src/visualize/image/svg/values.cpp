/*
 * Reads SVG and CSS attribute values: numbers, lengths, colours, transforms and url references.
 * The take_ functions consume a value from the front of a view and leave the rest, and the list
 * parsers call them in a loop with skip_comma_space between values. The parse_ functions build on
 * these, trim their input and return nullopt when it does not fit, so a list with one bad entry
 * fails as a whole. Lengths keep their unit until resolve_length turns them into user units with
 * the font size and viewport of the caller's context.
 */
#include "values.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace orvel::library::svg {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The result is a view into the same characters, so it lives only as long as they do.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The extent of the number is scanned by hand, which keeps out forms that strtod alone would take,
// such as "inf" or hexadecimal. "-.5" and "5." are numbers, "." is not. On failure the view is
// left as it was; on success only the number is removed, so "10-5" reads as 10 and then -5.
std::optional<double> take_number(std::string_view& s) {
  size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && is_digit(s[i])) ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  // An exponent only when digits follow: "2em" is 2 and a unit.
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < n && is_digit(s[j])) {
      while (j < n && is_digit(s[j])) ++j;
      i = j;
    }
  }
  // Copied because strtod needs a terminating zero, which a view does not promise.
  std::string text(s.substr(0, i));
  double v = std::strtod(text.c_str(), nullptr);
  // An overflowing value such as "1e999" comes back infinite and is refused.
  if (!std::isfinite(v)) return std::nullopt;
  s.remove_prefix(i);
  return v;
}

void skip_comma_space(std::string_view& s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  // At most one comma is skipped. In "1,,2" the second comma stays, and the next take_number fails
  // on it.
  if (!s.empty() && s.front() == ',') s.remove_prefix(1);
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
}

std::optional<double> parse_number(std::string_view s) {
  s = trim(s);
  auto v = take_number(s);
  // Text left after the number makes the whole value invalid, so "5px" is refused here.
  if (!v || !s.empty()) return std::nullopt;
  return v;
}

namespace {

std::optional<Length::Unit> unit_of(std::string_view u) {
  using U = Length::Unit;
  std::string l = ascii_lower(u);
  // A bare number is valid and has no unit, which is different from an unknown unit, reported as
  // nullopt.
  if (l.empty()) return U::None;
  static constexpr std::pair<std::string_view, U> kUnits[] = {
      {"px", U::Px}, {"pt", U::Pt}, {"pc", U::Pc}, {"mm", U::Mm}, {"cm", U::Cm},
      {"in", U::In}, {"em", U::Em}, {"ex", U::Ex}, {"%", U::Percent}};
  for (auto [name, unit] : kUnits)
    if (l == name) return unit;
  return std::nullopt;
}

// The number is removed before the unit is checked, so after an unknown unit the view has already
// lost its number. The callers here give up at that point and do not read on.
std::optional<Length> take_length(std::string_view& s) {
  auto v = take_number(s);
  if (!v) return std::nullopt;
  size_t i = 0;
  while (i < s.size() && (std::isalpha(static_cast<unsigned char>(s[i])) || s[i] == '%')) ++i;
  auto unit = unit_of(s.substr(0, i));
  if (!unit) return std::nullopt;
  s.remove_prefix(i);
  return Length{*v, *unit};
}

}  // namespace

std::optional<Length> parse_length(std::string_view s) {
  s = trim(s);
  auto l = take_length(s);
  if (!l || !s.empty()) return std::nullopt;
  return l;
}

// Empty or blank input gives an empty list and not a failure.
std::optional<std::vector<Length>> parse_length_list(std::string_view s) {
  std::vector<Length> out;
  s = trim(s);
  while (!s.empty()) {
    auto l = take_length(s);
    if (!l) return std::nullopt;
    out.push_back(*l);
    skip_comma_space(s);
  }
  return out;
}

// Absolute units go by 96 user units to the inch: 72pt is 72 * 4 / 3 = 96. An ex counts as half an
// em. A percentage takes the viewport's width or height by axis, and for other lengths the root
// mean square of both: 10% in a 300 by 400 viewport is about 35.36.
double resolve_length(const Length& l, const LengthContext& ctx, LengthAxis axis) {
  using U = Length::Unit;
  switch (l.unit) {
    case U::None:
    case U::Px: return l.value;
    case U::Pt: return l.value * 4.0 / 3.0;
    case U::Pc: return l.value * 16.0;
    case U::Mm: return l.value * 96.0 / 25.4;
    case U::Cm: return l.value * 96.0 / 2.54;
    case U::In: return l.value * 96.0;
    case U::Em: return l.value * ctx.font_size;
    case U::Ex: return l.value * ctx.font_size / 2;
    case U::Percent: {
      double base = axis == LengthAxis::X   ? ctx.viewport_width
                    : axis == LengthAxis::Y ? ctx.viewport_height
                                            : std::sqrt((ctx.viewport_width * ctx.viewport_width +
                                                         ctx.viewport_height * ctx.viewport_height) /
                                                        2);
      return l.value / 100 * base;
    }
  }
  return l.value;
}

namespace {

// Names must be lower case and in ascending order, since parse_color lowers its input and searches
// by halving.
struct NamedColor {
  const char* name;
  uint32_t rgb;
};

// The CSS colour keywords, sorted for binary search.
constexpr NamedColor kNamed[] = {
    {"aliceblue", 0xf0f8ff}, {"antiquewhite", 0xfaebd7}, {"aqua", 0x00ffff}, {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff}, {"beige", 0xf5f5dc}, {"bisque", 0xffe4c4}, {"black", 0x000000},
    {"blanchedalmond", 0xffebcd}, {"blue", 0x0000ff}, {"blueviolet", 0x8a2be2}, {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887}, {"cadetblue", 0x5f9ea0}, {"chartreuse", 0x7fff00}, {"chocolate", 0xd2691e},
    {"coral", 0xff7f50}, {"cornflowerblue", 0x6495ed}, {"cornsilk", 0xfff8dc}, {"crimson", 0xdc143c},
    {"cyan", 0x00ffff}, {"darkblue", 0x00008b}, {"darkcyan", 0x008b8b}, {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9}, {"darkgreen", 0x006400}, {"darkgrey", 0xa9a9a9}, {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b}, {"darkolivegreen", 0x556b2f}, {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc}, {"darkred", 0x8b0000}, {"darksalmon", 0xe9967a}, {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b}, {"darkslategray", 0x2f4f4f}, {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1}, {"darkviolet", 0x9400d3}, {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff}, {"dimgray", 0x696969}, {"dimgrey", 0x696969}, {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222}, {"floralwhite", 0xfffaf0}, {"forestgreen", 0x228b22}, {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc}, {"ghostwhite", 0xf8f8ff}, {"gold", 0xffd700}, {"goldenrod", 0xdaa520},
    {"gray", 0x808080}, {"green", 0x008000}, {"greenyellow", 0xadff2f}, {"grey", 0x808080},
    {"honeydew", 0xf0fff0}, {"hotpink", 0xff69b4}, {"indianred", 0xcd5c5c}, {"indigo", 0x4b0082},
    {"ivory", 0xfffff0}, {"khaki", 0xf0e68c}, {"lavender", 0xe6e6fa}, {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00}, {"lemonchiffon", 0xfffacd}, {"lightblue", 0xadd8e6}, {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff}, {"lightgoldenrodyellow", 0xfafad2}, {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90}, {"lightgrey", 0xd3d3d3}, {"lightpink", 0xffb6c1}, {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa}, {"lightskyblue", 0x87cefa}, {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899}, {"lightsteelblue", 0xb0c4de}, {"lightyellow", 0xffffe0},
    {"lime", 0x00ff00}, {"limegreen", 0x32cd32}, {"linen", 0xfaf0e6}, {"magenta", 0xff00ff},
    {"maroon", 0x800000}, {"mediumaquamarine", 0x66cdaa}, {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3}, {"mediumpurple", 0x9370db}, {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee}, {"mediumspringgreen", 0x00fa9a}, {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585}, {"midnightblue", 0x191970}, {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1}, {"moccasin", 0xffe4b5}, {"navajowhite", 0xffdead}, {"navy", 0x000080},
    {"oldlace", 0xfdf5e6}, {"olive", 0x808000}, {"olivedrab", 0x6b8e23}, {"orange", 0xffa500},
    {"orangered", 0xff4500}, {"orchid", 0xda70d6}, {"palegoldenrod", 0xeee8aa}, {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee}, {"palevioletred", 0xdb7093}, {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9}, {"peru", 0xcd853f}, {"pink", 0xffc0cb}, {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6}, {"purple", 0x800080}, {"rebeccapurple", 0x663399}, {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f}, {"royalblue", 0x4169e1}, {"saddlebrown", 0x8b4513}, {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460}, {"seagreen", 0x2e8b57}, {"seashell", 0xfff5ee}, {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0}, {"skyblue", 0x87ceeb}, {"slateblue", 0x6a5acd}, {"slategray", 0x708090},
    {"slategrey", 0x708090}, {"snow", 0xfffafa}, {"springgreen", 0x00ff7f}, {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c}, {"teal", 0x008080}, {"thistle", 0xd8bfd8}, {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0}, {"violet", 0xee82ee}, {"wheat", 0xf5deb3}, {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5}, {"yellow", 0xffff00}, {"yellowgreen", 0x9acd32},
};

SvgColor from_rgb(uint32_t rgb) {
  return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Short forms repeat each digit, which is the same as multiplying by 17: "#f80" gives 255, 136, 0.
// With 4 or 8 digits the last one or two are alpha, so "#ff000080" has alpha 128 / 255, about 0.5.
// Other digit counts, none included, are refused.
std::optional<ParsedColor> parse_hex(std::string_view h) {
  std::vector<int> d;
  for (char c : h) {
    int v = hex_digit(c);
    if (v < 0) return std::nullopt;
    d.push_back(v);
  }
  auto byte = [&](size_t i) { return static_cast<uint8_t>(d[i] * 16 + d[i + 1]); };
  auto nibble = [&](size_t i) { return static_cast<uint8_t>(d[i] * 17); };
  switch (d.size()) {
    case 3: return ParsedColor{{nibble(0), nibble(1), nibble(2)}, 1};
    case 4: return ParsedColor{{nibble(0), nibble(1), nibble(2)}, nibble(3) / 255.0};
    case 6: return ParsedColor{{byte(0), byte(2), byte(4)}, 1};
    case 8: return ParsedColor{{byte(0), byte(2), byte(4)}, byte(6) / 255.0};
    default: return std::nullopt;
  }
}

// Clamped before the cast, as 300 would otherwise wrap to 44.
uint8_t channel(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

// One channel of an HSL colour, with t the hue in turns shifted for that channel. The value climbs
// from p to q over the first sixth of the turn, holds q up to one half, falls back to p by two
// thirds and stays there. The wrap adds or takes off one turn at most, so t must lie between -1
// and 2; parse_color passes a hue in [0, 1) moved by a third at most.
double hue_to_rgb(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

// The arguments of rgb(), hsl() and their alpha forms: numbers or
// percentages, separated by commas, blanks or (before the alpha) "/".
std::optional<std::vector<Length>> function_args(std::string_view inner) {
  std::vector<Length> out;
  std::string_view s = trim(inner);
  while (!s.empty()) {
    auto v = take_number(s);
    if (!v) return std::nullopt;
    Length l{*v, Length::Unit::None};
    if (!s.empty() && s.front() == '%') {
      l.unit = Length::Unit::Percent;
      s.remove_prefix(1);
    } else {
      // Hue units are degrees by default; "deg" is accepted.
      if (s.starts_with("deg")) s.remove_prefix(3);
    }
    out.push_back(l);
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    if (!s.empty() && (s.front() == ',' || s.front() == '/')) s.remove_prefix(1);
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  }
  return out;
}

// Both 0.5 and 50% give 0.5, and values outside 0 to 1 are clamped.
double alpha_of(const Length& l) {
  double a = l.unit == Length::Unit::Percent ? l.value / 100 : l.value;
  return std::clamp(a, 0.0, 1.0);
}

}  // namespace

std::optional<ParsedColor> parse_color(std::string_view s) {
  s = trim(s);
  if (s.empty()) return std::nullopt;
  if (s.front() == '#') return parse_hex(s.substr(1));
  std::string lower = ascii_lower(s);
  if (lower == "transparent") return ParsedColor{{0, 0, 0}, 0};
  size_t open = lower.find('(');
  if (open != std::string::npos && lower.back() == ')') {
    std::string fn = std::string(trim(std::string_view(lower).substr(0, open)));
    // The length leaves out both brackets: "rgb(1,2,3)" has 10 characters with the bracket at 3,
    // so 10 - 3 - 2 = 5 are taken, "1,2,3". The lowered copy is passed, which is why function_args
    // need only know "deg" in lower case.
    auto args = function_args(std::string_view(lower).substr(open + 1, lower.size() - open - 2));
    if (!args || (args->size() != 3 && args->size() != 4)) return std::nullopt;
    const auto& a = *args;
    double alpha = a.size() == 4 ? alpha_of(a[3]) : 1;
    if (fn == "rgb" || fn == "rgba") {
      auto comp = [](const Length& l) {
        // 50% becomes 127.5, which channel rounds to 128.
        return channel(l.unit == Length::Unit::Percent ? l.value * 255 / 100 : l.value);
      };
      return ParsedColor{{comp(a[0]), comp(a[1]), comp(a[2])}, alpha};
    }
    if (fn == "hsl" || fn == "hsla") {
      // The remainder keeps the sign of the hue, so -90 stays -90 and the next line turns it into
      // 270.
      double h = std::fmod(a[0].value, 360.0);
      if (h < 0) h += 360;
      h /= 360;
      double sat = std::clamp(a[1].value / 100, 0.0, 1.0), light = std::clamp(a[2].value / 100, 0.0, 1.0);
      // q is the largest channel value and p the smallest. For hsl(120, 100%, 50%) q is 1 and p is
      // 0; red is looked up at 2/3 and gives 0, green at 1/3 gives 1, blue at 0 gives 0, so the
      // colour is pure green.
      double q = light < 0.5 ? light * (1 + sat) : light + sat - light * sat;
      double p = 2 * light - q;
      return ParsedColor{{channel(hue_to_rgb(p, q, h + 1.0 / 3) * 255), channel(hue_to_rgb(p, q, h) * 255),
                          channel(hue_to_rgb(p, q, h - 1.0 / 3) * 255)},
                         alpha};
    }
    return std::nullopt;
  }
  const NamedColor* end = std::end(kNamed);
  const NamedColor* it = std::lower_bound(std::begin(kNamed), end, lower,
                                          [](const NamedColor& c, const std::string& k) { return c.name < k; });
  // The search stops at the first name not less than the key, so equality must still be checked:
  // "blu" lands on "blue".
  if (it != end && lower == it->name) return ParsedColor{from_rgb(it->rgb), 1};
  return std::nullopt;
}

// Reads a list such as "translate(10,0) scale(2)" into one matrix. An unknown name, a wrong number
// of arguments or a missing bracket fails the whole list.
std::optional<SvgTransform> parse_transform(std::string_view s) {
  SvgTransform total;
  s = trim(s);
  while (!s.empty()) {
    size_t open = s.find('(');
    if (open == std::string_view::npos) return std::nullopt;
    std::string name(trim(s.substr(0, open)));
    size_t close = s.find(')', open);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view inner = s.substr(open + 1, close - open - 1);
    std::vector<double> a;
    inner = trim(inner);
    while (!inner.empty()) {
      auto v = take_number(inner);
      if (!v) return std::nullopt;
      a.push_back(*v);
      skip_comma_space(inner);
    }
    SvgTransform t;
    constexpr double kDeg = 3.14159265358979323846 / 180;
    if (name == "matrix" && a.size() == 6) {
      // The six values are two columns and an offset: x' = a*x + c*y + e and y' = b*x + d*y + f.
      // The rotations and skews below fill the same layout.
      t = {a[0], a[1], a[2], a[3], a[4], a[5]};
    } else if (name == "translate" && (a.size() == 1 || a.size() == 2)) {
      t = SvgTransform::translate(a[0], a.size() == 2 ? a[1] : 0);
    } else if (name == "scale" && (a.size() == 1 || a.size() == 2)) {
      // A single factor scales both axes, whereas a single translate value leaves y at 0.
      t = SvgTransform::scale(a[0], a.size() == 2 ? a[1] : a[0]);
    } else if (name == "rotate" && (a.size() == 1 || a.size() == 3)) {
      double c = std::cos(a[0] * kDeg), sn = std::sin(a[0] * kDeg);
      t = {c, sn, -sn, c, 0, 0};
      if (a.size() == 3) {
        // Rotation about a point: move the point to the origin, turn, and move it back, so that
        // the point itself stays fixed.
        t = svg_transform_then(SvgTransform::translate(-a[1], -a[2]), t);
        t = svg_transform_then(t, SvgTransform::translate(a[1], a[2]));
      }
    } else if (name == "skewX" && a.size() == 1) {
      t = {1, 0, std::tan(a[0] * kDeg), 1, 0, 0};
    } else if (name == "skewY" && a.size() == 1) {
      t = {1, std::tan(a[0] * kDeg), 0, 1, 0, 0};
    } else {
      return std::nullopt;
    }
    // Later transforms in the list apply first.
    total = svg_transform_then(t, total);
    s = s.substr(close + 1);
    skip_comma_space(s);
  }
  return total;
}

// As with lengths, blank input is an empty list, while one unreadable entry discards all the
// values.
std::optional<std::vector<double>> parse_number_list(std::string_view s) {
  std::vector<double> out;
  s = trim(s);
  while (!s.empty()) {
    auto v = take_number(s);
    if (!v) return std::nullopt;
    out.push_back(*v);
    skip_comma_space(s);
  }
  return out;
}

// Reads a reference to an element of the same document: "url(#a) red" returns "a" and sets rest to
// "red", which lets the caller read a fallback. Quotes around the target are optional. Both
// results are views into the input and must not outlive it.
std::optional<std::string_view> parse_url_ref(std::string_view s, std::string_view* rest) {
  s = trim(s);
  if (!s.starts_with("url(")) return std::nullopt;
  size_t close = s.find(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view inner = trim(s.substr(4, close - 4));
  if (inner.size() >= 2 && (inner.front() == '\'' || inner.front() == '"') && inner.back() == inner.front())
    inner = trim(inner.substr(1, inner.size() - 2));
  // Set before the "#" check, so the caller gets the text after the bracket even when the target
  // is refused.
  if (rest) *rest = trim(s.substr(close + 1));
  if (!inner.starts_with("#")) return std::nullopt;
  return inner.substr(1);
}

}  // namespace orvel::library::svg

namespace orvel::library {

// The order of the arguments matters, because m's offset passes through n before n's own is added.
// Moving by 3 and then scaling by 2 gives an offset of 6; scaling first and then moving gives 3.
SvgTransform svg_transform_then(const SvgTransform& m, const SvgTransform& n) {
  // n * m: apply m, then n.
  return {n.a * m.a + n.c * m.b,       n.b * m.a + n.d * m.b,       n.a * m.c + n.c * m.d,
          n.b * m.c + n.d * m.d,       n.a * m.e + n.c * m.f + n.e, n.b * m.e + n.d * m.f + n.f};
}

}  // namespace orvel::library
