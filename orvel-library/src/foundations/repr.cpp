/*
 * Turns a value of the language into text that reads like source code. repr_string picks a helper
 * by the value's kind; arrays, dictionaries and arguments call it again for what they hold, while
 * gradients reuse the colour functions. Each call of repr_string holds a ReprLevel, which raises a
 * counter shared by the whole thread, so nesting past the limit ends in two dots rather than going
 * ever deeper. repr_value wraps the result as a Str and takes a short cut for integers.
 */
#include "orvel-library/foundations/repr.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/visualize/color.h"
#include "orvel-utils/pico.h"

namespace orvel::library {

namespace {

std::string int_text(int64_t i) { return std::to_string(i); }

// Sets are names joined by dots, and only a whole member matches: in "a.bc" the name "b" is not
// found. An empty set holds nothing, not even the empty name.
bool set_contains(std::string_view set, std::string_view name) {
  while (!set.empty()) {
    size_t dot = set.find('.');
    std::string_view member = set.substr(0, dot);
    if (member == name) return true;
    // Needed after the last member: npos + 1 is 0, so without the break nothing would be removed
    // and the loop would not end.
    if (dot == std::string_view::npos) break;
    set.remove_prefix(dot + 1);
  }
  return false;
}

// Every member of `sub` is in `super`.
bool set_subset(std::string_view sub, std::string_view super) {
  // An empty sub skips the loop and counts as a subset, which is how a symbol with nothing applied
  // keeps all its variants.
  while (!sub.empty()) {
    size_t dot = sub.find('.');
    if (!set_contains(super, sub.substr(0, dot))) return false;
    if (dot == std::string_view::npos) break;
    sub.remove_prefix(dot + 1);
  }
  return true;
}

// One piece of a symbol's list form, or nothing when the variant lacks an
// applied modifier.
void symbol_piece(std::vector<std::string>& pieces, std::string_view modifiers,
                  std::string_view value, std::string_view applied) {
  if (!set_subset(applied, modifiers)) return;
  // Only the modifiers not yet applied are shown. With "a" applied, the variant "a.b" is written
  // as the pair ("b", value) and the variant "a" as the bare value.
  std::string rest;
  while (!modifiers.empty()) {
    size_t dot = modifiers.find('.');
    std::string_view m = modifiers.substr(0, dot);
    if (!m.empty() && !set_contains(applied, m)) {
      if (!rest.empty()) rest += '.';
      rest += m;
    }
    if (dot == std::string_view::npos) break;
    modifiers.remove_prefix(dot + 1);
  }
  if (rest.empty()) {
    pieces.push_back(repr_string_literal(value));
  } else {
    pieces.push_back("(" + repr_string_literal(rest) + ", " + repr_string_literal(value) + ")");
  }
}

std::string symbol_repr(const Value& v) {
  std::vector<std::string> pieces;
  switch (v.symbol_kind()) {
    case SymbolKind::Single:
      return "symbol(" + repr_string_literal(v.symbol_text()) + ")";
    case SymbolKind::List:
      // The empty applied set lets every variant through with its full modifiers.
      for (size_t i = 0; i < v.symbol_list_count(); ++i)
        symbol_piece(pieces, v.symbol_list()[i].modifiers, v.symbol_list()[i].value, "");
      break;
    case SymbolKind::Modified: {
      const SymbolRecord& r = *v.symbol_record();
      for (size_t i = 0; i < r.count(); ++i) {
        if (r.is_static())
          symbol_piece(pieces, r.static_list[i].modifiers, r.static_list[i].value, r.applied);
        else
          symbol_piece(pieces, r.owned[i].modifiers, r.owned[i].value, r.applied);
      }
      break;
    }
  }
  return "symbol" + repr_paren_list(pieces, false);
}

std::string ratio_text(double v) { return format_float_repr(v * 100, 2, false, "%"); }

// NaN prints as zero percent instead of reaching the formatter.
std::string component_ratio(float slot) {
  return ratio_text(std::isnan(slot) ? 0.0 : static_cast<double>(slot));
}

std::string hue_text(float h) {
  if (std::isnan(h)) return "0deg";
  // Whole turns are first taken off in float, which brings the hue to between -180 and 180
  // degrees; the double is then moved to the range that starts at 0. For 270, k is 1 and x is -90,
  // which becomes 270 again; for -90, k is 0 and the result is also 270.
  float k = std::ceil((h + 180.0f) / 360.0f - 1.0f);
  double x = static_cast<double>(h - k * 360.0f);
  x = std::fmod(x, 360.0);
  if (x < 0) x += 360.0;
  return format_float_repr(x, 2, false, "deg");
}

std::string plain_component(float slot) {
  return format_float_repr(static_cast<double>(slot), 3, false, "");
}

std::string func_repr(const FuncRef& f) {
  switch (f.kind) {
    case FuncKind::Native:
      return std::string(f.native()->name);
    case FuncKind::Element:
      return std::string(f.element()->name);
    case FuncKind::Closure:
      if (auto name = f.closure()->name()) return std::string(*name);
      return "(..) => ..";
    case FuncKind::Plugin:
      return f.plugin()->name.str();
    case FuncKind::With:
      return "(..) => ..";
  }
  return "(..) => ..";
}

std::string content_repr(const ContentRef& c) {
  if (c.elem->repr) return c.elem->repr(*c.header);
  return repr_content(c);
}

std::string datetime_repr(const Datetime& d) {
  std::vector<std::string> pieces;
  if (d.has_date()) {
    pieces.push_back("year: " + int_text(d.year()));
    pieces.push_back("month: " + int_text(d.month()));
    pieces.push_back("day: " + int_text(d.day()));
  }
  if (d.has_time()) {
    pieces.push_back("hour: " + int_text(d.hour));
    pieces.push_back("minute: " + int_text(d.minute));
    pieces.push_back("second: " + int_text(d.second));
  }
  return "datetime" + repr_paren_list(pieces, false);
}

std::string duration_repr(const Duration& d) {
  DurationParts p = repr_duration(d.seconds);
  std::vector<std::string> pieces;
  const std::pair<const char*, int64_t> parts[] = {{"weeks: ", p.weeks},
                                                   {"days: ", p.days},
                                                   {"hours: ", p.hours},
                                                   {"minutes: ", p.minutes},
                                                   {"seconds: ", p.seconds}};
  // Parts of zero are left out: with 1 day, 30 seconds and the rest zero, only those two are
  // listed, and a zero duration lists nothing.
  for (const auto& [name, n] : parts)
    if (n != 0) pieces.push_back(name + int_text(n));
  return "duration" + repr_paren_list(pieces, false);
}

std::string array_repr(const EcoVec<Value>& items) {
  std::vector<std::string> pieces;
  // At most 40 items are written, plus one closing piece that counts the rest: 45 items give 41
  // pieces, the last saying that 5 are omitted.
  size_t shown = std::min<size_t>(items.size(), 40);
  pieces.reserve(shown + 1);
  for (size_t i = 0; i < shown; ++i) pieces.push_back(repr_string(items[i]));
  if (items.size() > 40)
    pieces.push_back(".. (" + std::to_string(items.size() - 40) + " items omitted)");
  return repr_paren_list(pieces, items.size() == 1);
}

std::string args_repr(const EcoVec<Arg>& items) {
  std::vector<std::string> pieces;
  pieces.reserve(items.size());
  // There is no cap here as there is for arrays: every argument is written, a named one led by its
  // name and a colon.
  for (const Arg& a : items) {
    if (a.name)
      pieces.push_back(a.name->str() + ": " + repr_string(a.value));
    else
      pieces.push_back(repr_string(a.value));
  }
  return "arguments" + repr_paren_list(pieces, false);
}

constexpr double kAngleEpsilon = 2.220446049250313e-16;

// The angle modulo a full turn, made non-negative.
double turn_remainder(double rad) {
  // fmod keeps the sign of its first operand, so a negative angle needs one turn added: -pi / 2
  // becomes 3 pi / 2.
  double a = std::fmod(rad, 2 * std::numbers::pi);
  return a < 0 ? a + 2 * std::numbers::pi : a;
}

std::string angle_argument_repr(double rad) {
  return "angle: " + format_float_repr(rad / 0.017453292519943295, 2, false, "deg") + ", ";
}

// The angles the directions give print as the direction; any other one as
// the stored angle, not reduced.
std::string linear_direction_repr(double rad) {
  // The reduced angle serves only to recognise a direction. Doubles from pi / 2 upward lie at
  // least 2.2e-16 apart, so for the three nonzero directions the strict comparison passes only on
  // an exact match.
  double a = turn_remainder(rad);
  if (std::fabs(a) < kAngleEpsilon) return "";
  if (std::fabs(a - std::numbers::pi / 2) < kAngleEpsilon) return "dir: ttb, ";
  if (std::fabs(a - std::numbers::pi) < kAngleEpsilon) return "dir: rtl, ";
  if (std::fabs(a - 3 * std::numbers::pi / 2) < kAngleEpsilon) return "dir: btt, ";
  return angle_argument_repr(rad);
}

std::string gradient_repr(const GradientRecord& g) {
  // The order must follow GradientRecord::Kind, whose value is the index.
  static const char* const kOpen[] = {"gradient.linear(", "gradient.radial(", "gradient.conic("};
  std::string out = kOpen[static_cast<int>(g.kind)];
  auto ratio_pair = [](const Ratio* r) {
    return "(" + ratio_text(r[0].v) + ", " + ratio_text(r[1].v) + ")";
  };
  // Every optional argument ends in a comma and a space, so the next one or the first stop can
  // follow it directly.
  switch (g.kind) {
    case GradientRecord::Kind::Linear:
      out += linear_direction_repr(g.angle.rad);
      break;
    case GradientRecord::Kind::Radial:
      // Geometry is written only where it departs from 0.5 for the centre and the radius, from the
      // centre itself for the focal centre, and from 0 for the focal radius.
      if (g.center[0].v != 0.5 || g.center[1].v != 0.5)
        out += "center: " + ratio_pair(g.center) + ", ";
      if (g.radius.v != 0.5) out += "radius: " + ratio_text(g.radius.v) + ", ";
      if (g.focal_center[0].v != g.center[0].v || g.focal_center[1].v != g.center[1].v)
        out += "focal-center: " + ratio_pair(g.focal_center) + ", ";
      if (g.focal_radius.v != 0) out += "focal-radius: " + ratio_text(g.focal_radius.v) + ", ";
      break;
    case GradientRecord::Kind::Conic:
      // No direction names are used here: an angle other than full turns prints in degrees as
      // stored, so a right angle gives 90 and not ttb.
      if (std::fabs(turn_remainder(g.angle.rad)) > kAngleEpsilon) out += angle_argument_repr(g.angle.rad);
      if (g.center[0].v != 0.5 || g.center[1].v != 0.5)
        out += "center: " + ratio_pair(g.center) + ", ";
      break;
  }
  // A spot colorant decides the space argument by itself; g.space is looked at only without one,
  // and Oklab is then left out.
  if (g.space_colorant) {
    out += "space: " + spot_colorant_repr(*g.space_colorant) + ", ";
  } else if (g.space != ColorSpace::Oklab) {
    // Indexed by the value of ColorSpace, so a change to that enum's order has to be carried over
    // here.
    static const char* const kSpace[] = {"luma",       "oklab", "oklch", "rgb",
                                         "linear-rgb", "cmyk",  "hsl",   "hsv"};
    out += std::string("space: ") + kSpace[static_cast<int>(g.space)] + ", ";
  }
  if (g.relative != GradientRecord::Relative::Auto)
    out += std::string("relative: ") +
           (g.relative == GradientRecord::Relative::Self ? "\"self\"" : "\"parent\"") + ", ";
  for (size_t i = 0; i < g.stops.size(); ++i) {
    if (i) out += ", ";
    const GradientStop& s = g.stops[i];
    std::string color = s.color.kind == ColorKind::Process
                            ? color_repr(s.color.process)
                            : spot_color_repr(*s.color.colorant, s.color.tint);
    out += "(" + color + ", " + ratio_text(s.offset.v) + ")";
  }
  out += ")";
  return out;
}

std::string tiling_repr(const TilingRecord& t) {
  auto pair = [](const double* p) {
    return "(" + length_repr(p[0], 0) + ", " + length_repr(p[1], 0) + ")";
  };
  std::string out = "tiling(" + pair(t.size);
  // Spacing and offset are written only when one of their axes is not zero. Whatever else the
  // record holds is just hinted at by the two dots at the end.
  if (t.spacing[0] != 0 || t.spacing[1] != 0) out += ", spacing: " + pair(t.spacing);
  if (t.offset[0] != 0 || t.offset[1] != 0) out += ", offset: " + pair(t.offset);
  out += ", ..)";
  return out;
}

}  // namespace

std::string color_repr(const ProcessColor& c) {
  std::vector<std::string> args;
  // Alpha sits in the fourth slot unless a case below says otherwise: luma has it in the second,
  // and CMYK needs the fourth for a component of its own.
  float alpha = c.c[3];
  std::string open;
  switch (c.space) {
    case ColorSpace::Luma:
      open = "luma(";
      args = {component_ratio(c.c[0])};
      alpha = c.c[1];
      break;
    case ColorSpace::Oklab:
      open = "oklab(";
      args = {component_ratio(c.c[0]), plain_component(c.c[1]), plain_component(c.c[2])};
      break;
    case ColorSpace::Oklch:
      open = "oklch(";
      args = {component_ratio(c.c[0]), plain_component(c.c[1]), hue_text(c.c[2])};
      break;
    case ColorSpace::Rgb:
      // Returns at once with the hex form, passing by the argument list and its alpha step.
      return "rgb(" + repr_string_literal(color_to_hex(c)) + ")";
    case ColorSpace::LinearRgb:
      open = "color.linear-rgb(";
      args = {component_ratio(c.c[0]), component_ratio(c.c[1]), component_ratio(c.c[2])};
      break;
    case ColorSpace::Cmyk:
      open = "cmyk(";
      args = {component_ratio(c.c[0]), component_ratio(c.c[1]), component_ratio(c.c[2]),
              component_ratio(c.c[3])};
      alpha = 1.0f;  // CMYK has no alpha
      break;
    case ColorSpace::Hsl:
      open = "color.hsl(";
      args = {hue_text(c.c[0]), component_ratio(c.c[1]), component_ratio(c.c[2])};
      break;
    case ColorSpace::Hsv:
      open = "color.hsv(";
      args = {hue_text(c.c[0]), component_ratio(c.c[1]), component_ratio(c.c[2])};
      break;
  }
  // Written as a negated equality so that a NaN alpha is not taken for opaque; component_ratio
  // then shows it as zero percent.
  if (!(alpha == 1.0f)) args.push_back(component_ratio(alpha));
  std::string out = open;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += ", ";
    out += args[i];
  }
  return out + ")";
}

std::string spot_colorant_repr(const SpotColorant& colorant) {
  std::string name;
  switch (colorant.name_kind) {
    case SpotColorant::NameKind::None:
      // Written bare, as a keyword, while the other two kinds give a quoted string.
      name = "none";
      break;
    case SpotColorant::NameKind::All:
      name = "\"all\"";
      break;
    case SpotColorant::NameKind::Custom:
      name = repr_string_literal(colorant.name);
      break;
  }
  return "color.spot(" + name + ", " + color_repr(colorant.fallback) + ")";
}

std::string spot_color_repr(const SpotColorant& colorant, double tint) {
  return spot_colorant_repr(colorant) + ".tint(" + ratio_text(tint) + ")";
}

// A label value carries only an id, so its name has to be looked up before it can be written.
std::string repr_label(uint64_t pico_id) {
  auto resolved = utils::resolve_pico_string(utils::PicoString::from_id(pico_id));
  return repr_label_name(resolved.as_str());
}

std::string repr_dict_entry(const Str& key, const Value& value) {
  std::string out = is_bare_dict_key(key) ? key.str() : repr_string_literal(key);
  out += ": ";
  out += repr_string(value);
  return out;
}

std::string repr_dict(const OrderedMap<Value>& map) {
  // The lone colon tells an empty dictionary from an empty array.
  if (map.empty()) return "(:)";
  std::vector<std::string> pieces;
  // The same cap of 40 as for arrays, counted in pairs: 43 pairs give 40 entries and a note that 3
  // are omitted.
  size_t shown = std::min<size_t>(map.size(), 40);
  pieces.reserve(shown + 1);
  for (size_t i = 0; i < shown; ++i) {
    const auto& e = map.entries()[i];
    pieces.push_back(repr_dict_entry(e.key, e.value));
  }
  if (map.size() > 40)
    pieces.push_back(".. (" + std::to_string(map.size() - 40) + " pairs omitted)");
  return repr_paren_list(pieces, false);
}

namespace {
// Counts the ReprLevel objects alive on this thread, so the depth carries over between all the
// helpers that come back to repr_string, and threads do not disturb each other.
thread_local int t_repr_depth = 0;
}  // namespace

ReprLevel::ReprLevel() { ++t_repr_depth; }
ReprLevel::~ReprLevel() { --t_repr_depth; }
// The count includes the asking level itself, so kMaxReprDepth nested levels still print and the
// next one does not.
bool ReprLevel::too_deep() const { return t_repr_depth > kMaxReprDepth; }

std::string repr_string(const Value& v) {
  // Taken before the switch, since the container helpers come back here for each item; its
  // destructor lowers the count on every return path.
  ReprLevel level;
  if (level.too_deep()) return "..";
  switch (v.kind()) {
    case ValueKind::None:
      return "none";
    case ValueKind::Auto:
      return "auto";
    case ValueKind::Bool:
      return v.as_bool() ? "true" : "false";
    case ValueKind::Int:
      return int_text(v.as_int());
    case ValueKind::Float:
      return format_float_repr(v.as_float(), std::nullopt, true, "");
    case ValueKind::Length:
      return length_repr(v.as_length().abs, v.as_length().em);
    case ValueKind::Angle:
      return format_float_repr(v.as_angle().rad / 0.017453292519943295, 2, false, "deg");
    case ValueKind::Ratio:
      return ratio_text(v.as_ratio().v);
    case ValueKind::Relative: {
      Rel r = v.as_relative();
      return rel_length_repr(r.ratio.v, r.len.abs, r.len.em);
    }
    case ValueKind::Fraction:
      return format_float_repr(v.as_fraction().v, 2, false, "fr");
    case ValueKind::Color: {
      Color c = v.as_color();
      if (c.kind == ColorKind::Spot) return spot_color_repr(*c.colorant, c.tint);
      return color_repr(c.process);
    }
    case ValueKind::Gradient:
      return gradient_repr(*v.as_gradient());
    case ValueKind::Tiling:
      return tiling_repr(*v.as_tiling());
    case ValueKind::Symbol:
      return symbol_repr(v);
    case ValueKind::Version: {
      std::vector<std::string> pieces;
      for (uint32_t c : v.as_version()) pieces.push_back(std::to_string(c));
      return "version" + repr_paren_list(pieces, false);
    }
    case ValueKind::Str:
      return repr_string_literal(v.as_str());
    case ValueKind::Bytes:
      return "bytes(" + std::to_string(v.as_bytes()->size()) + ")";
    case ValueKind::Label:
      return repr_label(v.as_label());
    case ValueKind::Datetime:
      return datetime_repr(v.as_datetime());
    case ValueKind::Decimal:
      return "decimal(" + repr_string_literal(v.as_decimal().text()) + ")";
    case ValueKind::Duration:
      return duration_repr(v.as_duration());
    case ValueKind::Content:
      return content_repr(v.as_content());
    case ValueKind::Styles:
      return "styles(..)";
    case ValueKind::Array:
      return array_repr(v.as_array());
    case ValueKind::Dict:
      return repr_dict(v.as_dict()->map);
    case ValueKind::Func:
      return func_repr(v.as_func());
    case ValueKind::Args:
      return args_repr(v.as_args());
    case ValueKind::Type: {
      const TypeRecord* r = v.as_type().record;
      // Records are compared by address. The types of none and auto get a wrapper so that they do
      // not read as the values themselves.
      if (r == &type_record_of(ValueKind::None)) return "type(none)";
      if (r == &type_record_of(ValueKind::Auto)) return "type(auto)";
      return std::string(r->name);
    }
    case ValueKind::Module:
      if (!v.module_has_name()) return "<module>";
      return "<module " + v.module_name().str() + ">";
    case ValueKind::Dyn:
      return v.as_dyn()->repr();
  }
  return "none";
}

Str repr_value(const Value& v) {
  // An integer, the most common value shown this way, is written straight
  // into the string's inline room; only past the depth limit does it take
  // the general way, which gives "..".
  if (v.is(ValueKind::Int) && t_repr_depth < kMaxReprDepth) {
    // No ReprLevel is taken on this path, so the test above asks for one free level, where
    // repr_string would count itself first. A 64-bit integer takes at most 20 characters with its
    // sign, so the buffer suffices; to_chars writes no terminating zero, hence the length taken
    // from written.ptr.
    char digits[24];
    auto written = std::to_chars(digits, digits + sizeof digits, v.as_int());
    return Str(std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
  }
  return Str(repr_string(v));
}

}  // namespace orvel::library
